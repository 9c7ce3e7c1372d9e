#include "cli/image_difference.h"

#include <array>
#include <map>
#include <set>
#include <string_view>

#include "config/image_codec.h"

namespace cli {
namespace {

// Where each field lives in the image, for naming the bytes two images differ in.

struct Location {
    const char* field;
    std::size_t offset;
    std::size_t size;            // bytes, for a byte range (mask 0)
    uint32_t mask = 0;           // bits of the 32-bit word at `offset`
    const char* part = nullptr;  // a part the field's value does not show ("stored copy")
    bool text = false;           // a NUL-ended text: the bytes after its end show nowhere
};

constexpr const char* kStoredCopy = "stored copy";
constexpr const char* kAfterTheText = "bytes after the text";

constexpr uint32_t Mask(env::BitField f) {
    return static_cast<uint32_t>(((uint64_t{1} << f.width) - 1) << f.low);
}

constexpr Location Bits(const char* field, env::BitField f) {
    return {field, f.word, 4, Mask(f)};
}

std::vector<Location> BuildLocations() {
    std::vector<Location> l = {
        {"mac", env::kMacAddress, env::kMacAddressSize},
        Bits("no_eapol", env::kNoEapolFlag),
        Bits("xon_xoff_flag", env::kXonXoffFlag),
        Bits("extended_range", env::kExtendedRangeFlag),
        Bits("no_dhcp", env::kNoDhcpFlag),
        Bits("firmware", env::kMajorVersion),
        Bits("product", env::kProductCode),
        Bits("firmware", env::kRevision),
        Bits("firmware", env::kMinorVersion),
        Bits("dhcp", env::kDhcp),
        Bits("arp", env::kArp),
        Bits("secure", env::kSecure),
        Bits("tavcfg", env::kTavcfg),
        Bits("eapol", env::kEapol),
        Bits("allowed_ip_flag", env::kAllowedIpFlag),
        Bits("power_down", env::kPowerDown),
        Bits("remote_search_flag", env::kRemoteSearchFlag),
        Bits("remote_search", env::kRemoteSearch),
        Bits("comment_flag", env::kCommentFlag),
        {"local_ip", env::kLocalIp, 4},
        {"subnet_mask", env::kSubnetMask, 4},
        {"gateway_ip", env::kGatewayIp, 4},
        {"account_name", env::kAccountNamePiece3, 16},
        {"account_name", env::kAccountNamePiece2, 8},
        {"account_name", env::kAccountNamePiece1, 8},
        {"password", env::kDevicePassword, env::kDevicePasswordSize},
        Bits("parity", env::kParity),
        Bits("data_bits", env::kDataBits),
        Bits("flow", env::kRtsCts),
        Bits("flow", env::kXonXoff),
        Bits("telnet", env::kTelnet),
        Bits("wlan_cfg", env::kWlanCfg),
        Bits("serial_type", env::kSerialType),
        Bits("stop_bits", env::kStopBits),
        Bits("multi_conn", env::kMultiConn),
        {"baud", env::kBaudRate, 4},
        {"timeout", env::kTimeout, 2},
        {"mode", env::kCommMode, 1},
        {"water_mark", env::kWaterMark, 2},
        {"peer_ip", env::kPeerIp, 4},
        {"peer_port", env::kPeerPort, 2},
        {"local_port", env::kLocalPort, 2},
        {"account_password", env::kAccountPassword, env::kAccountPasswordSize},
        Bits("wlan_mode", env::kWlanTopology),
        Bits("channel", env::kChannel),
        Bits("wep", env::kWep),
        Bits("wep_key_id", env::kWepKeyId),
        Bits("adhoc_start", env::kAdhocStart),
        Bits("infra_start", env::kInfraStart),
        Bits("auth", env::kAuthentication),
        {"ssid", env::kSsid, env::kSsidSize, 0, nullptr, true},
        // The copy the window never shows.
        {"ssid", env::kSsidCopy, env::kSsidSize, 0, kStoredCopy, true},
        {"comment", env::kComment, env::kCommentSize, 0, nullptr, true},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        l.push_back(
            {kWep64KeyNames[i], env::kWep64Keys + i * env::kWep64EntrySize, env::kWep64KeySize});
        l.push_back({kWep128KeyNames[i], env::kWep128Keys + i * env::kWep128EntrySize,
                     env::kWep128KeySize});
    }
    return l;
}

const std::vector<Location>& Locations() {
    static const std::vector<Location> locations = BuildLocations();
    return locations;
}

std::string RangeText(std::size_t first, std::size_t last) {
    return first == last ? std::to_string(first)
                         : std::to_string(first) + "-" + std::to_string(last);
}
}  // namespace

ImageDifference CompareImages(const EnvImage& a, const EnvImage& b, std::size_t from) {
    std::array<uint8_t, EnvImage::kSize> diff{};
    for (std::size_t i = from; i < EnvImage::kSize; ++i)
        diff[i] = static_cast<uint8_t>(a.bytes[i] ^ b.bytes[i]);
    std::array<uint8_t, EnvImage::kSize> covered{};
    std::set<std::string_view> names;
    for (const Location& l : Locations()) {
        bool differs = false;
        for (std::size_t k = 0; k < l.size; ++k) {
            const std::size_t i = l.offset + k;
            const uint8_t bits =
                l.mask ? static_cast<uint8_t>(l.mask >> (8 * k)) : static_cast<uint8_t>(0xFF);
            covered[i] |= bits;
            differs = differs || (diff[i] & bits) != 0;
        }
        if (differs)
            names.insert(l.field);
    }
    ImageDifference out;
    for (const Field& f : Fields()) {
        if (names.count(f.name))
            out.fields.push_back(&f);
    }
    std::size_t i = from;
    while (i < EnvImage::kSize) {
        if ((diff[i] & ~covered[i]) == 0) {
            ++i;
            continue;
        }
        std::size_t last = i;
        while (last + 1 < EnvImage::kSize && (diff[last + 1] & ~covered[last + 1]) != 0)
            ++last;
        out.unnamed.push_back(RangeText(i, last));
        i = last + 1;
    }
    return out;
}

std::string ByteDifference::Label() const {
    if (!field)
        return "bytes no field shows";
    return part.empty() ? std::string(field->name) : std::string(field->name) + " (" + part + ")";
}

std::vector<ByteDifference> DifferingBytes(const EnvImage& a, const EnvImage& b, std::size_t from) {
    // Each differing byte goes to its field, and within it to the part it is in.
    std::map<std::pair<std::size_t, std::string>, std::set<std::size_t>> byField;
    std::array<uint8_t, EnvImage::kSize> covered{};
    std::map<std::string_view, std::size_t> order;
    for (std::size_t i = 0; i < Fields().size(); ++i)
        order.emplace(Fields()[i].name, i);
    auto textEnd = [](const EnvImage& image, const Location& l) {
        std::size_t k = 0;
        while (k < l.size && image.bytes[l.offset + k] != 0)
            ++k;
        return k;
    };
    for (const Location& l : Locations()) {
        const std::size_t endA = l.text ? textEnd(a, l) : l.size;
        const std::size_t endB = l.text ? textEnd(b, l) : l.size;
        for (std::size_t k = 0; k < l.size; ++k) {
            const std::size_t i = l.offset + k;
            const uint8_t bits =
                l.mask ? static_cast<uint8_t>(l.mask >> (8 * k)) : static_cast<uint8_t>(0xFF);
            covered[i] |= bits;
            if (i < from || ((a.bytes[i] ^ b.bytes[i]) & bits) == 0)
                continue;
            std::string part = l.part ? l.part : "";
            if (part.empty() && l.text && k > endA && k > endB)
                part = kAfterTheText;  // past the NUL that ends the text on both sides
            byField[{order.at(l.field), part}].insert(i);
        }
    }
    auto ranges = [](const std::set<std::size_t>& offsets) {
        std::vector<std::string> out;
        for (auto it = offsets.begin(); it != offsets.end();) {
            std::size_t first = *it, last = *it;
            for (++it; it != offsets.end() && *it == last + 1; ++it)
                last = *it;
            out.push_back(RangeText(first, last));
        }
        return out;
    };
    std::vector<ByteDifference> out;
    for (const auto& [key, offsets] : byField)
        out.push_back({&Fields()[key.first], key.second, ranges(offsets)});
    std::set<std::size_t> unnamed;
    for (std::size_t i = from; i < EnvImage::kSize; ++i) {
        if (((a.bytes[i] ^ b.bytes[i]) & ~covered[i]) != 0)
            unnamed.insert(i);
    }
    if (!unnamed.empty())
        out.push_back({nullptr, {}, ranges(unnamed)});
    return out;
}

}  // namespace cli
