#include "serial/line_poller.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/line_transport.h"
#include "serial/comm.h"

namespace {

// Longest the poller holds input back for a command still crossing (a slow line and a long
// command); past it, the input is handed over as it comes.
constexpr int64_t kMaxHoldNs = 250'000'000;

// Keys of the poller's own descriptors in the set; lines get keys from kFirstLine on.
constexpr uint64_t kWakeKey = 1;
constexpr uint64_t kTimerKey = 2;
constexpr uint64_t kFirstLine = 3;

int64_t SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Post(CommPort& port, uint32_t message, intptr_t lParam) {
    if (port.owner)
        port.owner->PostMessage(message, lParam);
}

class Poller {
public:
    ~Poller() {
        Stop();
        for (int fd : {wakeFd_, timerFd_, epollFd_}) {
            if (fd >= 0)
                close(fd);
        }
    }

    // The set, the wake-up and the hold timer, and the thread. False when any is missing.
    bool Start() {
        epollFd_ = epoll_create1(EPOLL_CLOEXEC);
        wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        // steady_clock is CLOCK_MONOTONIC: the hold deadlines are set on it directly.
        timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (epollFd_ < 0 || wakeFd_ < 0 || timerFd_ < 0)
            return false;
        for (const auto& [fd, key] :
             {std::pair{wakeFd_, kWakeKey}, std::pair{timerFd_, kTimerKey}}) {
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.u64 = key;
            if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev) != 0)
                return false;
        }
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    bool Add(CommPort& port, LineTransport& line, LineWatch& watch) {
        std::lock_guard lock(mutex_);
        const uint64_t id = nextId_++;
        Entry& e = entries_[id];
        e.port = &port;
        e.line = &line;
        e.watch = &watch;
        e.fd = line.PollFd();
        watch.epollFd = epollFd_;
        watch.lineFd = e.fd;
        watch.lineEvents = static_cast<uint16_t>(line.PollEvents());
        watch.id = id;
        epoll_event ev{};
        ev.events = watch.lineEvents | EPOLLONESHOT;
        ev.data.u64 = id;
        if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, e.fd, &ev) != 0) {
            entries_.erase(id);
            Forget(watch);
            return false;
        }
        return true;
    }

    // True when it was the last line.
    bool Remove(LineWatch& watch) {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(watch.id);
        if (it != entries_.end()) {
            if (!it->second.dead)
                epoll_ctl(epollFd_, EPOLL_CTL_DEL, it->second.fd, nullptr);
            if (it->second.heldSinceNs >= 0)
                --timed_;
            entries_.erase(it);
        }
        Forget(watch);
        return entries_.empty();
    }

private:
    struct Entry {
        CommPort* port = nullptr;
        LineTransport* line = nullptr;
        const LineWatch* watch = nullptr;
        int fd = -1;
        bool hangupSeen = false;
        bool dead = false;         // hung up and told: out of the set
        int64_t heldSinceNs = -1;  // input held back since then; -1 when none is
    };

    static void Forget(LineWatch& watch) {
        watch.epollFd = -1;
        watch.lineFd = -1;
        watch.lineEvents = 0;
        watch.id = 0;
    }

    void Stop() {
        if (!thread_.joinable())
            return;
        const uint64_t one = 1;
        while (write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread_.join();
    }

    void Run() {
        epoll_event events[64];
        for (;;) {
            const int n = epoll_wait(epollFd_, events, static_cast<int>(std::size(events)), -1);
            if (n < 0 && errno == EINTR)
                continue;
            std::lock_guard lock(mutex_);
            if (n < 0) {
                // The lines cannot be watched: every port is told to close.
                for (auto& [id, e] : entries_) {
                    if (!e.dead && e.port->threadRunning.load() != 0)
                        Post(*e.port, WM_PORT_NOTIFY, PORT_NOTIFY_CLOSE);
                    e.dead = true;
                }
                return;
            }
            const int64_t now = SteadyNowNs();
            for (int i = 0; i < n; ++i) {
                const uint64_t key = events[i].data.u64;
                if (key == kWakeKey)
                    return;
                if (key == kTimerKey) {
                    uint64_t expirations = 0;
                    [[maybe_unused]] const ssize_t r =
                        read(timerFd_, &expirations, sizeof expirations);
                    continue;
                }
                const auto it = entries_.find(key);
                if (it != entries_.end() && !it->second.dead)
                    OnLine(it->second, events[i].events, now);
            }
            if (timed_ > 0)
                ReleaseHeld(now);
        }
    }

    void Arm(const Entry& e) {
        epoll_event ev{};
        ev.events = e.watch->lineEvents | EPOLLONESHOT;
        ev.data.u64 = e.watch->id;
        epoll_ctl(epollFd_, EPOLL_CTL_MOD, e.fd, &ev);
    }

    void Notify(Entry& e) {
        // A drain under way arms the line when it ends.
        if (e.port->readPending.load() == 0)
            Post(*e.port, WM_PORT_NOTIFY, PORT_NOTIFY_RX);
    }

    void OnLine(Entry& e, uint32_t events, int64_t now) {
        if (e.port->threadRunning.load() == 0)
            return;
        // epoll reports the poll(2) bits of the same names at the same values.
        if (e.line->HangupEvents(static_cast<short>(events & 0xffffu))) {
            // The line is gone (adapter pulled out, far end of a pseudo-terminal closed, the
            // server closed the connection). Input that came before the hang-up is handed over
            // once if the line still holds it; then the port is told to close, and the line
            // leaves the set instead of being polled dead forever.
            if (e.hangupSeen || e.line->InputWaiting() <= 0) {
                Post(*e.port, WM_PORT_NOTIFY, PORT_NOTIFY_CLOSE);
                epoll_ctl(epollFd_, EPOLL_CTL_DEL, e.fd, nullptr);
                e.dead = true;
                return;
            }
            e.hangupSeen = true;
            Notify(e);
            return;
        }
        if (!(events & EPOLLIN)) {
            Arm(e);
            return;
        }
        if (e.watch->HoldUntilNs() > now) {
            e.heldSinceNs = now;
            ++timed_;
            return;
        }
        Notify(e);
    }

    // Hands over what was held for commands that have crossed since (a later one sent meanwhile
    // holds on), or held as long as it may be; the timer is set for the next one due.
    void ReleaseHeld(int64_t now) {
        int64_t next = INT64_MAX;
        for (auto& [id, e] : entries_) {
            if (e.heldSinceNs < 0)
                continue;
            const int64_t due = std::min(e.watch->HoldUntilNs(), e.heldSinceNs + kMaxHoldNs);
            if (due > now) {
                next = std::min(next, due);
                continue;
            }
            e.heldSinceNs = -1;
            --timed_;
            if (e.port->threadRunning.load() != 0)
                Notify(e);
        }
        itimerspec timer{};
        if (next != INT64_MAX) {
            timer.it_value.tv_sec = static_cast<time_t>(next / 1'000'000'000);
            timer.it_value.tv_nsec = static_cast<long>(next % 1'000'000'000);
        }
        timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &timer, nullptr);
    }

    int epollFd_ = -1;
    int wakeFd_ = -1;
    int timerFd_ = -1;
    std::thread thread_;
    std::mutex mutex_;  // the entries, and the poller's work on them
    std::map<uint64_t, Entry> entries_;
    uint64_t nextId_ = kFirstLine;
    int timed_ = 0;  // entries holding input back
};

// The poller, while any line is watched. Lines are added and removed on the ports' threads.
std::mutex g_pollerMutex;
std::unique_ptr<Poller> g_poller;

}  // namespace

namespace LinePoller {

bool Add(CommPort& port, LineTransport& line, LineWatch& watch) {
    std::lock_guard lock(g_pollerMutex);
    if (!g_poller) {
        auto poller = std::make_unique<Poller>();
        if (!poller->Start())
            return false;
        g_poller = std::move(poller);
    }
    if (g_poller->Add(port, line, watch))
        return true;
    if (g_poller->Remove(watch))
        g_poller.reset();
    return false;
}

void Remove(LineWatch& watch) {
    std::lock_guard lock(g_pollerMutex);
    if (!g_poller || watch.id == 0)
        return;
    if (g_poller->Remove(watch))
        g_poller.reset();  // joins the thread
}

void Arm(const LineWatch& watch) {
    if (watch.epollFd < 0 || watch.id == 0)
        return;
    epoll_event ev{};
    ev.events = watch.lineEvents | EPOLLONESHOT;
    ev.data.u64 = watch.id;
    epoll_ctl(watch.epollFd, EPOLL_CTL_MOD, watch.lineFd, &ev);
}

}  // namespace LinePoller
