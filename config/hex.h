#pragma once
// Hexadecimal digits and the C library's base-16 strtol, locale-independent. The device's
// texts, the key texts and the documents all use them, so they live once, here.

#include <string_view>

// 0..15 for '0'-'9', 'a'-'f', 'A'-'F'; -1 for anything else.
int HexDigitValue(char c);

// Like strtol(text, nullptr, 16) in the C locale: leading white space, an optional sign and an
// optional 0x prefix; stops at the first character that is not a hex digit; no digit gives 0;
// values beyond the range of long saturate. A user's locale cannot change what it accepts.
long HexToLong(std::string_view text);
