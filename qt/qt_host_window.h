#pragma once
// A window without widgets on Qt Core's event loop: posted messages and timers by ID go
// through the one event host (qt/qt_event_host.h) and come back to the class that
// derives from this one, on the thread that made it. Front ends that run a device session
// headless (the command line's device lines, the tests' and benches' session host) share this
// plumbing; what they do with a message box is their own.

#include "platform/host_window.h"
#include "qt/qt_event_host.h"

class QtHostWindow : public HostWindow, private QtEventHost::Sink {
public:
    QtHostWindow();
    ~QtHostWindow() override;
    QtHostWindow(const QtHostWindow&) = delete;
    QtHostWindow& operator=(const QtHostWindow&) = delete;

    // HostWindow
    void PostMessage(uint32_t message, intptr_t lParam) final;
    void SetTimer(int id, int ms) final;
    void KillTimer(int id) final;

    bool IsTimerActive(int id) const;

protected:
    // What was posted, and the timers' ticks, on the loop.
    void OnPostedMessage(uint32_t message, intptr_t lParam) override = 0;
    void OnTimer(int id) override = 0;

private:
    QtEventHost events_;
};
