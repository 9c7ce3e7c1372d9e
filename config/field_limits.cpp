#include "config/field_limits.h"

#include <algorithm>

int LimitPort(int value) {
    return std::min(value, 65535);
}

int TimeoutLimit(int extendedRange) {
    return extendedRange ? 30000 : 3600;
}

int LimitTimeout(int value, int extendedRange) {
    return std::min(value, TimeoutLimit(extendedRange));
}

int WaterMarkLimit(int extendedRange, uint8_t productCode) {
    if (extendedRange) {
        return 2048;
    }
    switch (productCode) {
        case 7:
        case 9:
        case 10:
        case 11:
            return 32768;
        default:
            return 512;
    }
}

int LimitWaterMark(int value, int extendedRange, uint8_t productCode) {
    return std::min(value, WaterMarkLimit(extendedRange, productCode));
}

namespace {
bool IsLeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}
}  // namespace

std::string CutToBytes(const std::string& text, std::size_t maxBytes, bool doubleByteCodePage) {
    if (text.size() <= maxBytes) {
        return text;
    }
    std::size_t end = 0;
    while (end < text.size()) {
        const bool pair = doubleByteCodePage && IsLeadByte(static_cast<unsigned char>(text[end])) &&
                          end + 1 < text.size();
        const std::size_t step = pair ? 2 : 1;
        if (end + step > maxBytes) {
            break;
        }
        end += step;
    }
    return text.substr(0, end);
}

CommentLimit LimitComment(const std::string& text, bool doubleByteCodePage) {
    CommentLimit result;
    if (text.size() <= kMaxCommentBytes) {
        result.text = text;
        return result;
    }
    result.warn = true;
    result.text = CutToBytes(text, kMaxCommentBytes, doubleByteCodePage);
    result.cutBeforeLeadByte = result.text.size() < kMaxCommentBytes;
    return result;
}
