/*
 * Parses and prints the small pieces of text the consoles work with: hexadecimal numbers, words of
 * a command line and log-friendly strings.
 */
#include "sim/hex.h"

#include "config/hex.h"

namespace sim {

bool ParseHexNumber(std::string_view token, uint32_t& value) {
    // Eight digits fill 32 bits exactly, so the shift below cannot lose any.
    if (token.empty() || token.size() > 8)
        return false;
    uint32_t v = 0;
    for (char c : token) {
        const int d = HexDigitValue(c);
        if (d < 0)
            return false;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    // Stored only on success; a refused token leaves the caller's value alone.
    value = v;
    return true;
}

void AppendHexByte(std::string& out, uint8_t byte, bool upperCase) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0x0F]);
}

// The words are views into the caller's text, which must outlive them. Leading, trailing and
// repeated spaces give no empty words.
std::vector<std::string_view> SplitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::string Printable(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            // Doubled, so a typed backslash and r cannot be mistaken for a CR.
            out += "\\\\";
        } else if (u < 0x20 || u >= 0x7F) {
            out += "\\x";
            AppendHexByte(out, u, false);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace sim
