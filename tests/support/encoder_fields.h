#pragma once
// The bits of the image that the encoder may write, built from the image layout independently
// of the codec: a decode and encode without edits may change these and no others. Shared by
// the round-trip test, the codec fuzz harness and the image soak.

#include <array>
#include <cstddef>
#include <cstdint>

#include "config/env_image.h"

inline std::array<uint8_t, EnvImage::kSize> EncoderWriteMask() {
    std::array<uint8_t, EnvImage::kSize> mask{};
    auto bytes = [&](std::size_t first, std::size_t count) {
        for (std::size_t i = first; i < first + count; ++i)
            mask[i] = 0xFF;
    };
    auto bits = [&](std::size_t word, unsigned low, unsigned width) {
        for (unsigned b = low; b < low + width; ++b)
            mask[word + b / 8] |= uint8_t(1u << (b % 8));
    };
    bits(32, 0, 1);    // DHCP
    bits(32, 2, 1);    // ARP
    bits(32, 4, 1);    // Tavcfg
    bits(32, 12, 2);   // EAPoL
    bits(32, 15, 1);   // Power Down
    bits(32, 17, 1);   // Remote Search
    bytes(36, 12);     // local IP, subnet mask, gateway
    bytes(48, 24);     // account name bytes 8-31
    bits(84, 0, 9);    // parity, data bits, RTS/CTS, XON/XOFF, Telnet
    bits(84, 15, 6);   // WLAN CFG, serial type, stop bits, Multi Conn.
    bytes(88, 4);      // baud rate
    bytes(92, 2);      // timeout
    bytes(94, 1);      // mode
    bytes(96, 2);      // water mark
    bytes(100, 8);     // peer IP, peer port, local port
    bytes(108, 16);    // account name bytes 0-7, account password
    bits(128, 0, 16);  // WLAN flags in use
    bytes(144, 64);    // SSID and its copy
    for (std::size_t i = 0; i < 4; ++i) {
        bytes(208 + 6 * i, 5);
        bytes(232 + 14 * i, 13);
    }
    bytes(288, 32);  // comment
    return mask;
}
