#include "config/form_model.h"

#include <algorithm>
#include <cstring>

namespace {
template <std::size_t N>
std::string BufferText(const std::array<uint8_t, N>& buffer, std::size_t maxBytes) {
    const auto last = buffer.begin() + static_cast<std::ptrdiff_t>(maxBytes);
    return std::string(buffer.begin(), std::find(buffer.begin(), last, uint8_t{0}));
}

template <std::size_t N>
void SetBufferText(std::array<uint8_t, N>& buffer, const std::string& text, std::size_t maxBytes) {
    buffer.fill(0);
    std::memcpy(buffer.data(), text.data(), std::min(maxBytes, text.size()));
}
}  // namespace

std::string MainForm::AccountNameText() const {
    return BufferText(m_accountName, 32);
}

std::string MainForm::AccountPasswordText() const {
    return BufferText(m_accountPassword, 8);
}

void MainForm::SetAccountNameText(const std::string& name) {
    SetBufferText(m_accountName, name, 32);
}

void MainForm::SetAccountPasswordText(const std::string& password) {
    SetBufferText(m_accountPassword, password, 8);
}
