#include "serial/comm.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "platform/device_access.h"
#include "platform/event.h"
#include "platform/line_transport.h"
#include "platform/port_paths.h"
#include "platform/remote_line.h"
#include "platform/serial_device.h"

namespace {
// The driver's limit for one write. Longer than that the line is stuck (flow control held off,
// cable gone), and the write counts as sent; the bound of 1,000 ms on any one read or write is
// met with room to spare, and reads never wait at all.
constexpr int kWriteTimeoutMs = 500;

// A network port's server must connect and answer within this, or the open says it did not.
constexpr int kRemoteOpenTimeoutMs = 3000;

constexpr uint8_t kXonChar = 0x11;
constexpr uint8_t kXoffChar = 0x13;

constexpr unsigned kMessageBoxFlags = win::MB_TASKMODAL | win::MB_ICONWARNING;

void Post(CommPort& port, uint32_t message, intptr_t lParam) {
    if (port.owner)
        port.owner->PostMessage(message, lParam);
}

// Blocks until the window side hands the input path back, or until Close wakes the watcher.
bool WaitForRelease(Event& release, int wakeFd) {
    for (;;) {
        pollfd p[2] = {{release.fd(), POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (p[1].revents)
            return false;
        if ((p[0].revents & POLLIN) && release.TryTake())
            return true;
    }
}

// The watcher: waits for input (or Close), tells the window once, then waits for the release.
// It touches the port only while Close has not woken it, so it never outlives the record.
void WatchProc(CommPort& port, LineTransport& line, Event& release, int wakeFd) {
    const int fd = line.PollFd();
    bool hangupSeen = false;
    for (;;) {
        pollfd p[2] = {{fd, line.PollEvents(), 0}, {wakeFd, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            Post(port, WM_PORT_NOTIFY, PORT_NOTIFY_CLOSE);  // the line cannot be watched
            return;
        }
        if (p[1].revents || port.threadRunning.load() == 0)
            return;
        const short events = p[0].revents;
        if (line.HangupEvents(events)) {
            // The line is gone (adapter pulled out, far end of a pseudo-terminal closed, the
            // server closed the connection). Input that came before the hang-up is handed over
            // once if the line still holds it; then the port is told to close, and the watcher
            // ends instead of polling a dead line forever.
            if (hangupSeen || line.InputWaiting() <= 0) {
                Post(port, WM_PORT_NOTIFY, PORT_NOTIFY_CLOSE);
                return;
            }
            hangupSeen = true;
        } else if (!(events & POLLIN)) {
            continue;
        }
        if (port.readPending.load() == 0)
            Post(port, WM_PORT_NOTIFY, PORT_NOTIFY_RX);
        if (!WaitForRelease(release, wakeFd))
            return;
    }
}
}  // namespace

uint32_t BaudRateForCode(uint16_t baudCode) {
    static constexpr uint32_t kRates[] = {110,  300,   600,   1200,  2400,  4800,
                                          9600, 14400, 19200, 38400, 57600, 115200};
    if (baudCode < 1 || baudCode > std::size(kRates))
        return 0;
    return kRates[baudCode - 1];
}

struct CCommLib::Impl {
    // The hand-over of the input path back to the watcher, held from StartWatcher to Close.
    // Reads and writes complete through poll() on the descriptor and need no event of their own.
    std::unique_ptr<Event> releaseEvent;
    int wakeFd = -1;  // written by Close: ends the watcher wherever it waits
    std::thread watcher;
    std::unique_ptr<LineTransport> line;  // while the port is open

    void StopWatcher() {
        if (wakeFd >= 0) {
            const uint64_t one = 1;
            while (write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
            }
        }
        if (watcher.joinable())
            watcher.join();
        if (wakeFd >= 0)
            close(wakeFd);
        wakeFd = -1;
    }
};

CCommLib::CCommLib() : impl_(new Impl) {}

CCommLib::~CCommLib() {
    // A port left in service must not leave its watcher running against a freed object.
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
        RemoteOpenResult r = OpenRemoteTransport(*outcome.remote, kRemoteOpenTimeoutMs);
        outcome.fault = r.fault;
        outcome.serverSaid = std::move(r.serverSaid);
        outcome.optionRefused = r.optionRefused;
        outcome.connected = r.connectMs >= 0;
        outcome.connectMs = r.connectMs;
        impl_->line = std::move(r.line);
        outcome.node.path = outcome.remote->Text();
    } else {
        impl_->line = OpenTtyTransport(path, outcome.fault);
        if (!impl_->line)
            outcome.node = ReadDeviceNodeFacts(path, outcome.fault == DeviceError::Busy);
    }
    if (!impl_->line) {
        if (owner)
            owner->MessageBox(OpenFailureText(outcome), "Error", kMessageBoxFlags);
        Post(port, WM_PORT_NOTIFY, PORT_NOTIFY_CLOSE);
        return;
    }
    if (!outcome.remote) {
        outcome.node.path = path;
        outcome.node.exists = true;
    }
    port.handle = impl_->line->PollFd();
    port.isOpen = 1;
    port.portNumber = settings.portNumber;
    if (const std::string note = OpenNoteText(outcome); owner && !note.empty())
        owner->MessageBox(note, "Error", kMessageBoxFlags);
    Configure(settings, port);
    Post(port, WM_PORT_OPENED, 0);
}

void CCommLib::Configure(CommSettings& settings, CommPort& port) {
    if (!port.isOpen || !impl_->line)
        return;
    LineTransport& line = *impl_->line;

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
    impl_->StopWatcher();  // one that ended on a hang-up and was never joined
    impl_->releaseEvent = Event::Create(false, false);

    // In service before the watcher runs: input already waiting wakes it at once, and it must
    // not take the port for closed.
    port.threadRunning = 1;

    bool started = false;
    if (impl_->releaseEvent) {
        impl_->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    if (impl_->wakeFd >= 0) {
        try {
            impl_->watcher = std::thread(WatchProc, std::ref(port), std::ref(*impl_->line),
                                         std::ref(*impl_->releaseEvent), impl_->wakeFd);
            started = true;
        } catch (const std::system_error&) {
        }
    }
    if (!started) {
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

    if (impl_->line) {
        // End the watcher wherever it waits (for input or for the release), and join it
        // before the events and the line go.
        impl_->StopWatcher();
        impl_->releaseEvent.reset();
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
    size_t count = 0;
    do {
        const SerialIoResult r = impl_->line->Read(
            port.rxBuf + port.rxCount, static_cast<size_t>(kCommQueueSize - port.rxCount));
        count = r.count;
        port.rxCount += static_cast<int32_t>(count);
    } while (count > 0 && port.rxCount < kCommQueueSize);

    if (port.rxCount == 0) {
        // Queue and driver empty: hand the input path back to the watcher.
        port.readPending = 0;
        if (impl_->releaseEvent)
            impl_->releaseEvent->Set();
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
    port.txCount += std::max(n, 0);
    return std::max(n, 0);
}

int CCommLib::IsInputDrained(const CommPort& port) const {
    return (!port.isOpen || port.rxCount <= 0) ? 1 : 0;
}
