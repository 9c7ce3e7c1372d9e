#pragma once
// What the port does to a line, whichever way the line is reached: a local serial device
// (termios) or a line a server offers over the network (platform/remote_line.h). The port
// layer holds one of these while the port is open and never asks which it is.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/serial_device.h"

class LineTransport {
public:
    virtual ~LineTransport() = default;

    // The descriptor the watcher polls for input, and the events to ask for.
    virtual int PollFd() const = 0;
    virtual short PollEvents() const = 0;
    // True when `revents` of that poll say the line is gone (or may be: InputWaiting decides).
    virtual bool HangupEvents(short revents) const = 0;

    // Bytes that can be taken now; -1 when the line cannot tell (it has gone).
    virtual int InputWaiting() = 0;
    // As SerialRead and SerialWrite (platform/serial_device.h), over this line.
    virtual SerialIoResult Read(uint8_t* buf, size_t len) = 0;
    virtual SerialIoResult Write(const uint8_t* buf, size_t len, int timeoutMs) = 0;
    // Bytes still on their way out; 0 when it cannot tell.
    virtual int OutputQueued() = 0;
    // Waits until what was written has left, at most `timeoutMs` (a line held by flow control
    // or a stalled connection must not stop the caller for good).
    virtual void DrainOutput(int timeoutMs) = 0;

    // Discards what waits in both directions (a network line: of what its server holds, only
    // the input; see platform/remote_line.cpp).
    virtual DeviceFault Purge() = 0;
    // Sets the line's rate, character, parity, stop bits and flow control.
    virtual DeviceFault ApplyLine(const LineControl& lc) = 0;
    // Drops DTR before the port closes; nothing where the line has no such control.
    virtual void DropDtr() = 0;
};

// A local serial device, opened as SerialOpen does; nullptr with `error` set.
std::unique_ptr<LineTransport> OpenTtyTransport(const std::string& path, DeviceFault& error);
