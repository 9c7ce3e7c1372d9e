#include "config/image_diff.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "config/string_ids.h"

namespace image_diff {
namespace {

constexpr uint32_t Mask(env::BitField f) {
    return static_cast<uint32_t>(((uint64_t{1} << f.width) - 1) << f.low);
}

constexpr FieldSpan Bits(const char* field, env::BitField f) {
    return {field, f.word, 4, Mask(f)};
}

constexpr const char* kWep64KeyNames[] = {"wep64_key1", "wep64_key2", "wep64_key3",
                                          "wep64_key4"};
constexpr const char* kWep128KeyNames[] = {"wep128_key1", "wep128_key2", "wep128_key3",
                                           "wep128_key4"};

std::vector<FieldSpan> BuildSpans() {
    std::vector<FieldSpan> l = {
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
        {"ssid", env::kSsid, env::kSsidSize},
        {"ssid", env::kSsidCopy, env::kSsidSize},  // the copy the window never shows
        {"comment", env::kComment, env::kCommentSize},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        l.push_back(
            {kWep64KeyNames[i], env::kWep64Keys + i * env::kWep64EntrySize, env::kWep64KeySize});
        l.push_back({kWep128KeyNames[i], env::kWep128Keys + i * env::kWep128EntrySize,
                     env::kWep128KeySize});
    }
    return l;
}

}  // namespace

const std::vector<FieldSpan>& FieldSpans() {
    static const std::vector<FieldSpan> spans = BuildSpans();
    return spans;
}

Difference CompareImages(const EnvImage& a, const EnvImage& b, std::size_t from) {
    std::array<uint8_t, EnvImage::kSize> diff{};
    for (std::size_t i = from; i < EnvImage::kSize; ++i)
        diff[i] = static_cast<uint8_t>(a.bytes[i] ^ b.bytes[i]);
    std::array<uint8_t, EnvImage::kSize> covered{};
    Difference out;
    for (const FieldSpan& s : FieldSpans()) {
        bool differs = false;
        for (std::size_t k = 0; k < s.size; ++k) {
            const std::size_t i = s.offset + k;
            const uint8_t bits =
                s.mask ? static_cast<uint8_t>(s.mask >> (8 * k)) : static_cast<uint8_t>(0xFF);
            covered[i] |= bits;
            differs = differs || (diff[i] & bits) != 0;
        }
        if (differs && std::find(out.fields.begin(), out.fields.end(), s.field) == out.fields.end())
            out.fields.emplace_back(s.field);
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
        out.unnamed.emplace_back(i, last);
        i = last + 1;
    }
    return out;
}

FormName FormNameOf(std::string_view field) {
    static const std::map<std::string_view, int> kNames = {
        {"product", ids::kVersion},
        {"firmware", ids::kVersion},
        {"dhcp", ids::kDhcpCheck},
        {"arp", ids::kArpCheck},
        {"secure", ids::kSecureCheck},
        {"tavcfg", ids::kTavcfgCheck},
        {"remote_search", ids::kRemoteSearchCheck},
        {"local_ip", ids::kLocalIpLabel},
        {"subnet_mask", ids::kSubnetMaskLabel},
        {"gateway_ip", ids::kGatewayIpLabel},
        {"account_name", ids::kEapIdButton},
        {"account_password", ids::kEapIdButton},
        {"password", ids::kSetPassword},
        {"parity", ids::kParityLabel},
        {"data_bits", ids::kDataBitsLabel},
        {"flow", ids::kFlowControlLabel},
        {"telnet", ids::kTelnetCheck},
        {"wlan_cfg", ids::kWlanCfgCheck},
        {"serial_type", ids::kSerialTypeLabel},
        {"stop_bits", ids::kStopBitLabel},
        {"multi_conn", ids::kMultiConnCheck},
        {"baud", ids::kBaudrateLabel},
        {"timeout", ids::kTimeoutLabel},
        {"mode", ids::kCommModeLabel},
        {"water_mark", ids::kEventByteLabel},
        {"peer_ip", ids::kPeerIpLabel},
        {"peer_port", ids::kPeerPortLabel},
        {"local_port", ids::kLocalPortLabel},
        {"wlan_mode", ids::kWlanTopologyLabel},
        {"channel", ids::kChannelLabel},
        {"wep", ids::kWepLabel},
        {"wep_key_id", ids::kKeyId},
        {"adhoc_start", ids::kAdhocStart},
        {"infra_start", ids::kInfraStart},
        {"auth", ids::kAuthenticationLabel},
        {"ssid", ids::kSsidLabel},
        {"comment", ids::kCommentLabel},
    };
    if (const auto it = kNames.find(field); it != kNames.end())
        return {it->second, 0};
    for (int i = 0; i < 4; ++i) {
        if (field == kWep64KeyNames[i])
            return {ids::kWep64, i + 1};
        if (field == kWep128KeyNames[i])
            return {ids::kWep128, i + 1};
    }
    return {};
}

}  // namespace image_diff
