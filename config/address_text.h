#pragma once
// IPv4 and MAC addresses as text: "10.1.0.1" for an address with the first octet in the highest
// byte, "00:1A:2B:3C:4D:5E" for the image's MAC address.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/env_image.h"

// Four decimal octets of at most three digits each, separated by dots; nothing else.
std::optional<uint32_t> ParseIpv4(std::string_view text);

// "10.1.0.1" for an address with the first octet in the highest byte.
std::string FormatIpv4(uint32_t address);

// The MAC address of the image: "00:1A:2B:3C:4D:5E" with ":", "001A2B3C4D5E" with "".
std::string FormatMac(const EnvImage& image, const char* separator = ":");
