#include "sim/uart_loop.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "config/hex.h"
#include "sim/hex.h"

namespace sim {

namespace {
// Waking once a character at 115,200 baud would cost a busy core for nothing; wake-ups closer
// than this are merged and the bytes that fell due meanwhile go out together.
constexpr auto kMinWait = std::chrono::microseconds(1000);
// Before a hang-up the last answer gets time to be read by the program: at least the first
// figure (the terminal's input queue fills from a kernel work item, so an empty queue right
// after a write proves nothing), at most the second.
constexpr auto kHangUpMinGrace = std::chrono::milliseconds(50);
constexpr auto kHangUpGrace = std::chrono::seconds(2);
constexpr auto kHangUpCheck = std::chrono::milliseconds(1);
// A UART holds a few bytes each way; a device whose answers cannot leave stops taking
// commands. So input is taken from the terminal only while fewer than kInputLimit bytes wait
// to arrive and fewer than kOutputLimit wait to leave: a program that floods the line (or
// does not read) is held back by the terminal's own buffer, and memory stays bounded.
constexpr std::size_t kInputLimit = 4096;
constexpr std::size_t kOutputLimit = 16384;

uint32_t BaudOf(speed_t s) {
    switch (s) {
        case B50:
            return 50;
        case B75:
            return 75;
        case B110:
            return 110;
        case B134:
            return 134;
        case B150:
            return 150;
        case B200:
            return 200;
        case B300:
            return 300;
        case B600:
            return 600;
        case B1200:
            return 1200;
        case B1800:
            return 1800;
        case B2400:
            return 2400;
        case B4800:
            return 4800;
        case B9600:
            return 9600;
        case B19200:
            return 19200;
        case B38400:
            return 38400;
        case B57600:
            return 57600;
        case B115200:
            return 115200;
        case B230400:
            return 230400;
        case B460800:
            return 460800;
        case B921600:
            return 921600;
        default:
            return 0;
    }
}
}  // namespace

UartLoop::Clock::duration UartLoop::CharTime(uint32_t baud) {
    // Rounded up, so that pacing is never faster than the line.
    const uint64_t ns = (10ull * 1000000000ull + baud - 1) / baud;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns));
}

UartLoop::UartLoop(int masterFd, Dialect& dialect, FaultOptions faults, int transcriptFd,
                   std::FILE* log, std::function<int()> pendingForProgram)
    : master_(masterFd),
      pendingForProgram_(std::move(pendingForProgram)),
      dialect_(dialect),
      faults_(faults),
      transcriptFd_(transcriptFd),
      log_(log),
      baud_(faults.baud != 0 ? faults.baud : dialect.BaudRate()),
      charTime_(CharTime(baud_)),
      noise_(faults.seed) {}

LoopEnd UartLoop::Run(const volatile sig_atomic_t& stop, const sigset_t& waitMask) {
    while (!stop) {
        Clock::time_point now = Clock::now();
        while (!input_.empty() && input_.front().at <= now && output_.size() < kOutputLimit) {
            const Timed t = input_.front();
            input_.pop_front();
            Deliver(t.at, t.byte);
        }
        if (!WriteDue(now))
            return LoopEnd::kFailed;
        bool lingering = false;
        if (dying_ && output_.empty()) {
            if (hangUpStart_ == Clock::time_point{})
                hangUpStart_ = now;
            const bool taken = !pendingForProgram_ || pendingForProgram_() == 0;
            const auto since = now - hangUpStart_;
            if ((since >= kHangUpMinGrace && taken) || since >= kHangUpGrace) {
                if (log_) {
                    std::fprintf(log_, "hanging up after %d answered commands\n", answered_);
                    std::fflush(log_);
                }
                return LoopEnd::kHungUp;
            }
            lingering = true;
        }

        bool timed = false;
        Clock::time_point next{};
        const bool outputFull = output_.size() >= kOutputLimit;
        const bool takeInput = input_.size() < kInputLimit && !outputFull;
        if (!takeInput && !holding_) {
            ++heldBack_;
            if (log_) {
                std::fprintf(log_,
                             "holding input back: %zu byte(s) to arrive, %zu to leave (%llu "
                             "time(s) in all)\n",
                             input_.size(), output_.size(),
                             static_cast<unsigned long long>(heldBack_));
                std::fflush(log_);
            }
        }
        holding_ = !takeInput;
        if (!input_.empty() && !outputFull) {
            next = input_.front().at;
            timed = true;
        }
        if (!output_.empty() && !writeBlocked_) {
            next = timed ? std::min(next, output_.front().at) : output_.front().at;
            timed = true;
        }
        if (lingering) {
            next = timed ? std::min(next, now + kHangUpCheck) : now + kHangUpCheck;
            timed = true;
        }
        timespec ts{};
        if (timed) {
            const auto wait = faults_.byteFrames ? std::max<Clock::duration>(next - now, {})
                                                 : std::max<Clock::duration>(next - now, kMinWait);
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
            ts.tv_sec = static_cast<time_t>(ns / 1000000000);
            ts.tv_nsec = static_cast<long>(ns % 1000000000);
        }
        pollfd pfd{master_,
                   static_cast<short>((takeInput ? POLLIN : 0) | (writeBlocked_ ? POLLOUT : 0)), 0};
        const int rc = ppoll(&pfd, 1, timed ? &ts : nullptr, &waitMask);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            error_ = std::string("poll: ") + std::strerror(errno);
            return LoopEnd::kFailed;
        }
        now = Clock::now();
        if (pfd.revents & POLLOUT)
            writeBlocked_ = false;
        if (pfd.revents & POLLIN)
            ReadInput(now);
        if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL) && !(pfd.revents & POLLIN)) {
            error_ = "the terminal hung up";
            return LoopEnd::kFailed;
        }
    }
    // Bytes already taken from the terminal but not yet "arrived" were still received.
    for (const Timed& t : input_)
        Record(t.byte);
    input_.clear();
    return LoopEnd::kStopped;
}

bool UartLoop::RateMatches(uint32_t& actualBaud) const {
    // The master reads back the terminal side's settings: the rate the program set.
    termios t{};
    if (tcgetattr(master_, &t) != 0)
        return false;
    actualBaud = BaudOf(cfgetospeed(&t));
    return actualBaud == baud_;
}

void UartLoop::ReadInput(Clock::time_point now) {
    uint8_t buf[kInputLimit];
    while (input_.size() < kInputLimit) {
        const ssize_t n = ::read(master_, buf, kInputLimit - input_.size());
        if (n <= 0)
            return;  // EAGAIN: drained; EINTR: the next wake-up reads on
        if (gapOpen_ && output_.empty()) {
            // The program's turnaround: from our answer's last byte to its next command's first.
            std::fprintf(faults_.gaps, "%lld\n",
                         static_cast<long long>(
                             std::chrono::duration_cast<std::chrono::microseconds>(now - lastWrite_)
                                 .count()));
            std::fflush(faults_.gaps);
        }
        gapOpen_ = false;
        uint32_t baud = 0;
        if (!RateMatches(baud)) {
            ignored_ += static_cast<uint64_t>(n);
            if (log_) {
                std::fprintf(log_, "ignored %zd byte(s) at %u baud, %llu in all\n", n, baud,
                             static_cast<unsigned long long>(ignored_));
                std::fflush(log_);
            }
            continue;
        }
        for (ssize_t i = 0; i < n; ++i) {
            lastIn_ = std::max(now, lastIn_) + charTime_;
            input_.push_back({lastIn_, buf[i]});
        }
    }
}

void UartLoop::Record(uint8_t byte) {
    if (transcriptFd_ < 0)
        return;
    while (::write(transcriptFd_, &byte, 1) < 0 && errno == EINTR) {
    }
}

void UartLoop::Deliver(Clock::time_point at, uint8_t byte) {
    Record(byte);
    if (faults_.silent || dying_)
        return;
    const Response r = dialect_.Receive(byte);
    Send(r.echo, at);
    if (!r.command || r.reply.empty())
        return;
    if (log_) {
        std::fprintf(log_, "command \"%s\"\n", Printable(r.line).c_str());
        std::fflush(log_);
    }
    if (faults_.dieAfter == 0) {
        dying_ = true;
        return;
    }
    const Clock::time_point start = at + std::chrono::milliseconds(faults_.latencyMs);
    if (faults_.noise > 0) {
        std::string noise;
        std::uniform_int_distribution<int> dist(1, 255);
        while (noise.size() < static_cast<std::size_t>(faults_.noise)) {
            const int b = dist(noise_);
            if (b != '\r' && b != '\n')
                noise.push_back(static_cast<char>(b));
        }
        Send(noise, start);
    }
    const std::string reply = faults_.garblePercent > 0 ? Garble(r.reply) : r.reply;
    // An answer that ends in a prompt (text after its last line end) splits before that line
    // end.
    const std::size_t split = reply.rfind("\r\n");
    if (faults_.splitMs > 0 && split != std::string::npos && split > 0 &&
        split + 2 < reply.size()) {
        Send(reply.substr(0, split), start);
        Send(reply.substr(split), lastOut_ + std::chrono::milliseconds(faults_.splitMs));
    } else {
        Send(reply, start);
    }
    ++answered_;
    if (faults_.dieAfter > 0 && answered_ >= faults_.dieAfter)
        dying_ = true;
}

// A data answer (a monitor read or a shell dump; acknowledgements are short) with one of its
// hex digits turned into another character, outside the 701 line and the final reply.
std::string UartLoop::Garble(const std::string& reply) {
    constexpr std::size_t kHead = 6;  // "\n701\r\n" of a monitor read
    constexpr std::size_t kTail = 8;  // "\r\n@701\r\n" of a shell dump
    if (reply.size() < 64 ||
        std::uniform_int_distribution<int>(0, 99)(noise_) >= faults_.garblePercent) {
        return reply;
    }
    std::vector<std::size_t> digits;
    for (std::size_t i = kHead; i + kTail < reply.size(); ++i) {
        if (HexDigitValue(reply[i]) >= 0)
            digits.push_back(i);
    }
    if (digits.empty())
        return reply;
    static constexpr char kNotHex[] = "ghkmnpqrtuvwxyzGHKMNPQRTUVWXYZ#%&*+-=?_|~";
    std::string out = reply;
    out[digits[std::uniform_int_distribution<std::size_t>(0, digits.size() - 1)(noise_)]] =
        kNotHex[std::uniform_int_distribution<std::size_t>(0, sizeof kNotHex - 2)(noise_)];
    return out;
}

void UartLoop::Send(const std::string& bytes, Clock::time_point earliest) {
    for (char c : bytes) {
        lastOut_ = std::max(earliest, lastOut_) + charTime_;
        output_.push_back({lastOut_, static_cast<uint8_t>(c)});
    }
}

bool UartLoop::WriteDue(Clock::time_point now) {
    while (!writeBlocked_ && !output_.empty() && output_.front().at <= now) {
        uint8_t buf[1024];
        std::size_t n = 0;
        const std::size_t most = faults_.byteFrames ? 1 : sizeof buf;
        for (auto it = output_.begin(); it != output_.end() && it->at <= now && n < most; ++it) {
            buf[n++] = it->byte;
        }
        const ssize_t w = ::write(master_, buf, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                writeBlocked_ = true;  // the program is not reading; wait until there is room
                return true;
            }
            error_ = std::string("write: ") + std::strerror(errno);
            return false;
        }
        output_.erase(output_.begin(), output_.begin() + w);
        if (output_.empty() && faults_.gaps) {
            lastWrite_ = Clock::now();
            gapOpen_ = true;
        }
    }
    return true;
}

}  // namespace sim
