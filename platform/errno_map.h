#pragma once
// Errors of the device layer. Every system call of the serial layer reports through
// DeviceErrorFromErrno, so one table decides what a failure means to the callers.

#include <cstdint>

enum class DeviceError : uint8_t {
    None,
    NotFound,      // no such device, or a link to nothing
    Busy,          // another program (or another port object) has the device
    AccessDenied,  // no permission (on Debian: not in group dialout)
    NotATerminal,  // the path is not a serial line
    NotSupported,  // the line has no such function (modem lines on a pseudo-terminal)
    HungUp,        // the far end is gone: adapter pulled out, pseudo-terminal master closed
    WouldBlock,    // nothing to read or no room to write just now
    TimedOut,      // a bounded wait ran out
    Invalid,       // an argument the driver refuses
    OutOfResources,
    NameNotResolved,    // a network port's host name has no address
    ConnectionRefused,  // nothing listens on a network port's address
    NoAnswer,           // a network port's server did not answer in time
    Other,
};

// The one mapping from errno to DeviceError (0 gives None).
DeviceError DeviceErrorFromErrno(int err);

const char* DeviceErrorName(DeviceError e);

// A failure as a value, in the manner of Qt Serial Port's error(): what it means to the
// callers, and the errno it came from (0 when none did), kept for the messages and logs.
struct DeviceFault {
    DeviceError kind = DeviceError::None;
    int sysErrno = 0;

    static DeviceFault FromErrno(int err) { return {DeviceErrorFromErrno(err), err}; }
    explicit operator bool() const { return kind != DeviceError::None; }
    bool operator==(DeviceError k) const { return kind == k; }
    bool operator==(const DeviceFault&) const = default;
};
