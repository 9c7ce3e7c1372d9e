/*
 * Reads hexadecimal text without consulting the locale. HexToLong skips white space, takes a sign
 * and a prefix, then accumulates digits through HexDigitValue until one is invalid, saturating
 * instead of wrapping.
 */
#include "config/hex.h"

#include <climits>
#include <cstddef>

namespace {
bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

long HexToLong(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // A 0x prefix counts only when a hex digit follows it; otherwise the 0 alone is the number.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        HexDigitValue(text[i + 2]) >= 0) {
        i += 2;
    }
    unsigned long value = 0;
    bool overflow = false;
    // The negative range reaches one further than the positive one, so its magnitude limit is
    // LONG_MAX + 1.
    const unsigned long limit = negative ? static_cast<unsigned long>(LONG_MAX) + 1UL
                                         : static_cast<unsigned long>(LONG_MAX);
    for (; i < text.size(); ++i) {
        const int d = HexDigitValue(text[i]);
        if (d < 0)
            break;
        if (overflow)
            continue;
        // Tested before multiplying, so value never wraps. With a 32-bit long and digit F,
        // 0x7FFFFFF still fits and gives 0x7FFFFFFF, but 0x8000000 overflows.
        if (value > (limit - static_cast<unsigned long>(d)) / 16UL) {
            overflow = true;
            continue;
        }
        value = value * 16UL + static_cast<unsigned long>(d);
    }
    if (overflow)
        return negative ? LONG_MIN : LONG_MAX;
    // The magnitude of LONG_MIN does not fit in a long, so it cannot be cast and then negated.
    if (negative)
        return value == static_cast<unsigned long>(LONG_MAX) + 1UL ? LONG_MIN
                                                                   : -static_cast<long>(value);
    return static_cast<long>(value);
}
