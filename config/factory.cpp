/*
 * Produces two sets of preset values in a configuration image. The start-up fill clears all three
 * blocks and then sets the few values that are not zero, so nothing of the earlier content
 * remains. The factory reset instead changes an existing image field by field, because the bytes
 * and bits it does not name have to survive. It therefore relies on the product code and the
 * remote-search flag already being in the image.
 */
#include "config/factory.h"

#include <algorithm>

#include "config/string_ids.h"
#include "config/string_table.h"

namespace {

constexpr uint32_t Ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return (uint32_t{a} << 24) | (uint32_t{b} << 16) | (uint32_t{c} << 8) | uint32_t{d};
}

// Unchecked: the range must lie within the image.
void Zero(EnvImage& image, std::size_t first, std::size_t count) {
    std::fill_n(image.bytes.begin() + static_cast<std::ptrdiff_t>(first), count, uint8_t{0});
}

void SetBit(EnvImage& image, std::size_t word, unsigned bit, bool on) {
    image.Set(env::BitField{word, bit, 1}, on ? 1u : 0u);
}

}  // namespace

void FillStartupImage(EnvImage& image) {
    // The clearing has to come first, since it would wipe the values set below.
    Zero(image, env::kNetworkBlock, env::kNetworkBlockSize);
    std::copy(std::begin(kStartupMac), std::end(kStartupMac),
              image.bytes.begin() + env::kMacAddress);
    image.SetU32(env::kDeviceInfo, 0x1);                     // bits 0-3 = 1
    image.SetU32(env::kOptionFlags, (1u << 2) | (1u << 4));  // ARP, Tavcfg
    image.SetLocalIp(Ipv4(10, 1, 0, 1));
    image.SetSubnetMask(Ipv4(255, 0, 0, 0));
    // Bit 5 is the 8 of the data bits field, which starts at bit 2 (8 << 2 = 32).
    image.SetU32(env::kSerialFlags, (1u << 5) | (1u << 10) | (1u << 13));  // 8 data bits
    image.SetBaudRate(19200);
    image.SetCommMode(1);  // ATC
    image.SetWaterMark(1);

    Zero(image, env::kWlanBlock, env::kWlanBlockSize);
    image.Set(env::kWlanTopology, 1);  // Infrastructure

    Zero(image, env::kCommentBlock, env::kCommentBlockSize);
}

void ApplyFactoryValues(EnvImage& image) {
    const uint8_t productCode = image.ProductCode();

    Zero(image, env::kComment, env::kCommentSize);
    // These are the 32 bytes right behind the comment field; the block's remainder from 352 on is
    // kept.
    Zero(image, 320, 32);

    Zero(image, env::kWlanBlock, env::kWlanBlockSize);
    image.Set(env::kWlanTopology, 1);  // Infrastructure

    constexpr std::size_t kOpt = env::kOptionFlags;
    // Bits are cleared singly because the word also holds settings that stay, such as EAPoL in
    // bits 12-13.
    for (unsigned bit : {0u, 2u, 3u, 6u, 15u}) {
        SetBit(image, kOpt, bit, false);
    }
    SetBit(image, kOpt, 4, true);
    SetBit(image, kOpt, 7, true);
    image.Set(env::kRemoteSearch, image.Get(env::kRemoteSearchFlag));
    for (unsigned bit : {19u, 22u, 24u, 25u}) {
        SetBit(image, kOpt, bit, false);
    }

    image.SetLocalIp(Ipv4(10, 1, 0, 1));
    image.SetSubnetMask(Ipv4(255, 0, 0, 0));
    image.SetGatewayIp(0);

    // 24 bytes from 48 end at 71, just before the device password at 72, which must be kept.
    Zero(image, env::kAccountNamePiece3, 24);  // account name bytes 8-31

    // Setting the fields one by one, not the whole word, preserves WLAN CFG in bit 15.
    image.Set(env::kParity, 0);
    image.Set(env::kDataBits, 8);
    image.Set(env::kRtsCts, 0);
    image.Set(env::kXonXoff, 0);
    const bool telnet = productCode == 7 || productCode == 9 || productCode == 11;
    image.Set(env::kTelnet, telnet ? 1u : 0u);
    image.Set(env::kSerialType, 0);
    image.Set(env::kStopBits, 0);
    image.Set(env::kMultiConn, 0);

    image.SetWaterMark(0);
    image.SetCommMode(0);  // T2S
    image.SetPeerIp(0);
    image.SetLocalPort(1470);
    image.SetBaudRate(19200);
    image.SetTimeout(0);
    image.SetPeerPort(0);

    // Covers 108-123, as the password directly follows the first name piece.
    Zero(image, env::kAccountNamePiece1, 16);  // account name bytes 0-7 and account password
}

std::string FactoryResetProgressText(const std::string& macText) {
    return LoadString(ids::kWriting) + "\r\n" + "MAC address " + macText;
}
