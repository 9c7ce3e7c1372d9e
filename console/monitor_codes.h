#pragma once
// The two one-byte codes that unlock writing in the device's monitor. They are sent in this
// order, each as "!u xx\r"; the monitor refuses writes (801) until both have come.

#include <cstdint>

inline constexpr uint8_t kWriteEnableCode1 = 0x5A;
inline constexpr uint8_t kWriteEnableCode2 = 0xA5;
