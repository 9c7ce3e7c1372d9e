/*
 * Times how long a program takes from its launch to its first top-level window on an X display.
 * The constructor settles the display first, either the one in DISPLAY or an Xvfb it spawns and
 * polls until a connection succeeds. That one connection then listens for windows mapped under the
 * root window, and each timing spawns a program, waits on the connection for a map event and ends
 * the program. Programs are timed one after another, because the event is not matched to the
 * process that caused it.
 */
#include "x_start.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

// The child gets a copy of this environment with DISPLAY and QT_QPA_PLATFORM replaced, since the
// caller may run offscreen while the child has to map a real X window. The program must be given
// by path, because posix_spawn does not search PATH. Returns -1 when the spawn fails.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            env.emplace_back(*e);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("QT_QPA_PLATFORM=xcb");
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // These pointers reach into the strings of env, so env must not grow or change from here until
    // the spawn.
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", 01, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 01, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

void End(pid_t pid) {
    // A pid of -1 passed to kill would signal every process this user may signal, so a failed
    // spawn has to stop here.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}
}  // namespace

XStartTimer::XStartTimer() {
    if (const char* d = std::getenv("DISPLAY"); d != nullptr && *d != '\0') {
        display_ = d;
        Connect();
        return;
    }
    // Tries display numbers 90 to 139, passing over those with a lock file, until one connects.
    for (int n = 90; n < 140 && connection_ == nullptr; ++n) {
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (access(lock.c_str(), F_OK) == 0)
            continue;
        display_ = ":" + std::to_string(n);
        xvfb_ = Spawn({"/usr/bin/Xvfb", display_, "-screen", "0", "1280x1024x24", "-nolisten",
                       "tcp"},
                      display_);
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (xvfb_ > 0 && Clock::now() < deadline && !Connect()) {
            if (waitpid(xvfb_, nullptr, WNOHANG) == xvfb_) {
                xvfb_ = -1;  // that number was taken after all: the next one
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (connection_ == nullptr && xvfb_ > 0) {
            End(xvfb_);
            xvfb_ = -1;
        }
    }
    if (connection_ == nullptr && error_.empty())
        error_ = "no X display and no Xvfb could be started";
}

XStartTimer::~XStartTimer() {
    if (connection_ != nullptr)
        xcb_disconnect(connection_);
    End(xvfb_);
}

bool XStartTimer::Connect() {
    xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
    // xcb_connect returns an object even on failure, and that object too must be released with
    // xcb_disconnect.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        error_ = "cannot connect to the X display " + display_;
        return false;
    }
    error_.clear();
    connection_ = c;
    // Every top-level window mapped anywhere on the screen is reported to us.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    return true;
}

double XStartTimer::TimeToMappedMs(const std::vector<std::string>& argv) {
    if (connection_ == nullptr)
        return -1;
    // Drops events left from an earlier program, whose map would otherwise end this timing at
    // once.
    while (xcb_generic_event_t* stale = xcb_poll_for_event(connection_))
        std::free(stale);
    const auto start = Clock::now();
    const pid_t pid = Spawn(argv, display_);
    if (pid <= 0)
        return -1;
    double ms = -1;
    const auto deadline = start + std::chrono::seconds(10);
    while (ms < 0 && Clock::now() < deadline) {
        pollfd p{xcb_get_file_descriptor(connection_), POLLIN, 0};
        poll(&p, 1, 50);
        while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) {
            // The mask strips the bit that marks events sent by another client. Override-redirect
            // windows, such as menus and tooltips, do not count.
            const bool mapped = (e->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                                !reinterpret_cast<xcb_map_notify_event_t*>(e)->override_redirect;
            std::free(e);
            if (mapped && ms < 0)
                ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        if (xcb_connection_has_error(connection_))
            break;
    }
    End(pid);
    return ms;
}
