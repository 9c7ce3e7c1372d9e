#include "config/wep.h"

#include "config/hex.h"

#include <cstdio>
#include <cstdlib>

std::size_t WepKeyBytes(WepKeySize size) {
    return size == WepKeySize::kBits64 ? 5 : 13;
}

std::string AsciiToHex(const std::string& text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(2 * text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 0x0F]);
    }
    return hex;
}

std::string HexToAscii(const std::string& text) {
    std::string ascii;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        // strtol on the two characters alone: leading blanks and a sign are accepted and
        // parsing stops at the first non-digit, so "G1" gives 0 and "1G" gives 1.
        const long value = HexToLong(std::string_view(text).substr(i, 2));
        ascii.push_back(static_cast<char>(static_cast<unsigned long>(value) & 0xFFu));
    }
    return ascii;
}

bool IsKeyLengthValid(const std::string& keyText, int format, WepKeySize size) {
    const std::size_t bytes = WepKeyBytes(size);
    if (format == kKeyFormatHex) {
        return keyText.size() == 2 * bytes;
    }
    if (format == kKeyFormatAscii) {
        return keyText.size() == bytes;
    }
    return false;
}

std::string ConvertKey(const std::string& keyText, int format, WepKeySize size) {
    if (format == kKeyFormatHex) {
        if (keyText.empty()) {
            return std::string(2 * WepKeyBytes(size), '0');
        }
        return AsciiToHex(keyText);
    }
    if (format == kKeyFormatAscii) {
        std::string ascii = HexToAscii(keyText);
        // The key edit shows the text only up to its first zero character.
        const std::size_t zero = ascii.find('\0');
        if (zero != std::string::npos) {
            ascii.resize(zero);
        }
        return ascii;
    }
    return keyText;
}

std::string WepKeyLengthMessage(int index) {
    char text[64];
    std::snprintf(text, sizeof text, "The WEP Key%d length is wrong!", index);
    return text;
}
