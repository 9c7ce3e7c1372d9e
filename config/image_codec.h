#pragma once
// The image to the form and back, and the checks on the way.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "config/env_image.h"
#include "config/field_limits.h"
#include "config/form_model.h"

// Shows a message of the encoder ("The WEP64 Key%d is wrong!" ...) to the user: error icon,
// the application's name as caption. The window supplies it; it may be empty (nothing shown).
using EncodeMessageFn = std::function<void(const std::string& message)>;

// Fills the form, its list selections, the account buffers, the WEP key and start option
// state and the decoded device state from the image. Never changes the image.
// `imageValid` says whether the image came from a device (the MAC line is empty otherwise).
// The COM port list gets its first entry selected when it has none and form.m_portCount > 0.
void DecodeImage(const EnvImage& image, bool imageValid, MainForm& form, DeviceState& device);

// Writes the form into the image, exactly the fields the form shows or the dialogs edit.
// Cuts form.m_timeout and form.m_waterMark to the limits of the image's product code (in the
// form too; EncoderTimeoutLimit and EncoderWaterMarkLimit of config/field_limits.h). Returns false
// when a WEP key text was not hexadecimal: the message has been reported and that key and the ones
// after it are left as they were.
bool EncodeImage(EnvImage& image, MainForm& form, const EncodeMessageFn& report);

// Whether the image's local IP address can be used under its subnet mask.
bool IsValidLocalIp(const EnvImage& image);
// The same rule on plain addresses (first octet in the highest byte).
bool IsValidLocalIp(uint32_t address, uint32_t mask);

// Hex digit pairs into `dest` (at most `width` pairs; a last odd digit is ignored). Stops with
// false at the first pair that is not two hex digits; bytes converted before stay written and
// bytes after the converted pairs keep their values.
bool HexToBytes(const std::string& text, uint8_t* dest, std::size_t width);
// "%02X" of each byte, in order.
std::string BytesToHex(const uint8_t* bytes, std::size_t count);

// The image's MAC address as hex digit pairs with `separator` between them ("00:1A:2B:3C:4D:5E").
std::string MacAddressText(const EnvImage& image, const char* separator = ":");
// The firmware version of the decoded device state, "%d.%d%c" of major, minor and revision
// letter ("1.2B").
std::string VersionNumberText(const DeviceState& device);

// Baud list position for a stored rate (nearest item; -1 at 172800 and above) and back
// (no selection gives 19200).
int BaudPositionForRate(uint32_t rate);
uint32_t BaudRateForPosition(int position);
