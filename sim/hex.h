#pragma once
// Small hexadecimal helpers shared by the two consoles.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// A whole token of 1 to 8 hexadecimal digits (either case); false for anything else.
bool ParseHexNumber(std::string_view token, uint32_t& value);

// Appends the two hexadecimal digits of `byte`.
void AppendHexByte(std::string& out, uint8_t byte, bool upperCase);

// Splits a line at runs of spaces.
std::vector<std::string_view> SplitWords(std::string_view line);

// The line with control characters and non-ASCII bytes shown as \r, \n or \xNN.
std::string Printable(std::string_view bytes);

}  // namespace sim
