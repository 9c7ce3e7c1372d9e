/*
 * Turns inotify events on a few folders into one yes or no: the constructor places the watches
 * once, and TakeEvents() empties the queue without telling which entry changed.
 */
#include "platform/port_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool IsFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

constexpr uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                              IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

PortWatch::PortWatch(const SerialPortRoots& roots) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        return;
    for (const std::string& folder :
         {roots.dev, roots.dev + "/serial/by-id", roots.dev + "/serial/by-path", roots.dosDevices}) {
        if (IsFolder(folder) && ::inotify_add_watch(fd_, folder.c_str(), kChanges) >= 0)
            folders_.push_back(folder);
    }
    // With no watch the descriptor would never turn readable, so it is given up and -1 makes
    // TakeEvents() return at once.
    if (folders_.empty()) {
        ::close(fd_);
        fd_ = -1;
    }
}

PortWatch::~PortWatch() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool PortWatch::TakeEvents() {
    if (fd_ < 0)
        return false;
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;  // EAGAIN: drained
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // On overflow the kernel has dropped events, so a change must be assumed.
            if ((event->mask & (kChanges | IN_Q_OVERFLOW)) != 0)
                changed = true;
            // The name's padded length varies: ttyUSB0 takes 16 bytes after the 16-byte header, so
            // the next event starts 32 further on.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return changed;
}
