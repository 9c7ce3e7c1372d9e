#pragma once
// Kernel-style events known by name within the process: auto-reset (a wait takes the signal)
// or manual-reset (signalled until reset). Each event is an eventfd that is readable while
// the event is signalled, so a thread can poll() it together with a device.

#include <memory>
#include <string>

class NamedEvent {
public:
    // Creates the event, or returns the existing one of that name unchanged (its kind and state
    // stay as they are). Returns nullptr when the system has no descriptor left.
    static std::shared_ptr<NamedEvent> Create(const std::string& name, bool manualReset,
                                              bool initiallySignalled);
    // The existing event of that name, or nullptr.
    static std::shared_ptr<NamedEvent> Open(const std::string& name);

    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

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
    const std::string& name() const { return name_; }
    int fd() const { return fd_; }

private:
    NamedEvent(std::string name, bool manualReset, int fd);

    std::string name_;
    bool manualReset_;
    int fd_;
};
