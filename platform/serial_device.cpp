#include "platform/serial_device.h"

// The kernel's termios2 (not glibc's termios) so that any bit rate can be set, including the
// ones without a Bnnn constant (14,400).
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstring>
#include <memory>

#include "platform/line_transport.h"

static_assert(sizeof(termios2) <= sizeof(SavedLineState::bytes));

namespace {
struct SpeedCode {
    uint32_t rate;
    unsigned code;
};
constexpr SpeedCode kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

unsigned SpeedBits(uint32_t rate) {
    for (const SpeedCode& s : kSpeeds) {
        if (s.rate == rate)
            return s.code;
    }
    return BOTHER;  // the rate goes in c_ispeed/c_ospeed
}

// Modem-line requests on a line without modem lines: a pseudo-terminal answers ENOTTY,
// some USB adapters EINVAL. Neither is a fault of the port.
DeviceFault ModemLineResult(int rc) {
    if (rc == 0)
        return {};
    const DeviceFault e = DeviceFault::FromErrno(errno);
    if (e == DeviceError::NotATerminal || e == DeviceError::Invalid) {
        return {DeviceError::NotSupported, e.sysErrno};
    }
    return e;
}

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}
}  // namespace

int SerialOpen(const std::string& path, SavedLineState& saved, DeviceFault& error) {
    saved.valid = false;
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = DeviceFault::FromErrno(errno);
        return -1;
    }
    auto fail = [&](DeviceFault e) {
        error = e;
        close(fd);
        return -1;
    };
    if (flock(fd, LOCK_EX | LOCK_NB) < 0) {
        const DeviceFault e = DeviceFault::FromErrno(errno);
        return fail(e == DeviceError::WouldBlock ? DeviceFault{DeviceError::Busy, e.sysErrno} : e);
    }
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) < 0)
        return fail(DeviceFault::FromErrno(errno));
    // Refuses further opens by other users (root passes it; the flock above does not let it).
    if (ioctl(fd, TIOCEXCL) < 0)
        return fail(DeviceFault::FromErrno(errno));
    std::memcpy(saved.bytes, &t, sizeof t);
    saved.valid = true;
    error = {};
    return fd;
}

void SerialClose(int fd, const SavedLineState& saved) {
    if (fd < 0)
        return;
    if (saved.valid) {
        termios2 t{};
        std::memcpy(&t, saved.bytes, sizeof t);
        ioctl(fd, TCSETS2, &t);
    }
    // The exclusive mode belongs to the tty, not to our descriptor: leave it as we found it,
    // or the next non-root open would be refused while anyone else holds the line.
    ioctl(fd, TIOCNXCL);
    close(fd);  // also releases the flock
}

DeviceFault SerialApplyLine(int fd, const LineControl& lc) {
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) < 0)
        return DeviceFault::FromErrno(errno);
    const termios2 current = t;

    // Raw input: no break, parity-mark, strip or CR/NL handling. A character with a parity
    // error is delivered as received, since errors are never reported to the logic.
    t.c_iflag = 0;
    if (lc.outX)
        t.c_iflag |= IXON;
    if (lc.inX)
        t.c_iflag |= IXOFF;
    t.c_oflag = 0;
    t.c_lflag = 0;
    t.c_line = 0;

    // CLOCAL: ignore carrier; no HUPCL, so that closing does not drop the modem lines and
    // reset a device that takes DTR for its reset line.
    t.c_cflag = CREAD | CLOCAL;
    switch (lc.byteSize) {
        case 5:
            t.c_cflag |= CS5;
            break;
        case 6:
            t.c_cflag |= CS6;
            break;
        case 7:
            t.c_cflag |= CS7;
            break;
        case 8:
            t.c_cflag |= CS8;
            break;
        default:
            t.c_cflag |= current.c_cflag & CSIZE;
            break;
    }
    if (lc.parity == LineParity::Odd)
        t.c_cflag |= PARENB | PARODD;
    if (lc.parity == LineParity::Even)
        t.c_cflag |= PARENB;
    if (lc.stopBits == LineStopBits::Two)
        t.c_cflag |= CSTOPB;
    if (lc.ctsOutFlow || lc.rtsHandshake)
        t.c_cflag |= CRTSCTS;

    // Speed. Rate 0 would be B0, which hangs the line up (drops DTR): keep the speed instead.
    if (lc.baudRate == 0) {
        t.c_cflag |= current.c_cflag & (CBAUD | (CBAUD << IBSHIFT));
        t.c_ispeed = current.c_ispeed;
        t.c_ospeed = current.c_ospeed;
    } else {
        t.c_cflag |= SpeedBits(lc.baudRate);  // input speed bits 0: same as output
        t.c_ispeed = lc.baudRate;
        t.c_ospeed = lc.baudRate;
    }

    // Reads return at once with what has arrived.
    std::memset(t.c_cc, 0, sizeof t.c_cc);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    t.c_cc[VSTART] = lc.xonChar;
    t.c_cc[VSTOP] = lc.xoffChar;

    if (ioctl(fd, TCSETS2, &t) < 0)
        return DeviceFault::FromErrno(errno);

    int raise = 0;
    int drop = 0;
    (lc.dtrEnable ? raise : drop) |= TIOCM_DTR;
    if (!lc.rtsHandshake)
        (lc.rtsEnable ? raise : drop) |= TIOCM_RTS;
    DeviceFault e;
    if (raise)
        e = ModemLineResult(ioctl(fd, TIOCMBIS, &raise));
    if (drop && (e == DeviceError::None || e == DeviceError::NotSupported)) {
        e = ModemLineResult(ioctl(fd, TIOCMBIC, &drop));
    }
    return e == DeviceError::NotSupported ? DeviceFault{} : e;
}

DeviceFault SerialPurge(int fd) {
    if (ioctl(fd, TCFLSH, TCIOFLUSH) < 0)
        return DeviceFault::FromErrno(errno);
    return {};
}

DeviceFault SerialSetDtr(int fd, bool on) {
    int bits = TIOCM_DTR;
    return ModemLineResult(ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits));
}

int SerialOutputQueued(int fd) {
    int n = 0;
    if (ioctl(fd, TIOCOUTQ, &n) < 0 || n < 0)
        return 0;
    return n;
}

void SerialDrainOutput(int fd, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (SerialOutputQueued(fd) > 0 && std::chrono::steady_clock::now() < deadline) {
        const timespec pause{0, 500 * 1000};
        nanosleep(&pause, nullptr);
    }
}

int SerialInputWaiting(int fd) {
    int n = 0;
    if (ioctl(fd, FIONREAD, &n) < 0)
        return -1;
    return n;
}

SerialIoResult SerialRead(int fd, uint8_t* buf, size_t len) {
    SerialIoResult r;
    if (len == 0)
        return r;
    for (;;) {
        const ssize_t n = read(fd, buf, len);
        if (n > 0) {
            r.count = static_cast<size_t>(n);
            return r;
        }
        if (n == 0) {
            // VMIN 0 / VTIME 0 make an empty line read 0 on some drivers; a hung-up line reads 0
            // too, and the watcher tells the two apart.
            r.error = {DeviceError::WouldBlock, 0};
            return r;
        }
        if (errno == EINTR)
            continue;
        r.error = DeviceFault::FromErrno(errno);
        return r;
    }
}

SerialIoResult SerialWrite(int fd, const uint8_t* buf, size_t len, int timeoutMs) {
    SerialIoResult r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (r.count < len) {
        const ssize_t n = write(fd, buf + r.count, len - r.count);
        if (n > 0) {
            r.count += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            r.error = DeviceFault::FromErrno(errno);
            return r;
        }
        // No room: wait for some, within the time left.
        pollfd p{fd, POLLOUT, 0};
        const int pr = poll(&p, 1, RemainingMs(deadline));
        if (pr < 0 && errno == EINTR)
            continue;
        if (pr < 0) {
            r.error = DeviceFault::FromErrno(errno);
            return r;
        }
        if (pr == 0) {
            r.error = {DeviceError::TimedOut, 0};
            return r;
        }
        // POLLOUT, or POLLERR/POLLHUP, which the next write turns into its error.
    }
    return r;
}

namespace {
class TtyTransport final : public LineTransport {
public:
    TtyTransport(int fd, const SavedLineState& saved) : fd_(fd), saved_(saved) {}
    ~TtyTransport() override { SerialClose(fd_, saved_); }

    int PollFd() const override { return fd_; }
    short PollEvents() const override { return POLLIN; }
    bool HangupEvents(short revents) const override {
        return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }
    int InputWaiting() override { return SerialInputWaiting(fd_); }
    SerialIoResult Read(uint8_t* buf, size_t len) override { return SerialRead(fd_, buf, len); }
    SerialIoResult Write(const uint8_t* buf, size_t len, int timeoutMs) override {
        return SerialWrite(fd_, buf, len, timeoutMs);
    }
    int OutputQueued() override { return SerialOutputQueued(fd_); }
    void DrainOutput(int timeoutMs) override { SerialDrainOutput(fd_, timeoutMs); }
    DeviceFault Purge() override { return SerialPurge(fd_); }
    DeviceFault ApplyLine(const LineControl& lc) override { return SerialApplyLine(fd_, lc); }
    void DropDtr() override { SerialSetDtr(fd_, false); }

private:
    int fd_;
    SavedLineState saved_;
};
}  // namespace

std::unique_ptr<LineTransport> OpenTtyTransport(const std::string& path, DeviceFault& error) {
    SavedLineState saved;
    const int fd = SerialOpen(path, saved, error);
    if (fd < 0)
        return nullptr;
    return std::make_unique<TtyTransport>(fd, saved);
}
