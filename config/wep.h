#pragma once
// WEP key texts: hex form (two upper-case digits per key byte) and ASCII form, as the WEP key
// dialogs convert them. Texts are byte strings.

#include <cstddef>
#include <string>

enum class WepKeySize { kBits64, kBits128 };

inline constexpr int kKeyFormatHex = 0;
inline constexpr int kKeyFormatAscii = 1;

std::size_t WepKeyBytes(WepKeySize size);  // 5 or 13 (ASCII length; hex length is twice)

// Every byte as "%02X" of its unsigned value.
std::string AsciiToHex(const std::string& text);
// Each whole pair read as strtol reads a two-character text in base 16, the low byte of the
// result appended; a last unpaired character dropped. Zero bytes are kept.
std::string HexToAscii(const std::string& text);

// Whether the key text's byte length fits the format: 10/26 hex digits or 5/13 characters.
bool IsKeyLengthValid(const std::string& keyText, int format, WepKeySize size);

// The key text after switching it to `format`, as the key edit then holds it: to hex, an
// empty text becomes the all-zero text (10 or 26 digits), any other AsciiToHex; to ASCII,
// HexToAscii cut at its first zero byte (the edit shows no further).
std::string ConvertKey(const std::string& keyText, int format, WepKeySize size);

// The length message of the dialog's OK for key `index` (0-3).
std::string WepKeyLengthMessage(int index);
