#pragma once
// The device's configuration image ("environment variables"): 480 bytes, byte-exact as the
// device gives and takes it. Three blocks: network 0-127, WLAN 128-287, comment 288-479.
//
// Access rules:
//  - numbers are little-endian; IPv4 addresses are in network order in the image and are
//    handed out as a uint32 with the first octet in the highest byte (as an address control
//    shows them);
//  - a bit field of a flag word is written by replacing only its own bits; a wider value is
//    cut to the field's low bits;
//  - a text reads up to its first zero byte or the whole width; writing clears the whole field
//    and copies at most the width;
//  - nothing here touches a byte that no accessor names. The engine relies only on `bytes`.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace env {

// Blocks.
inline constexpr std::size_t kNetworkBlock = 0;
inline constexpr std::size_t kNetworkBlockSize = 128;
inline constexpr std::size_t kWlanBlock = 128;
inline constexpr std::size_t kWlanBlockSize = 160;
inline constexpr std::size_t kCommentBlock = 288;
inline constexpr std::size_t kCommentBlockSize = 192;

// The device reports offsets 0-31; a write sends 32-479 only.
inline constexpr std::size_t kFirstWritten = 32;

// Field offsets.
inline constexpr std::size_t kMacAddress = 4;  // 6 bytes
inline constexpr std::size_t kMacAddressSize = 6;
inline constexpr std::size_t kDeviceInfo = 28;   // flag word, read only
inline constexpr std::size_t kOptionFlags = 32;  // flag word
inline constexpr std::size_t kLocalIp = 36;
inline constexpr std::size_t kSubnetMask = 40;
inline constexpr std::size_t kGatewayIp = 44;
inline constexpr std::size_t kAccountNamePiece3 = 48;  // account name bytes 16-31
inline constexpr std::size_t kAccountNamePiece2 = 64;  // account name bytes 8-15
inline constexpr std::size_t kDevicePassword = 72;     // 12 bytes, scrambled
inline constexpr std::size_t kDevicePasswordSize = 12;
inline constexpr std::size_t kSerialFlags = 84;  // flag word
inline constexpr std::size_t kBaudRate = 88;     // uint32
inline constexpr std::size_t kTimeout = 92;      // uint16
inline constexpr std::size_t kCommMode = 94;     // uint8
inline constexpr std::size_t kWaterMark = 96;    // uint16
inline constexpr std::size_t kPeerIp = 100;
inline constexpr std::size_t kPeerPort = 104;           // uint16
inline constexpr std::size_t kLocalPort = 106;          // uint16
inline constexpr std::size_t kAccountNamePiece1 = 108;  // account name bytes 0-7
inline constexpr std::size_t kAccountPassword = 116;    // text, 8 bytes
inline constexpr std::size_t kAccountPasswordSize = 8;
inline constexpr std::size_t kAccountNameSize = 32;
inline constexpr std::size_t kWlanFlags = 128;  // flag word
inline constexpr std::size_t kSsid = 144;       // text, 32 bytes
inline constexpr std::size_t kSsidCopy = 176;   // text, 32 bytes, never shown
inline constexpr std::size_t kSsidSize = 32;
inline constexpr std::size_t kWep64Keys = 208;  // 4 entries of 6 bytes (5 key + 1 reserved)
inline constexpr std::size_t kWep64EntrySize = 6;
inline constexpr std::size_t kWep64KeySize = 5;
inline constexpr std::size_t kWep128Keys = 232;  // 4 entries of 14 bytes (13 key + 1 reserved)
inline constexpr std::size_t kWep128EntrySize = 14;
inline constexpr std::size_t kWep128KeySize = 13;
inline constexpr std::size_t kComment = 288;  // text, 32 bytes
inline constexpr std::size_t kCommentSize = 32;

// A bit field of one of the four flag words.
struct BitField {
    std::size_t word;  // offset of the 32-bit little-endian word
    unsigned low;      // lowest bit
    unsigned width;    // number of bits
};

// deviceInfo (offset 28), read only.
inline constexpr BitField kNoEapolFlag{kDeviceInfo, 4, 1};
inline constexpr BitField kXonXoffFlag{kDeviceInfo, 5, 1};
inline constexpr BitField kExtendedRangeFlag{kDeviceInfo, 6, 1};
inline constexpr BitField kNoDhcpFlag{kDeviceInfo, 7, 1};
inline constexpr BitField kMajorVersion{kDeviceInfo, 16, 3};
inline constexpr BitField kProductCode{kDeviceInfo, 19, 5};
inline constexpr BitField kRevision{kDeviceInfo, 24, 4};
inline constexpr BitField kMinorVersion{kDeviceInfo, 28, 4};

// optionFlags (offset 32).
inline constexpr BitField kDhcp{kOptionFlags, 0, 1};
inline constexpr BitField kArp{kOptionFlags, 2, 1};
inline constexpr BitField kSecure{kOptionFlags, 3, 1};
inline constexpr BitField kTavcfg{kOptionFlags, 4, 1};
inline constexpr BitField kEapol{kOptionFlags, 12, 2};
inline constexpr BitField kAllowedIpFlag{kOptionFlags, 14, 1};
inline constexpr BitField kPowerDown{kOptionFlags, 15, 1};
inline constexpr BitField kRemoteSearchFlag{kOptionFlags, 16, 1};
inline constexpr BitField kRemoteSearch{kOptionFlags, 17, 1};
inline constexpr BitField kCommentFlag{kOptionFlags, 18, 1};

// serialFlags (offset 84).
inline constexpr BitField kParity{kSerialFlags, 0, 2};
inline constexpr BitField kDataBits{kSerialFlags, 2, 4};
inline constexpr BitField kRtsCts{kSerialFlags, 6, 1};
inline constexpr BitField kXonXoff{kSerialFlags, 7, 1};
inline constexpr BitField kTelnet{kSerialFlags, 8, 1};
inline constexpr BitField kWlanCfg{kSerialFlags, 15, 1};
inline constexpr BitField kSerialType{kSerialFlags, 16, 2};
inline constexpr BitField kStopBits{kSerialFlags, 18, 2};
inline constexpr BitField kMultiConn{kSerialFlags, 20, 1};

// wlanFlags (offset 128).
inline constexpr BitField kWlanTopology{kWlanFlags, 0, 4};
inline constexpr BitField kChannel{kWlanFlags, 4, 4};
inline constexpr BitField kWep{kWlanFlags, 8, 2};
inline constexpr BitField kWepKeyId{kWlanFlags, 10, 2};
inline constexpr BitField kAdhocStart{kWlanFlags, 12, 1};
inline constexpr BitField kInfraStart{kWlanFlags, 13, 1};
inline constexpr BitField kAuthentication{kWlanFlags, 14, 2};

}  // namespace env

struct EnvImage {
    static constexpr std::size_t kSize = 480;
    std::array<uint8_t, kSize> bytes{};

    // The three blocks as separate regions.
    std::span<uint8_t, env::kNetworkBlockSize> NetworkBlock() {
        return std::span<uint8_t, env::kNetworkBlockSize>(bytes.data() + env::kNetworkBlock,
                                                          env::kNetworkBlockSize);
    }
    std::span<uint8_t, env::kWlanBlockSize> WlanBlock() {
        return std::span<uint8_t, env::kWlanBlockSize>(bytes.data() + env::kWlanBlock,
                                                       env::kWlanBlockSize);
    }
    std::span<uint8_t, env::kCommentBlockSize> CommentBlock() {
        return std::span<uint8_t, env::kCommentBlockSize>(bytes.data() + env::kCommentBlock,
                                                          env::kCommentBlockSize);
    }

    // Little-endian numbers.
    uint8_t U8(std::size_t offset) const;
    uint16_t U16(std::size_t offset) const;
    uint32_t U32(std::size_t offset) const;
    void SetU8(std::size_t offset, uint8_t value);
    void SetU16(std::size_t offset, uint16_t value);
    void SetU32(std::size_t offset, uint32_t value);

    // Bit fields: Get returns the field's value; Set replaces only the field's bits with the
    // low bits of `value` (so -1 stored in a two-bit field gives 3).
    uint32_t Get(env::BitField field) const;
    void Set(env::BitField field, uint32_t value);

    // IPv4 at `offset`, as a number with the first octet in the highest byte.
    uint32_t Ipv4(std::size_t offset) const;
    void SetIpv4(std::size_t offset, uint32_t address);

    // Fixed-width texts (bytes of the interface's code page).
    std::string Text(std::size_t offset, std::size_t width) const;
    void SetText(std::size_t offset, std::size_t width, const std::string& text);

    // Named fields.
    std::array<uint8_t, env::kMacAddressSize> MacAddress() const;
    uint8_t ProductCode() const { return static_cast<uint8_t>(Get(env::kProductCode)); }

    uint32_t LocalIp() const { return Ipv4(env::kLocalIp); }
    uint32_t SubnetMask() const { return Ipv4(env::kSubnetMask); }
    uint32_t GatewayIp() const { return Ipv4(env::kGatewayIp); }
    uint32_t PeerIp() const { return Ipv4(env::kPeerIp); }
    void SetLocalIp(uint32_t a) { SetIpv4(env::kLocalIp, a); }
    void SetSubnetMask(uint32_t a) { SetIpv4(env::kSubnetMask, a); }
    void SetGatewayIp(uint32_t a) { SetIpv4(env::kGatewayIp, a); }
    void SetPeerIp(uint32_t a) { SetIpv4(env::kPeerIp, a); }

    uint32_t BaudRate() const { return U32(env::kBaudRate); }
    uint16_t Timeout() const { return U16(env::kTimeout); }
    uint8_t CommMode() const { return U8(env::kCommMode); }
    uint16_t WaterMark() const { return U16(env::kWaterMark); }
    uint16_t PeerPort() const { return U16(env::kPeerPort); }
    uint16_t LocalPort() const { return U16(env::kLocalPort); }
    void SetBaudRate(uint32_t v) { SetU32(env::kBaudRate, v); }
    void SetTimeout(uint16_t v) { SetU16(env::kTimeout, v); }
    void SetCommMode(uint8_t v) { SetU8(env::kCommMode, v); }
    void SetWaterMark(uint16_t v) { SetU16(env::kWaterMark, v); }
    void SetPeerPort(uint16_t v) { SetU16(env::kPeerPort, v); }
    void SetLocalPort(uint16_t v) { SetU16(env::kLocalPort, v); }

    std::array<uint8_t, env::kDevicePasswordSize> DevicePassword() const;
    void SetDevicePassword(const std::array<uint8_t, env::kDevicePasswordSize>& field);

    // The account name: 32 bytes stored in three pieces (0-7 at 108, 8-15 at 64, 16-31 at 48).
    std::array<uint8_t, env::kAccountNameSize> AccountNameBytes() const;
    void SetAccountNameBytes(const std::array<uint8_t, env::kAccountNameSize>& name);
    std::string AccountName() const;               // as a text (up to the first zero)
    void SetAccountName(const std::string& name);  // zero-padded, at most 32 bytes
    std::string AccountPassword() const { return Text(env::kAccountPassword, 8); }
    void SetAccountPassword(const std::string& p) { SetText(env::kAccountPassword, 8, p); }

    std::string Ssid() const { return Text(env::kSsid, env::kSsidSize); }
    std::string SsidCopy() const { return Text(env::kSsidCopy, env::kSsidSize); }
    std::string Comment() const { return Text(env::kComment, env::kCommentSize); }
    void SetSsid(const std::string& s) { SetText(env::kSsid, env::kSsidSize, s); }
    void SetSsidCopy(const std::string& s) { SetText(env::kSsidCopy, env::kSsidSize, s); }
    void SetComment(const std::string& c) { SetText(env::kComment, env::kCommentSize, c); }

    // Key bytes of WEP key entry `index` (0-3): 5 bytes for 64-bit, 13 for 128-bit. The
    // reserved last byte of each entry is outside these spans.
    std::span<uint8_t, env::kWep64KeySize> Wep64Key(int index);
    std::span<const uint8_t, env::kWep64KeySize> Wep64Key(int index) const;
    std::span<uint8_t, env::kWep128KeySize> Wep128Key(int index);
    std::span<const uint8_t, env::kWep128KeySize> Wep128Key(int index) const;
};
