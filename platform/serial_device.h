#pragma once
// The serial line on POSIX: exclusive open, line settings, purge, modem lines, and reads and
// writes on a non-blocking descriptor with bounded waits. Plain descriptors, no allocation on
// the read and write paths.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/errno_map.h"

// The settings the line had before we opened it, restored on close.
struct SavedLineState {
    alignas(8) unsigned char bytes[64];
    bool valid = false;
};

enum class LineParity : uint8_t { None, Odd, Even };
enum class LineStopBits : uint8_t { One, Two };

// The line-control record: everything the port sets on the line, each field explicit.
struct LineControl {
    uint32_t baudRate = 0;  // bit/s; 0 leaves the line's speed as it is
    uint8_t byteSize = 0;   // 5..8; anything else leaves the character size as it is
    LineParity parity = LineParity::None;
    LineStopBits stopBits = LineStopBits::One;
    bool outX = false;  // stop sending on XOFF, resume on XON
    bool inX = false;   // send XOFF/XON as the input buffer fills and empties
    uint8_t xonChar = 0x11;
    uint8_t xoffChar = 0x13;
    bool ctsOutFlow = false;    // send only while CTS is up
    bool rtsHandshake = false;  // RTS follows the input buffer
    bool dtrEnable = true;      // DTR up while the line is configured
    bool rtsEnable = true;      // RTS up (unless handshaking)
};

// Opens `path` for reading and writing as this program's alone: O_NOCTTY|O_NONBLOCK, an
// exclusive flock (which refuses a second open even for root) and TIOCEXCL. Saves the line's
// settings into `saved`. Returns the descriptor, or -1 with `error` set.
int SerialOpen(const std::string& path, SavedLineState& saved, DeviceFault& error);

// Restores the saved settings, releases the exclusive mode and closes the descriptor.
void SerialClose(int fd, const SavedLineState& saved);

// Sets every field of the line from `lc`: raw input and output, receiver on, modem-status
// lines ignored (CLOCAL), no hang-up on close, reads that return at once.
DeviceFault SerialApplyLine(int fd, const LineControl& lc);

// Discards what waits in the driver in both directions.
DeviceFault SerialPurge(int fd);

// Raises or drops DTR. NotSupported where the line has no modem lines (a pseudo-terminal).
DeviceFault SerialSetDtr(int fd, bool on);

// Bytes the driver still holds for sending; 0 when it cannot tell.
int SerialOutputQueued(int fd);

// Waits until the driver has sent what it holds, at most `timeoutMs` against a monotonic
// clock (a line held by flow control must not stop the caller for good).
void SerialDrainOutput(int fd, int timeoutMs);

// Bytes waiting to be read; -1 when the line cannot tell (a hung-up line says EIO).
int SerialInputWaiting(int fd);

struct SerialIoResult {
    size_t count = 0;
    DeviceFault error;
};

// Takes what has arrived, at most `len` bytes, without waiting: count 0 with WouldBlock when
// nothing is there. A hung-up line also reads 0 (or fails with HungUp); poll() tells it apart.
SerialIoResult SerialRead(int fd, uint8_t* buf, size_t len);

// Writes all `len` bytes, waiting for room up to `timeoutMs` against a monotonic clock.
// error TimedOut when the time ran out first; count says how many went to the driver.
SerialIoResult SerialWrite(int fd, const uint8_t* buf, size_t len, int timeoutMs);
