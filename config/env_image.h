#pragma once
// The device's configuration image ("environment variables"): 480 bytes, byte-exact.
// The config helper owns this file; the engine relies only on `bytes`.

#include <array>
#include <cstddef>
#include <cstdint>

struct EnvImage {
    static constexpr std::size_t kSize = 480;
    std::array<uint8_t, kSize> bytes{};
};
