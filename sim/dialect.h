#pragma once
// A simulated device console: bytes in, bytes out, image state. No terminal, no clock: the
// pacing loop decides when each byte arrives and when each answer leaves.

#include <cstdint>
#include <string>

#include "config/env_image.h"

namespace sim {

// What the device sends back for one received byte.
struct Response {
    std::string echo;      // sent at once, as the byte arrives
    std::string reply;     // the answer to a complete command line (after any extra latency)
    bool command = false;  // a line ended with this byte and was handled
    std::string line;      // that line, without its CR (for the activity log)
};

class Dialect {
public:
    virtual ~Dialect() = default;
    virtual Response Receive(uint8_t byte) = 0;
    // The line speed this console runs at; bytes sent at any other speed are garbage to it.
    virtual uint32_t BaudRate() const = 0;
    // The stored configuration (what survives the session).
    virtual const EnvImage& Image() const = 0;
};

// Device offsets 0-31 are the identity block the device reports; no command changes them.
inline constexpr std::size_t kReadOnlyBytes = 32;

// Image offsets that every write leaves as they were while answering it as done: a device
// that keeps some old bytes.
struct KeptBytes {
    std::size_t offset = 0;
    std::size_t count = 0;
    bool Keeps(std::size_t imageOffset) const {
        return imageOffset >= offset && imageOffset - offset < count;
    }
};

// Longest command line kept; the rest of a longer line is dropped and the line refused.
inline constexpr std::size_t kMaxLine = 160;

}  // namespace sim
