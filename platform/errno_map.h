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
    Other,
};

// The one mapping from errno to DeviceError (0 gives None).
DeviceError DeviceErrorFromErrno(int err);

const char* DeviceErrorName(DeviceError e);
