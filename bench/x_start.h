#pragma once
// Start-up on X as a user sees it: from the exec of a program to its first top-level window
// mapped on the display (the X server's MapNotify), on the display given or on an Xvfb of its own.

#include <string>
#include <vector>

#include <xcb/xcb.h>

class XStartTimer {
public:
    // Connects to $DISPLAY, or starts Xvfb on a free display number when none is set.
    XStartTimer();
    ~XStartTimer();
    XStartTimer(const XStartTimer&) = delete;
    XStartTimer& operator=(const XStartTimer&) = delete;

    bool ok() const { return connection_ != nullptr; }
    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }

    // Starts `argv` (argv[0] the program's path) with DISPLAY set, times it to its first
    // window mapped, then ends it. Negative when it did not map a window within 10 s.
    double TimeToMappedMs(const std::vector<std::string>& argv);

private:
    bool Connect();

    std::string display_;
    std::string error_;
    int xvfb_ = -1;  // the pid of our own Xvfb, -1 when the display was given
    xcb_connection_t* connection_ = nullptr;
};
