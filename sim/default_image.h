#pragma once
// The image a simulated device holds when no image file is given, and the image file form
// (exactly 480 bytes, raw).

#include <string>

#include "config/env_image.h"

namespace sim {

// A plausible product-9 device, firmware 1.2B: MAC 00:1A:2B:3C:4D:5E, MAC search and the
// remote-search and comment capabilities, 10.1.0.1/255.0.0.0, gateway 10.0.0.254, serial
// 19200 8N1 RS-232, mode T2S on local port 1470, infrastructure WLAN "TavlinkNet" on channel
// 6, comment "Simulated Tavlink". Bytes the program does not interpret carry a recognisable
// pattern, so a read-write round trip that loses them shows.
EnvImage DefaultImage();

bool LoadImageFile(const std::string& path, EnvImage& image, std::string& error);
bool SaveImageFile(const std::string& path, const EnvImage& image, std::string& error);

}  // namespace sim
