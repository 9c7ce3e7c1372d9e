#pragma once
// Runs a console on the master side of a pseudo-terminal as a UART would: a pty hands bytes
// over at once, so this loop paces both directions itself at the console's rate, 10 bits a
// character (start, 8 data, stop). A received byte "arrives" when the wire would have delivered
// it, and only then is it echoed and handled; every byte sent leaves no earlier than the end of
// its own frame. Bytes received while the line is set to another rate are garbage to a UART
// and are dropped unseen.

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <random>
#include <string>

#include "sim/dialect.h"

namespace sim {

struct FaultOptions {
    bool silent = false;    // answer nothing, echo nothing
    int dieAfter = -1;      // hang up once this many answers have left (0: at the first command)
    int noise = 0;          // random bytes before every answer
    int garblePercent = 0;  // data answers with one hex digit replaced
    uint32_t seed = 1;
    int latencyMs = 0;  // extra wait before every answer
    int splitMs = 0;    // the last line end and what follows it go out this much later
    bool byteFrames = false;  // one write per byte, at the end of its own frame
    std::FILE* gaps = nullptr;  // turnaround of the far end, µs a line
    uint32_t baud = 0;          // the line's rate; 0: the dialect's own
};

enum class LoopEnd { kStopped, kHungUp, kFailed };

class UartLoop {
public:
    using Clock = std::chrono::steady_clock;

    // `transcriptFd` (or -1) receives every byte taken at the right rate, as it arrives;
    // `log` (or null) a line per command and per batch of ignored bytes.
    // `pendingForProgram` tells how many sent bytes the program has not read yet: a pty
    // hang-up throws those away, where a real line would have delivered them.
    UartLoop(int masterFd, Dialect& dialect, FaultOptions faults, int transcriptFd, std::FILE* log,
             std::function<int()> pendingForProgram = {});

    // Runs until `stop` is set (checked after every wake-up; `waitMask` is the signal mask in
    // force while waiting, so a blocked signal can end the wait), the console hangs up, or the
    // terminal fails.
    LoopEnd Run(const volatile sig_atomic_t& stop, const sigset_t& waitMask);

    const std::string& error() const { return error_; }
    static Clock::duration CharTime(uint32_t baud);
    // How often input was held back because the bytes waiting to arrive or to leave had
    // reached their bound (the terminal's buffer then holds the program's writes).
    uint64_t heldBack() const { return heldBack_; }

private:
    struct Timed {
        Clock::time_point at;
        uint8_t byte;
    };

    void ReadInput(Clock::time_point now);
    void Deliver(Clock::time_point at, uint8_t byte);
    std::string Garble(const std::string& reply);
    void Send(const std::string& bytes, Clock::time_point earliest);
    bool WriteDue(Clock::time_point now);
    void Record(uint8_t byte);
    bool RateMatches(uint32_t& actualBaud) const;

    int master_;
    std::function<int()> pendingForProgram_;
    Dialect& dialect_;
    FaultOptions faults_;
    int transcriptFd_;
    std::FILE* log_;
    uint32_t baud_;  // the rate the program must set for its bytes to arrive
    Clock::duration charTime_;
    std::deque<Timed> input_;
    std::deque<Timed> output_;
    Clock::time_point lastIn_{};
    Clock::time_point lastOut_{};
    bool writeBlocked_ = false;
    // When the last byte of the output went to the terminal, and whether a command's first
    // byte has been timed against it yet.
    Clock::time_point lastWrite_{};
    bool gapOpen_ = false;
    bool dying_ = false;
    Clock::time_point hangUpStart_{};  // when the last answer had left
    int answered_ = 0;
    uint64_t ignored_ = 0;
    uint64_t heldBack_ = 0;
    bool holding_ = false;
    std::mt19937 noise_;
    std::string error_;
};

}  // namespace sim
