/*
 * Compares two configuration images and reports the differences by setting name. One table of
 * spans ties byte ranges and bit masks to names; both comparisons walk it in order, XOR the
 * images, keep the bits a span owns and mark them as covered. Differing bits left uncovered are
 * reported as offsets without a name. One comparison gives just the names, the other also splits a
 * setting's bytes into parts and ranges. A separate lookup turns the same names into string and
 * control IDs, so a name must be spelled alike in both places.
 */
#include "config/image_diff.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>

#include "config/control_ids.h"
#include "config/string_ids.h"

namespace image_diff {
namespace {

// The shift is done in 64 bits because a field of width 32 would otherwise shift a 32-bit one by
// its full width, which is undefined. A width of 3 at low bit 4 gives 7 << 4 = 0x70.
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

// The order here is the order of both reports, and several rows may carry one name: the firmware
// fields show up as one setting, at the place of the first that differs. Each range must end
// inside the image, since the comparisons index by offset + k without a bounds check.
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
        {"ssid", env::kSsid, env::kSsidSize, 0, nullptr, true},
        // The copy the window never shows.
        {"ssid", env::kSsidCopy, env::kSsidSize, 0, kStoredCopy, true},
        {"comment", env::kComment, env::kCommentSize, 0, nullptr, true},
    };
    // Entry size is the stride from one key to the next, key size is what the span claims; if an
    // entry is longer than its key, this loop leaves the rest unclaimed. Key 1 of both lengths
    // comes before key 2 of either.
    for (std::size_t i = 0; i < 4; ++i) {
        l.push_back(
            {kWep64KeyNames[i], env::kWep64Keys + i * env::kWep64EntrySize, env::kWep64KeySize});
        l.push_back({kWep128KeyNames[i], env::kWep128Keys + i * env::kWep128EntrySize,
                     env::kWep128KeySize});
    }
    return l;
}

}  // namespace

// Built once, on the first call. The names point to string literals, so the string_views in the
// results outlive the call.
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
            // Byte k of the little-endian word takes bits 8k to 8k + 7 of the mask: with mask
            // 0x0300, k = 0 gives 0 and k = 1 gives 0x03. The shift limits a masked span to 4
            // bytes.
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
        // Bits are tested, not bytes, so a flag byte whose named bits also differ is still listed
        // when a bit outside every mask differs.
        if ((diff[i] & ~covered[i]) == 0) {
            ++i;
            continue;
        }
        std::size_t last = i;
        // Joins neighbours into one run: leftovers at 40, 41 and 43 become (40, 41) and (43, 43).
        while (last + 1 < EnvImage::kSize && (diff[last + 1] & ~covered[last + 1]) != 0)
            ++last;
        out.unnamed.emplace_back(i, last);
        i = last + 1;
    }
    return out;
}

std::vector<DifferingPart> DifferingBytes(const EnvImage& a, const EnvImage& b, std::size_t from) {
    // Each differing byte goes to its setting, and within it to the part it is in.
    std::vector<std::pair<DifferingPart, std::set<std::size_t>>> parts;
    // Finds the offsets of a setting's part, or makes an entry for it. An insert can move the
    // vector's elements, so the returned reference is good only until the next call; the loop
    // below uses it at once.
    auto partOf = [&](std::string_view field, std::string_view part) -> std::set<std::size_t>& {
        for (auto& [p, offsets] : parts)
            if (p.field == field && p.part == part)
                return offsets;
        // A setting's bytes before its parts that its value does not show.
        auto at = parts.end();
        if (part.empty())
            for (auto it = parts.begin(); it != parts.end(); ++it)
                if (it->first.field == field) {
                    at = it;
                    break;
                }
        return parts.insert(at, {DifferingPart{field, part, {}}, {}})->second;
    };
    // Gives the index of the first NUL, or the whole size when the text fills its span; no k then
    // exceeds it, so nothing counts as lying after the text.
    auto textEnd = [](const EnvImage& image, const FieldSpan& s) {
        std::size_t k = 0;
        while (k < s.size && image.bytes[s.offset + k] != 0)
            ++k;
        return k;
    };
    std::array<uint8_t, EnvImage::kSize> covered{};
    for (const FieldSpan& s : FieldSpans()) {
        const std::size_t endA = s.text ? textEnd(a, s) : s.size;
        const std::size_t endB = s.text ? textEnd(b, s) : s.size;
        for (std::size_t k = 0; k < s.size; ++k) {
            const std::size_t i = s.offset + k;
            const uint8_t bits =
                s.mask ? static_cast<uint8_t>(s.mask >> (8 * k)) : static_cast<uint8_t>(0xFF);
            covered[i] |= bits;
            // Only this span's bits are tested, so a byte that holds differing bits of two
            // settings is listed under both.
            if (i < from || ((a.bytes[i] ^ b.bytes[i]) & bits) == 0)
                continue;
            std::string_view part = s.part ? s.part : "";
            // With ends at 3 and 5, bytes 0 to 5 of the span still belong to the value and 6
            // onwards lies after the text. A span with a part of its own, like the stored copy, is
            // not split.
            if (part.empty() && s.text && k > endA && k > endB)
                part = kAfterTheText;  // past the NUL that ends the text on both sides
            partOf(s.field, part).insert(i);
        }
    }
    std::set<std::size_t> unnamed;
    for (std::size_t i = from; i < EnvImage::kSize; ++i) {
        if (((a.bytes[i] ^ b.bytes[i]) & ~covered[i]) != 0)
            unnamed.insert(i);
    }
    if (!unnamed.empty())
        parts.push_back({DifferingPart{}, std::move(unnamed)});
    std::vector<DifferingPart> out;
    for (auto& [part, offsets] : parts) {
        // The set is sorted and holds an offset once, even if two spans of a setting share the
        // byte, so one pass makes the ranges: 12, 13, 20 becomes (12, 13) and (20, 20).
        for (auto it = offsets.begin(); it != offsets.end();) {
            std::size_t first = *it, last = *it;
            for (++it; it != offsets.end() && *it == last + 1; ++it)
                last = *it;
            part.ranges.emplace_back(first, last);
        }
        out.push_back(std::move(part));
    }
    return out;
}

FormName FormNameOf(std::string_view field) {
    // The three numbers are string ID, key number and control. Settings may share a control, as
    // the account's name and password do.
    static const std::map<std::string_view, FormName> kNames = {
        {"product", {ids::kVersion, 0, 0}},
        {"firmware", {ids::kVersion, 0, 0}},
        {"dhcp", {ids::kDhcpCheck, 0, ctl::kDhcp}},
        {"arp", {ids::kArpCheck, 0, ctl::kArp}},
        {"secure", {ids::kSecureCheck, 0, ctl::kSecure}},
        {"tavcfg", {ids::kTavcfgCheck, 0, ctl::kTavcfg}},
        {"remote_search", {ids::kRemoteSearchCheck, 0, ctl::kRemoteSearch}},
        {"local_ip", {ids::kLocalIpLabel, 0, ctl::kLocalIp}},
        {"subnet_mask", {ids::kSubnetMaskLabel, 0, ctl::kSubnetMask}},
        {"gateway_ip", {ids::kGatewayIpLabel, 0, ctl::kGatewayIp}},
        {"account_name", {ids::kEapIdButton, 0, ctl::kEapId}},
        {"account_password", {ids::kEapIdButton, 0, ctl::kEapId}},
        {"password", {ids::kSetPassword, 0, ctl::kChangePwd}},
        {"parity", {ids::kParityLabel, 0, ctl::kParity}},
        {"data_bits", {ids::kDataBitsLabel, 0, ctl::kDataBits}},
        {"flow", {ids::kFlowControlLabel, 0, ctl::kFlowControl}},
        {"telnet", {ids::kTelnetCheck, 0, ctl::kTelnet}},
        {"wlan_cfg", {ids::kWlanCfgCheck, 0, ctl::kWlanCfg}},
        {"serial_type", {ids::kSerialTypeLabel, 0, ctl::kSerialType}},
        {"stop_bits", {ids::kStopBitLabel, 0, ctl::kStopBit}},
        {"multi_conn", {ids::kMultiConnCheck, 0, ctl::kMultiConn}},
        {"baud", {ids::kBaudrateLabel, 0, ctl::kBaudrate}},
        {"timeout", {ids::kTimeoutLabel, 0, ctl::kTimeout}},
        {"mode", {ids::kCommModeLabel, 0, ctl::kMode}},
        {"water_mark", {ids::kEventByteLabel, 0, ctl::kWaterMark}},
        {"peer_ip", {ids::kPeerIpLabel, 0, ctl::kPeerIp}},
        {"peer_port", {ids::kPeerPortLabel, 0, ctl::kPeerPort}},
        {"local_port", {ids::kLocalPortLabel, 0, ctl::kLocalPort}},
        {"wlan_mode", {ids::kWlanTopologyLabel, 0, ctl::kWlanMode}},
        {"channel", {ids::kChannelLabel, 0, ctl::kChannel}},
        {"wep", {ids::kWepLabel, 0, ctl::kWep}},
        {"wep_key_id", {ids::kKeyId, 0, ctl::kWepKey}},
        {"adhoc_start", {ids::kAdhocStart, 0, ctl::kStartOption}},
        {"infra_start", {ids::kInfraStart, 0, ctl::kStartOption}},
        {"auth", {ids::kAuthenticationLabel, 0, ctl::kAuthentication}},
        {"ssid", {ids::kSsidLabel, 0, ctl::kSsid}},
        {"comment", {ids::kCommentLabel, 0, ctl::kComment}},
        // Check boxes whose text is the same in both languages and in no table.
        {"eapol", {0, 0, ctl::kEapol}},
        {"power_down", {0, 0, ctl::kPowerDown}},
    };
    if (const auto it = kNames.find(field); it != kNames.end())
        return it->second;
    // The name wep64_key3 matches at i = 2 and yields key number 3. These arrays also name the
    // spans, so the two cannot drift apart.
    for (int i = 0; i < 4; ++i) {
        if (field == kWep64KeyNames[i])
            return {ids::kWep64, i + 1, ctl::kWepKey};
        if (field == kWep128KeyNames[i])
            return {ids::kWep128, i + 1, ctl::kWepKey};
    }
    // Span names without an entry above, such as mac and no_dhcp, end here with all three numbers
    // 0, as does an unknown name.
    return {};
}

}  // namespace image_diff
