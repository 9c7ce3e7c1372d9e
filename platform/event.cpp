/*
 * Signals threads through an eventfd counter: non-zero is signalled, zero is not. Set adds one and
 * a read takes the whole count, so several Sets before a wait release only one auto-reset waiter.
 * Wait polls first and then lets TryTake settle whether this thread got the signal.
 */
#include "platform/event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace {
// Clamped at zero because poll() takes a negative timeout as no limit.
int RemainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}
}  // namespace

Event::Event(bool manualReset, int fd) : manualReset_(manualReset), fd_(fd) {}

Event::~Event() {
    close(fd_);
}

std::unique_ptr<Event> Event::Create(bool manualReset, bool initiallySignalled) {
    // Non-blocking, so that a read of a zero counter in Reset or TryTake fails with EAGAIN instead
    // of hanging.
    const int fd = eventfd(initiallySignalled ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<Event>(new Event(manualReset, fd));
}

void Event::Set() {
    const uint64_t one = 1;
    // EAGAIN only when the counter is near overflow, i.e. signalled anyway.
    while (write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void Event::Reset() {
    uint64_t value = 0;
    while (read(fd_, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

bool Event::IsSignalled() const {
    pollfd p{fd_, POLLIN, 0};
    while (poll(&p, 1, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return (p.revents & POLLIN) != 0;
}

bool Event::TryTake() {
    // Reading would clear the signal for the other waiters, so a manual-reset event is only looked
    // at.
    if (manualReset_)
        return IsSignalled();
    uint64_t value = 0;
    for (;;) {
        if (read(fd_, &value, sizeof value) == static_cast<ssize_t>(sizeof value))
            return true;
        if (errno != EINTR)
            return false;  // EAGAIN: another waiter took it
    }
}

bool Event::Wait(int timeoutMs) {
    // A fixed end time keeps interrupted polls and lost races from stretching the wait; a negative
    // timeout never consults it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        const int r = poll(&p, 1, timeoutMs < 0 ? -1 : RemainingMs(deadline));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (r == 0)
            return false;
        if (TryTake())
            return true;
        if (timeoutMs >= 0 && RemainingMs(deadline) == 0)
            return false;
    }
}
