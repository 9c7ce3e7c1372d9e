#pragma once
// The start-up image and the factory values that Initialize ENV lays over the encoded image.

#include <cstdint>
#include <string>

#include "config/env_image.h"

// The placeholder MAC address of the start-up image (never shown, never written).
inline constexpr uint8_t kStartupMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};

// Fills all three blocks with the start-up image (product code 0, mode ATC, 19200 bit/s,
// 10.1.0.1/255.0.0.0, ARP and Tavcfg, Infrastructure ...).
void FillStartupImage(EnvImage& image);

// Lays the factory values over an image the encoder has just written: keeps offsets 0-31,
// the device password, the EAPoL setting, WLAN CFG and every byte the reset does not name;
// clears the account, WLAN block and comment. Telnet depends on the product code read from
// the image; Remote Search follows the remote-search flag.
void ApplyFactoryValues(EnvImage& image);

// Progress text of a factory reset: string 1111, a line break, "MAC address " and the MAC line.
std::string FactoryResetProgressText(const std::string& macText);
