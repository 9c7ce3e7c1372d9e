/*
 * Converts the form's two account buffers to texts and back. All four methods share a pair of
 * templates, which differ per field only in buffer size and byte limit.
 */
#include "config/form_model.h"

#include <algorithm>
#include <cstring>

#include "config/field_limits.h"

// Room for the longest text and its zero byte.
static_assert(sizeof(MainForm::m_accountName) > limits::kMaxAccountNameBytes);
static_assert(sizeof(MainForm::m_accountPassword) > limits::kMaxAccountPasswordBytes);

namespace {
template <std::size_t N>
CodePageText BufferText(const std::array<uint8_t, N>& buffer, int maxBytes) {
    // The search stops at the limit, not at the buffer's end, so a missing zero byte still yields
    // at most `maxBytes` bytes.
    const auto last = buffer.begin() + maxBytes;
    return CodePageText(std::string(buffer.begin(), std::find(buffer.begin(), last, uint8_t{0})));
}

template <std::size_t N>
void SetBufferText(std::array<uint8_t, N>& buffer, const CodePageText& text, int maxBytes) {
    // The whole buffer is cleared, and since it is larger than the limit, a zero byte remains even
    // after a 32-byte name.
    buffer.fill(0);
    std::memcpy(buffer.data(), text.str().data(),
                std::min(static_cast<std::size_t>(maxBytes), text.size()));
}
}  // namespace

CodePageText MainForm::AccountNameText() const {
    return BufferText(m_accountName, limits::kMaxAccountNameBytes);
}

CodePageText MainForm::AccountPasswordText() const {
    return BufferText(m_accountPassword, limits::kMaxAccountPasswordBytes);
}

void MainForm::SetAccountNameText(const CodePageText& name) {
    SetBufferText(m_accountName, name, limits::kMaxAccountNameBytes);
}

void MainForm::SetAccountPasswordText(const CodePageText& password) {
    SetBufferText(m_accountPassword, password, limits::kMaxAccountPasswordBytes);
}
