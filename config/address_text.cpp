/*
 * Converts IPv4 addresses between dotted text and a 32-bit number with the first octet in the
 * highest byte, and passes MAC formatting on to the image codec.
 */
#include "config/address_text.h"

#include <charconv>
#include <cstdio>

#include "config/image_codec.h"

namespace {

std::optional<long long> ParseDecimal(std::string_view text) {
    long long v = 0;
    // std::from_chars accepts a minus sign, so without this test "-0" would pass as 0.
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return std::nullopt;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // All of the text must be used up, so "12a" is refused.
    if (ec != std::errc() || p != text.data() + text.size())
        return std::nullopt;
    return v;
}

}  // namespace

std::optional<uint32_t> ParseIpv4(std::string_view text) {
    uint32_t address = 0;
    int parts = 0;
    for (;;) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        const auto v = part.size() <= 3 ? ParseDecimal(part) : std::nullopt;
        if (!v || *v > 255 || ++parts > 4)
            return std::nullopt;
        address = (address << 8) | static_cast<uint32_t>(*v);
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    if (parts != 4)
        return std::nullopt;
    return address;
}

std::string FormatIpv4(uint32_t a) {
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (a >> 24) & 0xFF, (a >> 16) & 0xFF,
                  (a >> 8) & 0xFF, a & 0xFF);
    return text;
}

std::string FormatMac(const EnvImage& image, const char* separator) {
    return MacAddressText(image, separator);
}
