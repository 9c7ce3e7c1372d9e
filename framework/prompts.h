#pragma once
// The framework's standard prompts for a refused field, from the string tables of the interface
// language (config/string_ids.h, the program's own IDs).

#include <QString>

namespace prompt {
QString NotAnInteger();         // a numeric field holds no whole decimal number
QString TooLong(int maxBytes);  // a text over its limit
QString Unencodable();          // a text holds characters the device cannot store
}  // namespace prompt
