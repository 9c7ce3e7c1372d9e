#pragma once
// One thread and one epoll set watch the lines of every open port: when a line has input (or
// hangs up) the port's window is told once, and the line stays quiet until the window has
// taken everything and arms it again. Thirty ports cost one thread, and a wake-up that finds
// several lines ready tells each window in one pass.
//
// Input that arrives while the port's last command is still crossing the line is held back
// until the command has crossed (a device cannot answer before it has the command's last
// byte), so an echo reaches the window in one notice. Where the answer's length is known, until
// the answer can be whole, so that one arriving byte by byte (a UART without a FIFO) is one
// notice too, and no later than its last byte can arrive.

#include <algorithm>
#include <atomic>
#include <cstdint>

struct CommPort;
class LineTransport;

// What a port and the poller share. The window thread fills it through LinePoller::Add and
// writes `crossingUntilNs` as commands go out; the poller only reads it.
struct LineWatch {
    int epollFd = -1;  // the poller's set, while the line is in it
    int lineFd = -1;
    uint32_t lineEvents = 0;  // what the line is watched for (a network line: its hang-up too)
    uint64_t id = 0;          // the line's key in the set; 0 when not watched
    // Steady-clock nanoseconds until which the last command is still crossing the line: what
    // arrives earlier is its echo (or the tail of an earlier answer), and is handed over in one
    // go at that time.
    std::atomic<int64_t> crossingUntilNs{0};
    // Steady-clock nanoseconds before which the answer to the last command cannot be whole
    // (the echo of its last character and the rest of the answer must cross back too), where
    // the answer has one known length; 0 when it has not. Input is held back until then too.
    std::atomic<int64_t> answerUntilNs{0};

    int64_t HoldUntilNs() const { return std::max(crossingUntilNs.load(), answerUntilNs.load()); }
};

namespace LinePoller {

// Watches `line` for `port` (the poller's thread starts with the first line). False, with
// nothing watched, when the system has no descriptor or thread left for it.
bool Add(CommPort& port, LineTransport& line, LineWatch& watch);

// Stops watching: once it returns the poller never touches the port or the line again. The
// thread ends with the last line.
void Remove(LineWatch& watch);

// Arms the line for its next report. The window thread calls it once it has taken all there
// was; input already waiting reports at once, so nothing that arrived meanwhile is missed.
void Arm(const LineWatch& watch);

}  // namespace LinePoller
