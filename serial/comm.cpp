#include "serial/comm.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "platform/device_access.h"
#include "platform/line_transport.h"
#include "platform/port_paths.h"
#include "platform/remote_line.h"
#include "platform/serial_device.h"
#include "serial/line_poller.h"

namespace {
// The driver's limit for one write. Longer than that the line is stuck (flow control held off,
// cable gone), and the write counts as sent; the bound of 1,000 ms on any one read or write is
// met with room to spare, and reads never wait at all.
constexpr int kWriteTimeoutMs = 500;
// How long Configure waits for queued output to leave: a byte at 1,200 baud takes about 8 ms.
constexpr int kDrainBaseMs = 20;
constexpr int kDrainPerByteMs = 9;
constexpr int kDrainCapMs = 500;

// A network port's server must connect and answer within this, or the open says it did not.
constexpr int kRemoteOpenTimeoutMs = 3000;

constexpr uint8_t kXonChar = 0x11;
constexpr uint8_t kXoffChar = 0x13;

constexpr unsigned kMessageBoxFlags = win::MB_TASKMODAL | win::MB_ICONWARNING;

void Post(CommPort& port, uint32_t message, intptr_t lParam) {
    if (port.owner)
        port.owner->PostMessage(message, lParam);
}

int64_t SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

uint32_t BaudRateForCode(uint16_t baudCode) {
    static constexpr uint32_t kRates[] = {110,  300,   600,   1200,  2400,  4800,
                                          9600, 14400, 19200, 38400, 57600, 115200};
    if (baudCode < 1 || baudCode > std::size(kRates))
        return 0;
    return kRates[baudCode - 1];
}

namespace {
// A network port's open under way on a thread of its own: the name lookup, the connection and
// the negotiation may take up to the open's timeout, and the other ports of the program (the
// command line's sessions side by side on one event loop) go on meanwhile. The worker touches
// nothing but `result` and `done`; it posts WM_PORT_OPENED when it has ended, and StartWatcher,
// on the window's thread, joins it and finishes the open.
struct RemoteOpen {
    CommSettings settings;  // what the line is configured with once connected
    int cancelFd = -1;      // an eventfd: Close makes it readable, and the worker's waits end
    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};
    RemoteOpenResult result;  // the worker's until `done`
    std::thread worker;

    RemoteOpen() = default;
    RemoteOpen(const RemoteOpen&) = delete;
    RemoteOpen& operator=(const RemoteOpen&) = delete;
    // Cancels and joins: a connection already made closes with the result.
    ~RemoteOpen() {
        cancelled = true;
        if (cancelFd >= 0) {
            const uint64_t one = 1;
            while (write(cancelFd, &one, sizeof one) < 0 && errno == EINTR) {
            }
        }
        if (worker.joinable())
            worker.join();
        if (cancelFd >= 0)
            close(cancelFd);
    }
};

void TakeRemoteResult(RemoteOpenResult r, OpenOutcome& outcome,
                      std::unique_ptr<LineTransport>& line) {
    outcome.fault = r.fault;
    outcome.serverSaid = std::move(r.serverSaid);
    outcome.optionRefused = r.optionRefused;
    outcome.connected = r.connectMs >= 0;
    outcome.connectMs = r.connectMs;
    line = std::move(r.line);
}
}  // namespace

struct CCommLib::Impl {
    LineWatch watch;
    std::unique_ptr<LineTransport> line;  // while the port is open
    std::unique_ptr<RemoteOpen> opening;  // while a network port's open is under way
    int64_t charNs = 0;  // one character on the line (10 bits), 0 when the rate is unknown
    int answerChars = 0;    // the length of the answer to the command being queued, or 0
    int answerCommand = 0;  // that command's bytes queued so far

    // False when no thread (or descriptor) is left for it: the caller opens in place.
    bool StartRemoteOpen(HostWindow* owner, const RemoteAddress& address,
                         const CommSettings& settings) {
        auto o = std::make_unique<RemoteOpen>();
        o->cancelFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (o->cancelFd < 0)
            return false;
        o->settings = settings;
        RemoteOpen* p = o.get();
        try {
            o->worker = std::thread([p, address, owner] {
                p->result = OpenRemoteTransport(address, kRemoteOpenTimeoutMs, p->cancelFd);
                p->done = true;
                if (owner && !p->cancelled)
                    owner->PostMessage(WM_PORT_OPENED, 0);
            });
        } catch (const std::system_error&) {
            return false;
        }
        opening = std::move(o);
        return true;
    }

    void StopWatcher() {
        LinePoller::Remove(watch);
        watch.crossingUntilNs = 0;
        watch.answerUntilNs = 0;
    }
};

CCommLib::CCommLib() : impl_(new Impl) {}

CCommLib::~CCommLib() {
    // A port left in service must not leave its watcher (or an open's worker) running against
    // a freed object.
    impl_->opening.reset();
    impl_->StopWatcher();
    delete impl_;
}

void ResetQueues(CommPort& port) {
    port.rxCount = 0;
    port.rxPos = 0;
    port.txCount = 0;
    port.txPos = 0;
}

namespace {
std::string RemoteFailureDetail(const OpenOutcome& outcome) {
    const RemoteAddress& a = *outcome.remote;
    const std::string where = a.HostPort() + " (" + a.KindName() + "): ";
    const int seconds = kRemoteOpenTimeoutMs / 1000;
    switch (outcome.fault.kind) {
        case DeviceError::NameNotResolved:
            return where + "name not resolved; no address is known for " + a.host;
        case DeviceError::ConnectionRefused:
            return where + "connection refused; no server listens on that port";
        case DeviceError::NoAnswer:
            if (outcome.connected) {
                return where + "no answer to the COM port option within " +
                       std::to_string(seconds) +
                       " seconds; a raw TCP port is named tcp://" + a.HostPort();
            }
            return where + "no answer within " + std::to_string(seconds) + " seconds";
        case DeviceError::Busy:
            return where + "the line is in use; the server says \"" + outcome.serverSaid + "\"";
        case DeviceError::HungUp:
            return where + "the server closed the connection" +
                   (outcome.serverSaid.empty() ? std::string()
                                               : "; it says \"" + outcome.serverSaid + "\"");
        default:
            return where + DeviceErrorName(outcome.fault.kind);
    }
}
}  // namespace

std::string OpenFailureText(const OpenOutcome& outcome) {
    if (!outcome.fault)
        return {};
    // The second line says which device COMn led to and what stands in the way.
    return "Cannot open COM" + std::to_string(outcome.portNumber) + "\n" +
           (outcome.remote ? RemoteFailureDetail(outcome)
                           : OpenFailureDetail(outcome.fault.kind, outcome.node));
}

std::string OpenNoteText(const OpenOutcome& outcome) {
    if (outcome.fault || !outcome.remote)
        return {};
    const std::string port =
        "COM" + std::to_string(outcome.portNumber) + " (" + outcome.remote->HostPort() + ")";
    if (outcome.optionRefused) {
        return port + ": the server refused the COM port option (RFC 2217), so the line works "
                      "as raw TCP: the server's line settings stand, this program's own are "
                      "not sent.";
    }
    if (outcome.remote->kind == RemoteKind::RawTcp) {
        return port + " is raw TCP: the server's line settings stand; this program's own "
                      "(115200 baud 8N1, 19200 for the shell dialect) are not sent.";
    }
    return {};
}

void CCommLib::Open(HostWindow* owner, CommSettings& settings, CommPort& port) {
    // Opening over an open port would orphan its watcher and descriptor: close it first.
    if (port.isOpen)
        Close(port);

    port.owner = owner;
    ResetQueues(port);
    port.threadRunning = 0;
    port.isOpen = 0;
    port.portNumber = 0;
    port.handle = kInvalidHandle;
    port.writeEnabled = 1;
    port.readPending = 0;

    OpenOutcome& outcome = lastOpen_;
    outcome = OpenOutcome{};
    outcome.portNumber = settings.portNumber;
    const std::string path = DevicePathForPort(settings.portNumber);
    outcome.remote = RemoteAddressOfLink(path);
    if (outcome.remote) {
        outcome.node.path = outcome.remote->Text();
        if (impl_->StartRemoteOpen(owner, *outcome.remote, settings)) {
            // Open, not in service: as a local line is between its open and StartWatcher.
            port.isOpen = 1;
            port.portNumber = settings.portNumber;
            return;
        }
        TakeRemoteResult(OpenRemoteTransport(*outcome.remote, kRemoteOpenTimeoutMs), outcome,
                         impl_->line);
    } else {
        impl_->line = OpenTtyTransport(path, outcome.fault);
        if (impl_->line) {
            outcome.node.path = path;
            outcome.node.exists = true;
        } else {
            outcome.node = ReadDeviceNodeFacts(path, outcome.fault == DeviceError::Busy);
        }
    }
    if (EndOpen(settings, port))
        Post(port, WM_PORT_OPENED, 0);
}

bool CCommLib::EndOpen(CommSettings& settings, CommPort& port) {
    const OpenOutcome& outcome = lastOpen_;
    if (!impl_->line) {
        port.isOpen = 0;
        port.portNumber = 0;
        if (port.owner)
            port.owner->MessageBox(OpenFailureText(outcome), "Error", kMessageBoxFlags);
        Post(port, WM_PORT_NOTIFY, PORT_NOTIFY_CLOSE);
        return false;
    }
    port.handle = impl_->line->PollFd();
    port.isOpen = 1;
    port.portNumber = settings.portNumber;
    if (const std::string note = OpenNoteText(outcome); port.owner && !note.empty())
        port.owner->MessageBox(note, "Error", kMessageBoxFlags);
    Configure(settings, port);
    return true;
}

void CCommLib::Configure(CommSettings& settings, CommPort& port) {
    if (port.isOpen && impl_->opening) {
        impl_->opening->settings = settings;  // set once the connection is made
        return;
    }
    if (!port.isOpen || !impl_->line)
        return;
    LineTransport& line = *impl_->line;

    // Output still queued (the end of the last command) goes out at the old settings first:
    // the purge would drop it, and the device would never hear it.
    if (port.threadRunning && port.txCount > 0) {
        const int queued = port.txCount;
        WriteOutput(port);
        line.DrainOutput(std::min(kDrainCapMs, kDrainBaseMs + queued * kDrainPerByteMs));
    }

    // The line keeps no error state for the logic to clear, and the tty layer sizes its own
    // queues (there is no setting for them): only the purge has work to do.
    line.Purge();

    // Reads return at once with what has arrived: VMIN and VTIME 0 on a non-blocking
    // descriptor. Writes are bounded in WriteOutput.
    ResetQueues(port);

    LineControl lc;
    // A code outside the table gives rate 0, which leaves the line's speed as it is: on POSIX
    // rate 0 (B0) means "hang up" and would drop DTR, leaving a port that no longer works.
    lc.baudRate = BaudRateForCode(settings.baudCode);
    impl_->charNs = lc.baudRate > 0 ? (10'000'000'000LL + lc.baudRate - 1) / lc.baudRate : 0;
    impl_->watch.crossingUntilNs = 0;
    impl_->watch.answerUntilNs = 0;
    impl_->answerChars = 0;
    impl_->answerCommand = 0;
    lc.dtrEnable = true;
    lc.rtsEnable = true;
    switch (settings.parityCode) {
        case 1:
            lc.parity = LineParity::Even;
            break;
        case 2:
            lc.parity = LineParity::Odd;
            break;
        default:
            lc.parity = LineParity::None;
            break;
    }
    lc.xonChar = 0;
    lc.xoffChar = 0;
    if (settings.flowCode == 1) {
        // The thresholds for sending XOFF/XON are the tty layer's own.
        lc.outX = true;
        lc.inX = true;
        lc.xonChar = kXonChar;
        lc.xoffChar = kXoffChar;
    } else if (settings.flowCode == 2) {
        lc.ctsOutFlow = true;
        lc.rtsHandshake = true;
    }
    // Data-bits codes 1..4 give 5..8 bits; another code leaves the size as it is.
    lc.byteSize = (settings.dataBitsCode >= 1 && settings.dataBitsCode <= 4)
                      ? static_cast<uint8_t>(settings.dataBitsCode + 4)
                      : 0;
    lc.stopBits = settings.stopBitsCode == 2 ? LineStopBits::Two : LineStopBits::One;
    line.ApplyLine(lc);
}

void CCommLib::StartWatcher(CommPort& port) {
    if (!port.isOpen || port.threadRunning)
        return;
    if (impl_->opening) {
        // A network port's open ends here, once its worker has (its notice brought us here;
        // an earlier open's late one finds it still working, and its own comes later).
        RemoteOpen& o = *impl_->opening;
        if (!o.done)
            return;
        o.worker.join();
        CommSettings settings = o.settings;
        TakeRemoteResult(std::move(o.result), lastOpen_, impl_->line);
        impl_->opening.reset();
        if (!EndOpen(settings, port))
            return;
    }
    impl_->StopWatcher();  // a line left in the poller after a hang-up

    // In service before the watcher runs: input already waiting wakes it at once, and it must
    // not take the port for closed.
    port.threadRunning = 1;

    if (!LinePoller::Add(port, *impl_->line, impl_->watch)) {
        // The port stays in service: output still goes out, input is never taken in.
        if (port.owner)
            port.owner->MessageBox("Can't create thread", "Error", kMessageBoxFlags);
    }
}

void CCommLib::Close(CommPort& port) {
    if (!port.isOpen)
        return;
    port.isOpen = 0;
    port.readPending = 0;
    port.threadRunning = 0;
    ResetQueues(port);
    impl_->opening.reset();  // an open under way ends at once (a name lookup runs its course)

    if (impl_->line) {
        // Out of the poller (which may be holding its input back) before the line goes.
        impl_->StopWatcher();
        impl_->line->Purge();
        impl_->line->DropDtr();  // not supported on a pseudo-terminal; nothing to do then
        impl_->line.reset();     // restores the line's settings and closes it
    }
    port.handle = kInvalidHandle;
}

void CCommLib::BeginRead(CommPort& port) {
    if (!port.threadRunning)
        return;
    port.readPending = 1;
    ReadInput(port);
}

void CCommLib::ReadInput(CommPort& port) {
    if (!port.threadRunning || !port.readPending || port.rxCount >= kCommQueueSize)
        return;
    if (port.rxCount <= 0) {
        port.rxCount = 0;
        port.rxPos = 0;
    } else if (port.rxPos > 0) {
        std::memmove(port.rxBuf, port.rxBuf + port.rxPos, static_cast<size_t>(port.rxCount));
        port.rxPos = 0;
    }
    if (!impl_->line)
        return;
    // One read takes all there is: a read that does not fill the room has emptied the line.
    // A network line's read decodes on past Telnet's own bytes until data comes or the socket
    // is dry, so a read of nothing means nothing is left, negotiation bytes consumed included.
    const SerialIoResult r = impl_->line->Read(
        port.rxBuf + port.rxCount, static_cast<size_t>(kCommQueueSize - port.rxCount));
    port.rxCount += static_cast<int32_t>(r.count);

    if (port.rxCount == 0) {
        // Queue and driver empty: hand the input path back to the watcher.
        port.readPending = 0;
        LinePoller::Arm(impl_->watch);
    }
}

void CCommLib::WriteOutput(CommPort& port) {
    if (!port.isOpen || !port.threadRunning) {
        port.txCount = 0;  // pending output is dropped
        port.txPos = 0;
        return;
    }
    if (port.txCount == 0 || !port.writeEnabled || !impl_->line)
        return;
    LineTransport& line = *impl_->line;
    const int room = kCommQueueSize - line.OutputQueued();
    if (room <= 0)
        return;
    const int n = std::min(room, port.txCount);
    const bool last = n == port.txCount;  // the bytes queued go out whole
    if (impl_->charNs > 0) {
        // The answer cannot start before these bytes have crossed, after any still queued, nor
        // be whole before the echo of the last one and the rest of the answer have crossed
        // back. A command cut in pieces waits for its last piece; the answer of the one before
        // is no longer awaited.
        LineWatch& w = impl_->watch;
        const int64_t now = SteadyNowNs();
        const int64_t from = std::max(now, w.crossingUntilNs.load());
        const int64_t crossed = from + impl_->charNs * n;
        const int back = 1 + std::max(0, impl_->answerChars - impl_->answerCommand);
        w.answerUntilNs = last && impl_->answerChars > 0 ? crossed + impl_->charNs * back : 0;
        w.crossingUntilNs = crossed;
    }
    if (last) {
        impl_->answerChars = 0;
        impl_->answerCommand = 0;
    }
    const SerialIoResult r =
        line.Write(port.txBuf + port.txPos, static_cast<size_t>(n), kWriteTimeoutMs);
    // A write that fails or runs out of time counts as fully sent: its bytes leave the queue,
    // and the console's reply timeout deals with the line.
    const int count = r.error == DeviceError::None ? static_cast<int>(r.count) : n;
    port.txCount -= count;
    if (port.txCount == 0) {
        port.txPos = 0;
    } else {
        port.txPos += count;
    }
}

void CCommLib::ExpectAnswer(CommPort& port, int chars) {
    if (!port.threadRunning)
        return;
    impl_->answerChars = std::max(chars, 0);
    impl_->answerCommand = 0;
}

int CCommLib::GetByte(CommPort& port, uint8_t& out) {
    if (!port.threadRunning)
        return 0;
    if (port.rxCount <= 0) {
        port.rxPos = 0;
        return 0;
    }
    out = port.rxBuf[port.rxPos];
    port.rxPos += 1;
    port.rxCount -= 1;
    if (port.rxCount == 0)
        port.rxPos = 0;
    return 1;
}

int CCommLib::PutBytes(CommPort& port, const uint8_t* bytes, int len) {
    if (!port.threadRunning)
        return len;
    if (len <= 0 || bytes == nullptr)
        return 0;
    const int n = std::min(len, kCommQueueSize - port.txCount);
    if (port.txPos > 0) {
        std::memmove(port.txBuf, port.txBuf + port.txPos, static_cast<size_t>(port.txCount));
        port.txPos = 0;
    }
    if (n > 0)
        std::memcpy(port.txBuf + port.txCount, bytes, static_cast<size_t>(n));
    if (n > 0 && impl_->answerChars > 0)
        impl_->answerCommand += n;
    port.txCount += std::max(n, 0);
    return std::max(n, 0);
}

int CCommLib::IsInputDrained(const CommPort& port) const {
    return (!port.isOpen || port.rxCount <= 0) ? 1 : 0;
}
