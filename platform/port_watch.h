#pragma once
// Notices serial lines and COM links that come and go: inotify on the folder of device nodes
// (a USB adapter's ttyUSB/ttyACM node appears and goes there), its serial/by-id and by-path
// folders when they exist, and the user's comN link folder. The owner polls fd() for input
// and calls TakeEvents(); what changed is found by listing the ports again.

#include <string>
#include <vector>

#include "platform/serial_ports.h"

class PortWatch {
public:
    // Watches the folders of `roots` that exist now. Without inotify, fd() is -1.
    explicit PortWatch(const SerialPortRoots& roots);
    ~PortWatch();
    PortWatch(const PortWatch&) = delete;
    PortWatch& operator=(const PortWatch&) = delete;

    // Readable when something changed; non-blocking, close-on-exec. -1 when nothing is watched.
    int fd() const { return fd_; }
    // Reads every pending event; true when one may change the port list (an entry made,
    // removed or renamed in a watched folder). Never blocks.
    bool TakeEvents();
    // The folders watched, for tests and messages.
    const std::vector<std::string>& Folders() const { return folders_; }

private:
    int fd_ = -1;
    std::vector<std::string> folders_;
};
