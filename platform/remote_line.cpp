#include "platform/remote_line.h"

#include <libtelnet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// The Telnet COM port control option and the client's commands of it (RFC 2217).
constexpr unsigned char kComPortOption = 44;
constexpr unsigned char kSetBaudRate = 1;
constexpr unsigned char kSetDataSize = 2;
constexpr unsigned char kSetParity = 3;
constexpr unsigned char kSetStopSize = 4;
constexpr unsigned char kSetControl = 5;
constexpr unsigned char kPurgeData = 12;
constexpr unsigned char kParityNone = 1;
constexpr unsigned char kParityOdd = 2;
constexpr unsigned char kParityEven = 3;
constexpr unsigned char kControlNoFlow = 1;
constexpr unsigned char kControlXonXoff = 2;
constexpr unsigned char kControlRtsCts = 3;
constexpr unsigned char kControlDtrOn = 8;
constexpr unsigned char kControlDtrOff = 9;
constexpr unsigned char kControlRtsOn = 11;
constexpr unsigned char kPurgeReceived = 1;  // the server's buffer of what its line sent
// What a server sends of its line unasked (the client's command codes + 100).
constexpr unsigned char kNotifyLineState = 106;
constexpr unsigned char kNotifyModemState = 107;

constexpr size_t kChunk = 1024;

const telnet_telopt_t kTelopts[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {kComPortOption, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

// True once `cancelFd` (an eventfd; -1 for none) has been made readable.
bool Cancelled(const pollfd& cancel) {
    return cancel.fd >= 0 && (cancel.revents & POLLIN) != 0;
}

int RemainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool PortText(std::string_view text, uint16_t& port) {
    if (text.empty() || text.size() > 5)
        return false;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value < 1 || value > 65535 || (text.size() > 1 && text[0] == '0'))
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

bool HostText(std::string_view host) {
    if (host.empty() || host.size() > 253)
        return false;
    return std::none_of(host.begin(), host.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f || c == '/' || c == '@' || c == '[' || c == ']';
    });
}

class RemoteTransport final : public LineTransport {
public:
    RemoteTransport(int fd, bool telnet) : fd_(fd) {
        in_.reserve(2 * kChunk);
        out_.reserve(4 * kChunk);
        if (telnet)
            telnet_ = telnet_init(kTelopts, &RemoteTransport::OnTelnet, 0, this);
    }
    ~RemoteTransport() override {
        if (telnet_)
            telnet_free(telnet_);
        close(fd_);
    }


    // --- The open's negotiation -----------------------------------------------------------

    void StartNegotiation() {
        telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
        telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
        telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
        telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
        telnet_negotiate(telnet_, TELNET_WILL, kComPortOption);
        Flush(0);
    }
    bool hasTelnet() const { return telnet_ != nullptr; }
    // 1 accepted, -1 refused, 0 not answered yet.
    int optionAnswer() const { return optionAnswer_; }
    // The server has negotiated anything at all: it speaks Telnet.
    bool sawTelnet() const { return sawTelnet_; }
    // The server has told the state of its line (NOTIFY-LINESTATE or -MODEMSTATE): it has
    // the line open for this connection, so no busy answer is to come.
    bool lineNotified() const { return lineNotified_; }
    void UseAsRaw() { comPort_ = false; }
    void UseComPort() { comPort_ = true; }

    // Takes what the socket holds now into the input; false when the server has closed.
    bool Pump() {
        uint8_t chunk[kChunk];
        for (;;) {
            const ssize_t n = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0) {
                Take(chunk, static_cast<size_t>(n));
                continue;
            }
            if (n == 0) {
                closed_ = true;
                return false;
            }
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                closed_ = true;
                return false;
            }
            Flush(0);  // answers to the server's negotiation
            return true;
        }
    }
    std::string TakeInputText() {
        std::string text(in_.begin() + static_cast<long>(inPos_), in_.end());
        in_.clear();
        inPos_ = 0;
        return text;
    }

    // --- LineTransport ---------------------------------------------------------------------

    int PollFd() const override { return fd_; }
    short PollEvents() const override { return POLLIN | POLLRDHUP; }
    bool HangupEvents(short revents) const override {
        return (revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
    }
    int InputWaiting() override {
        const int pending = pending_.load();
        if (closed_)
            return pending > 0 ? pending : -1;
        int n = 0;
        if (ioctl(fd_, FIONREAD, &n) < 0)
            return pending > 0 ? pending : -1;
        return pending + n;
    }

    SerialIoResult Read(uint8_t* buf, size_t len) override {
        SerialIoResult r;
        if (len == 0)
            return r;
        // Telnet's own bytes decode to nothing: read on until data comes or the socket is dry.
        while (inPos_ == in_.size() && !closed_) {
            if (!ReadSocketOnce(r.error))
                break;
        }
        const size_t n = std::min(len, in_.size() - inPos_);
        if (n == 0) {
            if (!r.error)
                r.error = closed_ ? DeviceFault{DeviceError::HungUp, 0}
                                  : DeviceFault{DeviceError::WouldBlock, 0};
            return r;
        }
        std::copy_n(in_.begin() + static_cast<long>(inPos_), n, buf);
        inPos_ += n;
        if (inPos_ == in_.size()) {
            in_.clear();
            inPos_ = 0;
        }
        r.count = n;
        pending_ = static_cast<int>(in_.size() - inPos_);
        return r;
    }

    SerialIoResult Write(const uint8_t* buf, size_t len, int timeoutMs) override {
        SerialIoResult r;
        if (closed_) {
            r.error = {DeviceError::HungUp, EPIPE};
            return r;
        }
        if (telnet_) {
            telnet_send(telnet_, reinterpret_cast<const char*>(buf), len);  // 0xFF doubled
        } else {
            out_.insert(out_.end(), buf, buf + len);
        }
        r.error = Flush(timeoutMs);
        // What is left waits for the next write: a Telnet command must not be cut.
        r.count = r.error ? 0 : len;
        return r;
    }

    int OutputQueued() override {
        int n = 0;
        if (ioctl(fd_, TIOCOUTQ, &n) < 0 || n < 0)
            n = 0;
        return n + static_cast<int>(out_.size());
    }

    // Ends when the socket's queue is empty: what the server has taken but not yet put on its
    // line is out of sight from here (Purge leaves it alone).
    void DrainOutput(int timeoutMs) override {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        if (closed_ || Flush(timeoutMs))
            return;
        while (!closed_ && OutputQueued() > 0 && Clock::now() < deadline) {
            const timespec pause{0, 500 * 1000};
            nanosleep(&pause, nullptr);
        }
    }

    // Discards what the line sent and the server still holds. What was written stays: the
    // server takes the purge in its own time, and its transmit buffer can still hold a
    // command whose bytes have left here (a drain ends when the server's system has them),
    // so purging that side would cut the command short.
    DeviceFault Purge() override {
        if (comPort_) {
            const unsigned char what = kPurgeReceived;
            Subnegotiate(kPurgeData, &what, 1);
        }
        DeviceFault fault = Flush(0);
        Pump();
        in_.clear();
        inPos_ = 0;
        pending_ = 0;
        if (closed_)
            fault = {DeviceError::HungUp, 0};
        return fault;
    }

    DeviceFault ApplyLine(const LineControl& lc) override {
        if (!comPort_)
            return {DeviceError::NotSupported, 0};  // the server's settings stand
        if (lc.baudRate != 0) {  // 0 would ask the server for its rate: keep it instead
            const unsigned char rate[4] = {
                static_cast<unsigned char>(lc.baudRate >> 24),
                static_cast<unsigned char>(lc.baudRate >> 16),
                static_cast<unsigned char>(lc.baudRate >> 8),
                static_cast<unsigned char>(lc.baudRate)};
            SetOnce(Setting::kBaudRate, kSetBaudRate, rate, 4);
        }
        if (lc.byteSize >= 5 && lc.byteSize <= 8) {
            const unsigned char size = lc.byteSize;
            SetOnce(Setting::kDataSize, kSetDataSize, &size, 1);
        }
        const unsigned char parity = lc.parity == LineParity::Odd    ? kParityOdd
                                     : lc.parity == LineParity::Even ? kParityEven
                                                                     : kParityNone;
        SetOnce(Setting::kParity, kSetParity, &parity, 1);
        const unsigned char stop = lc.stopBits == LineStopBits::Two ? 2 : 1;
        SetOnce(Setting::kStopSize, kSetStopSize, &stop, 1);
        const unsigned char flow = (lc.outX || lc.inX)                   ? kControlXonXoff
                                   : (lc.ctsOutFlow || lc.rtsHandshake) ? kControlRtsCts
                                                                         : kControlNoFlow;
        SetOnce(Setting::kFlow, kSetControl, &flow, 1);
        if (lc.dtrEnable) {
            const unsigned char dtr = kControlDtrOn;
            SetOnce(Setting::kDtr, kSetControl, &dtr, 1);
        }
        if (lc.rtsEnable && !lc.rtsHandshake) {
            const unsigned char rts = kControlRtsOn;
            SetOnce(Setting::kRts, kSetControl, &rts, 1);
        }
        return Flush(0);
    }

    void DropDtr() override {
        if (!comPort_ || closed_)
            return;
        const unsigned char dtr = kControlDtrOff;
        SetOnce(Setting::kDtr, kSetControl, &dtr, 1);
        Flush(0);
    }

    // Sends what waits in out_, waiting for room up to `timeoutMs`.
    DeviceFault Flush(int timeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        size_t sent = 0;
        DeviceFault fault;
        while (sent < out_.size()) {
            const ssize_t n =
                send(fd_, out_.data() + sent, out_.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                fault = DeviceFault::FromErrno(errno);
                closed_ = true;
                out_.clear();  // nobody will take it
                return fault;
            }
            pollfd p{fd_, POLLOUT, 0};
            const int left = RemainingMs(deadline);
            const int pr = left > 0 ? poll(&p, 1, left) : 0;
            if (pr < 0 && errno == EINTR)
                continue;
            if (pr <= 0) {
                if (timeoutMs > 0)
                    fault = {DeviceError::TimedOut, 0};
                break;
            }
        }
        out_.erase(out_.begin(), out_.begin() + static_cast<long>(sent));
        return fault;
    }

private:
    bool ReadSocketOnce(DeviceFault& error) {
        uint8_t chunk[kChunk];
        for (;;) {
            const ssize_t n = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0) {
                Take(chunk, static_cast<size_t>(n));
                if (!out_.empty())
                    Flush(0);
                return true;
            }
            if (n == 0) {
                closed_ = true;
                error = {DeviceError::HungUp, 0};
                return false;
            }
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return false;
            closed_ = true;
            error = DeviceFault::FromErrno(errno);
            return false;
        }
    }

    void Take(const uint8_t* bytes, size_t n) {
        if (telnet_) {
            telnet_recv(telnet_, reinterpret_cast<const char*>(bytes), n);
        } else {
            in_.insert(in_.end(), bytes, bytes + n);
        }
        pending_ = static_cast<int>(in_.size() - inPos_);
    }

    void Subnegotiate(unsigned char command, const unsigned char* value, size_t n) {
        unsigned char buf[8];
        buf[0] = command;
        std::copy_n(value, n, buf + 1);
        telnet_subnegotiation(telnet_, kComPortOption, reinterpret_cast<const char*>(buf), n + 1);
    }

    // The line's settings, each as last sent on this connection. The server keeps them for the
    // connection's life, and sending one again is not free: ser2net has been seen to drop
    // what the line sent while it applies a SET-CONTROL, and every command is preceded by a
    // configure with the settings the line already has.
    enum class Setting : uint8_t { kBaudRate, kDataSize, kParity, kStopSize, kFlow, kDtr, kRts };
    void SetOnce(Setting setting, unsigned char command, const unsigned char* value, size_t n) {
        std::array<unsigned char, 4> v{};
        std::copy_n(value, n, v.begin());
        auto& last = sent_[static_cast<size_t>(setting)];
        if (last == v)
            return;
        last = v;
        Subnegotiate(command, value, n);
    }

    static void OnTelnet(telnet_t*, telnet_event_t* ev, void* user) {
        auto* self = static_cast<RemoteTransport*>(user);
        switch (ev->type) {
            case TELNET_EV_DATA:
                self->in_.insert(self->in_.end(), ev->data.buffer,
                                 ev->data.buffer + ev->data.size);
                break;
            case TELNET_EV_SEND:
                self->out_.insert(self->out_.end(), ev->data.buffer,
                                  ev->data.buffer + ev->data.size);
                break;
            case TELNET_EV_DO:
                self->sawTelnet_ = true;
                if (ev->neg.telopt == kComPortOption)
                    self->optionAnswer_ = 1;
                break;
            case TELNET_EV_DONT:
                // libtelnet reports a refusal of an option we asked for only in some states;
                // a server that negotiates and never says DO refuses it just the same.
                self->sawTelnet_ = true;
                if (ev->neg.telopt == kComPortOption)
                    self->optionAnswer_ = -1;
                break;
            case TELNET_EV_WILL:
            case TELNET_EV_WONT:
                self->sawTelnet_ = true;
                break;
            case TELNET_EV_SUBNEGOTIATION:
                if (ev->sub.telopt == kComPortOption && ev->sub.size > 0) {
                    const auto command = static_cast<unsigned char>(ev->sub.buffer[0]);
                    if (command == kNotifyLineState || command == kNotifyModemState)
                        self->lineNotified_ = true;
                }
                break;
            default:
                break;  // the server's answers to the settings; protocol errors resync
        }
    }

    int fd_;
    telnet_t* telnet_ = nullptr;
    bool comPort_ = false;
    // The watcher asks InputWaiting while the window thread reads: these two it may look at.
    std::atomic<bool> closed_{false};
    std::atomic<int> pending_{0};
    int optionAnswer_ = 0;
    bool sawTelnet_ = false;
    bool lineNotified_ = false;
    std::vector<uint8_t> in_;  // decoded input not taken yet, from inPos_
    size_t inPos_ = 0;
    std::vector<uint8_t> out_;  // bytes for the socket not sent yet
    std::array<std::optional<std::array<unsigned char, 4>>, 7> sent_{};  // by Setting
};

std::string Printable(const std::string& raw) {
    std::string out;
    for (const char c : raw) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '\r' || u == '\n') {
            if (!out.empty() && out.back() != ' ')
                out.push_back(' ');
        } else if (u >= 0x20 && u < 0x7f) {
            out.push_back(c);
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out.substr(0, 80);
}

// A connected non-blocking socket, or -1 with `fault`.
int Connect(const RemoteAddress& address, Clock::time_point deadline, int cancelFd,
            DeviceFault& fault) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(address.port);
    const int rc = getaddrinfo(address.host.c_str(), service.c_str(), &hints, &list);
    if (rc != 0) {
        fault = {rc == EAI_SYSTEM ? DeviceErrorFromErrno(errno) : DeviceError::NameNotResolved,
                 rc == EAI_SYSTEM ? errno : 0};
        return -1;
    }
    fault = {DeviceError::NotFound, 0};
    int fd = -1;
    for (addrinfo* ai = list; ai && fd < 0; ai = ai->ai_next) {
        const int s = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                             ai->ai_protocol);
        if (s < 0) {
            fault = DeviceFault::FromErrno(errno);
            continue;
        }
        int err = 0;
        if (connect(s, ai->ai_addr, ai->ai_addrlen) < 0) {
            err = errno;
            if (err == EINPROGRESS) {
                pollfd p[2] = {{s, POLLOUT, 0}, {cancelFd, POLLIN, 0}};
                int pr = 0;
                do {
                    pr = poll(p, 2, RemainingMs(deadline));
                } while (pr < 0 && errno == EINTR);
                socklen_t len = sizeof err;
                if (pr > 0 && Cancelled(p[1])) {
                    close(s);
                    fault = DeviceFault::FromErrno(ECANCELED);
                    break;
                }
                if (pr == 0)
                    err = ETIMEDOUT;
                else if (pr < 0 || getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) < 0)
                    err = errno;
            }
        }
        if (err != 0) {
            fault = err == ETIMEDOUT ? DeviceFault{DeviceError::NoAnswer, err}
                                     : DeviceFault::FromErrno(err);
            close(s);
            continue;
        }
        // The console sends a command of a few bytes and waits: it must leave at once.
        const int one = 1;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        fd = s;
        fault = {};
    }
    freeaddrinfo(list);
    return fd;
}
}  // namespace

std::string RemoteAddress::HostPort() const {
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string RemoteAddress::Text() const {
    return std::string(kind == RemoteKind::Rfc2217 ? "rfc2217://" : "tcp://") + HostPort();
}

const char* RemoteAddress::KindName() const {
    return kind == RemoteKind::Rfc2217 ? "RFC 2217" : "raw TCP";
}

std::optional<RemoteAddress> ParseRemoteAddress(std::string_view text) {
    RemoteAddress a;
    if (text.rfind("rfc2217://", 0) == 0) {
        a.kind = RemoteKind::Rfc2217;
        text.remove_prefix(10);
    } else if (text.rfind("tcp://", 0) == 0) {
        a.kind = RemoteKind::RawTcp;
        text.remove_prefix(6);
    } else {
        return std::nullopt;
    }
    std::string_view host;
    std::string_view port;
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return std::nullopt;
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
        if (host.find(':') == std::string_view::npos)
            return std::nullopt;
    } else {
        const size_t colon = text.rfind(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (host.find(':') != std::string_view::npos)
            return std::nullopt;  // an IPv6 address goes in brackets
    }
    if (!HostText(host) || !PortText(port, a.port))
        return std::nullopt;
    a.host = std::string(host);
    return a;
}

std::optional<RemoteAddress> RemoteAddressOfLink(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)))
        return std::nullopt;
    const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (ec)
        return std::nullopt;
    return ParseRemoteAddress(target.native());
}

RemoteOpenResult OpenRemoteTransport(const RemoteAddress& address, int timeoutMs,
                                     int cancelFd) {
    RemoteOpenResult result;
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    const int fd = Connect(address, deadline, cancelFd, result.fault);
    if (fd < 0)
        return result;
    const auto connected = Clock::now();
    result.connectMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(connected - start).count());
    const bool telnet = address.kind == RemoteKind::Rfc2217;
    auto line = std::make_unique<RemoteTransport>(fd, telnet);
    if (telnet && !line->hasTelnet()) {
        result.fault = {DeviceError::OutOfResources, ENOMEM};
        return result;
    }
    if (telnet)
        line->StartNegotiation();

    // A busy server answers at once and closes. Over RFC 2217 it answers the option first and
    // then, having tried its line, says it is busy: waiting as long again as the answer took
    // covers that. A server that tells the state of its line with its answer (ser2net does,
    // once it has opened the line for this connection) is not busy, and the wait ends there:
    // with many ports opening at once the server answers late, and the wait would double it.
    // Raw there is no answer to measure the server by: a few round trips of the connection,
    // and at least 10 ms (a loaded server on loopback takes some).
    const auto roundTrip = connected - start;
    auto settleUntil =
        connected + std::max<Clock::duration>(4 * roundTrip, std::chrono::milliseconds(10));
    bool negotiating = telnet;
    bool open = true;
    for (;;) {
        open = line->Pump();
        if (!open)
            break;
        const auto now = Clock::now();
        if (negotiating && (line->optionAnswer() != 0 || line->sawTelnet())) {
            negotiating = false;
            settleUntil = now + std::max(now - connected, roundTrip);  // RFC 2217
        }
        if (!negotiating && line->optionAnswer() > 0 && line->lineNotified())
            break;
        const auto until = negotiating ? deadline : std::min(settleUntil, deadline);
        if (now >= until)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - now);
        const timespec wait{static_cast<time_t>(left.count() / 1000000000),
                            static_cast<long>(left.count() % 1000000000)};
        pollfd p[2] = {{fd, POLLIN | POLLRDHUP, 0}, {cancelFd, POLLIN, 0}};
        const int pr = ppoll(p, 2, &wait, nullptr);
        if (pr > 0 && Cancelled(p[1])) {
            result.fault = DeviceFault::FromErrno(ECANCELED);
            return result;  // the connection closes with `line`
        }
        if (pr < 0 && errno != EINTR)
            break;
    }
    if (!open) {
        result.serverSaid = Printable(line->TakeInputText());
        result.fault = {result.serverSaid.find("in use") != std::string::npos
                            ? DeviceError::Busy
                            : DeviceError::HungUp,
                        0};
        return result;
    }
    if (telnet && !line->sawTelnet() && line->optionAnswer() == 0) {
        result.fault = {DeviceError::NoAnswer, 0};
        return result;
    }
    if (telnet && line->optionAnswer() <= 0) {
        result.optionRefused = true;
        line->UseAsRaw();
    } else if (telnet) {
        line->UseComPort();
    }
    result.line = std::move(line);
    return result;
}
