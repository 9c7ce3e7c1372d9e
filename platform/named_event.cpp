/*
 * Lets separate parts of the process share an event by agreeing on a name. A mutex-guarded
 * registry maps names to weak references, so the callers' shared pointers alone keep an event
 * alive, and its destructor removes the entry. The signalling itself runs on an eventfd counter
 * and does not touch the registry.
 */
#include "platform/named_event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace {
// The mutex guards the map only. Whoever holds it must not drop the last reference to an event,
// because the destructor locks the same non-recursive mutex.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<NamedEvent>> events;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // never destroyed: events may outlive main()
    return *registry;
}

// Never negative, since poll() would then wait without limit.
int RemainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}
}  // namespace

NamedEvent::NamedEvent(std::string name, bool manualReset, int fd)
    : name_(std::move(name)), manualReset_(manualReset), fd_(fd) {}

NamedEvent::~NamedEvent() {
    {
        // The inner scope releases the registry before the descriptor is closed.
        Registry& reg = TheRegistry();
        std::lock_guard lock(reg.mutex);
        // The entry may already name a newer event of the same name.
        if (auto it = reg.events.find(name_); it != reg.events.end() && it->second.expired()) {
            // Expired means the entry holds no living event. If Create has already put a successor
            // under this name, the entry is live and must stay, or Open would no longer find it.
            reg.events.erase(it);
        }
    }
    close(fd_);
}

// For a name still in use the existing event comes back as it is: `manualReset` and
// `initiallySignalled` count only when a new one is made. Lookup and insertion share one lock, so
// two threads creating the same name get the same event.
std::shared_ptr<NamedEvent> NamedEvent::Create(const std::string& name, bool manualReset,
                                               bool initiallySignalled) {
    Registry& reg = TheRegistry();
    std::lock_guard lock(reg.mutex);
    if (auto it = reg.events.find(name); it != reg.events.end()) {
        if (auto existing = it->second.lock())
            return existing;
    }
    const int fd = eventfd(initiallySignalled ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::shared_ptr<NamedEvent> event(new NamedEvent(name, manualReset, fd));
    // Assignment also overwrites an expired entry whose event has not yet reached the lock in its
    // destructor.
    reg.events[name] = event;
    return event;
}

// Gives null for an unknown name and also for an entry whose last owner has just gone.
std::shared_ptr<NamedEvent> NamedEvent::Open(const std::string& name) {
    Registry& reg = TheRegistry();
    std::lock_guard lock(reg.mutex);
    if (auto it = reg.events.find(name); it != reg.events.end())
        return it->second.lock();
    return nullptr;
}

void NamedEvent::Set() {
    const uint64_t one = 1;
    // EAGAIN only when the counter is near overflow, i.e. signalled anyway.
    while (write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void NamedEvent::Reset() {
    uint64_t value = 0;
    // One read zeroes the counter however many Sets came before; on an unsignalled event it fails
    // with EAGAIN, which ends the loop.
    while (read(fd_, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

bool NamedEvent::IsSignalled() const {
    pollfd p{fd_, POLLIN, 0};
    while (poll(&p, 1, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return (p.revents & POLLIN) != 0;
}

bool NamedEvent::TryTake() {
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

bool NamedEvent::Wait(int timeoutMs) {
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
        // Another thread may read the counter between poll() and here; the loop then waits again
        // for whatever time is left.
        if (TryTake())
            return true;
        if (timeoutMs >= 0 && RemainingMs(deadline) == 0)
            return false;
    }
}
