#pragma once
// A kernel-style event between threads: auto-reset (a wait takes the signal) or manual-reset
// (signalled until reset). It is an eventfd that is readable while the event is signalled, so
// a thread can poll() it together with a device.

#include <memory>

class Event {
public:
    // nullptr when the system has no descriptor left.
    static std::unique_ptr<Event> Create(bool manualReset, bool initiallySignalled);

    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();

    // Waits until signalled (timeoutMs < 0: without limit). An auto-reset event is reset by the
    // wait that returns true. Returns false on timeout.
    bool Wait(int timeoutMs);

    // After poll() found fd() readable: takes the signal (auto-reset) or checks it (manual).
    // Returns false when another waiter took it first.
    bool TryTake();

    bool IsSignalled() const;
    bool manualReset() const { return manualReset_; }
    int fd() const { return fd_; }

private:
    Event(bool manualReset, int fd);

    bool manualReset_;
    int fd_;
};
