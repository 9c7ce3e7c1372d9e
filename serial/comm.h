#pragma once
// The serial port: one program-wide port record, one line-settings record, and CCommLib,
// which performs every operation on them. Bytes move through fixed 1,024-byte queues inside
// the record; nothing on the I/O path allocates.

#include <atomic>
#include <cstdint>

#include <optional>
#include <string>

#include "platform/device_access.h"
#include "platform/remote_line.h"
#include "platform/errno_map.h"
#include "platform/host_window.h"

inline constexpr uint32_t WM_PORT_NOTIFY = win::WM_USER + 4;  // 0x404
inline constexpr uint32_t WM_PORT_OPENED = win::WM_USER + 5;  // 0x405
inline constexpr intptr_t PORT_NOTIFY_RX = 1;
inline constexpr intptr_t PORT_NOTIFY_CLOSE = 32;

inline constexpr int kCommQueueSize = 1024;
inline constexpr int kInvalidHandle = -1;

struct CommSettings {
    uint16_t portNumber = 0;
    uint16_t baudCode = 12;     // 1..12 -> 110 .. 115200 (table in serial/comm.cpp)
    uint16_t parityCode = 3;    // 1 even, 2 odd, 3 none
    uint16_t dataBitsCode = 4;  // 1..4 -> 5..8 data bits
    uint16_t stopBitsCode = 1;  // 1 one, 2 two
    uint16_t flowCode = 3;      // 1 XON/XOFF, 2 RTS/CTS, other none
};

// Fields the watcher thread reads are atomic; the queues belong to the window thread alone.
struct CommPort {
    int32_t rxCount = 0;
    int32_t rxPos = 0;
    uint8_t rxBuf[kCommQueueSize] = {};
    uint8_t txBuf[kCommQueueSize] = {};
    int32_t txCount = 0;
    int32_t txPos = 0;
    HostWindow* owner = nullptr;
    std::atomic<int32_t> threadRunning{0};
    std::atomic<int32_t> isOpen{0};
    std::atomic<uint16_t> portNumber{0};
    std::atomic<int> handle{kInvalidHandle};  // file descriptor of the open device
    int32_t writeEnabled = 0;
    std::atomic<int32_t> readPending{0};
};

// How the last Open ended, as a value every front end renders the same way.
struct OpenOutcome {
    uint16_t portNumber = 0;
    DeviceFault fault;     // kind None: the port opened
    DeviceNodeFacts node;  // the device COMn led to (node.path), and for a refusal what the
                           // system says of it (node.holder: who has it)
    // A network port (the comN link names "rfc2217://..." or "tcp://..."):
    std::optional<RemoteAddress> remote;
    std::string serverSaid;      // the server's busy answer
    bool optionRefused = false;  // RFC 2217 refused: the line works as raw TCP
    bool connected = false;      // the connection was made (the failure came after it)
    int connectMs = 0;           // how long the connection took
};

// "Cannot open COM7" and a second line with the device and the cause (platform/device_access.h);
// empty for a port that opened.
std::string OpenFailureText(const OpenOutcome& outcome);

// What a front end should know of a port that opened: for a network port whose line settings
// cannot be set from here (raw TCP, or RFC 2217 refused), that the server's stand. Else empty.
std::string OpenNoteText(const OpenOutcome& outcome);

// Empties both program queues: at every open, configure and close.
void ResetQueues(CommPort& port);

// Baud rate in bit/s for a code, 0 for a code outside 1..12.
uint32_t BaudRateForCode(uint16_t baudCode);

class CCommLib {
public:
    CCommLib();
    virtual ~CCommLib();
    CCommLib(const CCommLib&) = delete;
    CCommLib& operator=(const CCommLib&) = delete;

    // Opens the line COMn leads to. A local line opens at once; a network port's connection
    // is made on a worker of its own, so the program goes on meanwhile: the port is open but
    // not in service, as a local one is until StartWatcher, and the worker's WM_PORT_OPENED
    // brings the caller to StartWatcher, which finishes the open (a failure then has its
    // message and PORT_NOTIFY_CLOSE, as a local line's has here).
    void Open(HostWindow* owner, CommSettings& settings, CommPort& port);
    void Configure(CommSettings& settings, CommPort& port);
    void StartWatcher(CommPort& port);
    void Close(CommPort& port);
    void BeginRead(CommPort& port);
    void ReadInput(CommPort& port);
    void WriteOutput(CommPort& port);
    // The answer to the bytes put next has at least `chars` characters that come after their
    // last one: the watcher holds input back until those could have crossed too, so that an
    // answer arriving byte by byte is handed over in one go (console/port_ops.h).
    void ExpectAnswer(CommPort& port, int chars);
    int GetByte(CommPort& port, uint8_t& out);
    int PutBytes(CommPort& port, const uint8_t* bytes, int len);
    int IsInputDrained(const CommPort& port) const;

    // The COM numbers of this machine, at most `capacity`, ascending; returns how many were
    // stored. Takes a fresh map of the lines, which Open then resolves with (serial/port_list.h).
    int EnumeratePorts(uint16_t* numbers, int capacity);

    // How the last Open of this object ended.
    const OpenOutcome& LastOpen() const { return lastOpen_; }

private:
    // The end of an open, the line obtained or not: the failure message and PORT_NOTIFY_CLOSE,
    // or the port open and configured. True when it opened.
    bool EndOpen(CommSettings& settings, CommPort& port);

    struct Impl;
    Impl* impl_;
    OpenOutcome lastOpen_;
};
