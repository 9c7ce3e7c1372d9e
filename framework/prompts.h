#pragma once
// The framework's standard prompts, in the interface language. All in one place.

#include <QString>

namespace prompt {
QString NotAnInteger();         // a numeric field holds no whole decimal number
QString TooLong(int maxBytes);  // a text over its limit
QString Unencodable();          // a text holds characters the device cannot store
}  // namespace prompt
