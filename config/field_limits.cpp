/*
 * Caps numbers and texts at the largest values the form and the image accept. The window's rules
 * take the extended-range flag, and the encoder's derive that flag from the product code and then
 * use the same functions, so both share one set of bounds. Texts are cut by bytes, with care for
 * double-byte characters.
 */
#include "config/field_limits.h"

#include <algorithm>

#include "config/env_image.h"

// The byte limits are the widths of the image's fields.
static_assert(limits::kMaxSsidBytes == env::kSsidSize);
static_assert(limits::kMaxCommentBytes == env::kCommentSize);
static_assert(limits::kMaxAccountNameBytes == env::kAccountNameSize);
static_assert(limits::kMaxAccountPasswordBytes == env::kAccountPasswordSize);
// Stored as 16 bits.
static_assert(limits::kTimeoutExtended <= 0xFFFF && limits::kWaterMarkLarge <= 0xFFFF);

// 70000 becomes 65535, while -5 stays -5.
int LimitPort(int value) {
    return std::min(value, limits::kMaxPort);
}

int TimeoutLimit(int extendedRange) {
    return extendedRange ? limits::kTimeoutExtended : limits::kTimeoutStandard;
}

int LimitTimeout(int value, int extendedRange) {
    return std::min(value, TimeoutLimit(extendedRange));
}

int WaterMarkLimit(int extendedRange, uint8_t productCode) {
    // The extended range is tested first and wins over the product list: product 7 gets 2048 with
    // it and 32768 without.
    if (extendedRange) {
        return limits::kWaterMarkExtended;
    }
    const auto& large = limits::kLargeWaterMarkProducts;
    if (std::find(large.begin(), large.end(), productCode) != large.end()) {
        return limits::kWaterMarkLarge;
    }
    return limits::kWaterMarkStandard;
}

int LimitWaterMark(int value, int extendedRange, uint8_t productCode) {
    return std::min(value, WaterMarkLimit(extendedRange, productCode));
}

int EncoderTimeoutLimit(uint8_t productCode) {
    return TimeoutLimit(productCode == limits::kExtendedRangeProduct);
}

// Product 2 gets 2048, 9 gets 32768 and 1 gets 512.
int EncoderWaterMarkLimit(uint8_t productCode) {
    return WaterMarkLimit(productCode == limits::kExtendedRangeProduct, productCode);
}

namespace {
// A trail byte can fall in this range too, so the test is valid only at the start of a character.
bool IsLeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}
}  // namespace

std::string CutToBytes(const std::string& text, std::size_t maxBytes, bool doubleByteCodePage) {
    if (text.size() <= maxBytes) {
        return text;
    }
    // The walk must begin at the first byte to know where characters start. With 31 single bytes,
    // then a pair and a limit of 32, it stops at 31.
    std::size_t end = 0;
    while (end < text.size()) {
        // A lead byte that ends the text has no partner and counts as one byte.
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

CommentLimit LimitComment(const CodePageText& text, bool doubleByteCodePage) {
    constexpr auto kMax = static_cast<std::size_t>(limits::kMaxCommentBytes);
    CommentLimit result;
    if (text.size() <= kMax) {
        result.text = text;
        return result;
    }
    result.warn = true;
    result.text = CodePageText(CutToBytes(text.str(), kMax, doubleByteCodePage));
    // The text was longer than the limit, so a result below 32 bytes means that a pair straddled
    // the cut.
    result.cutBeforeLeadByte = result.text.size() < kMax;
    return result;
}
