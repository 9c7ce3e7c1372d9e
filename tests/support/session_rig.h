#pragma once
// A device session on Qt Core's event loop, headless, as the main window runs one: the session
// (real port, start-up image decoded into the form) on the recording QtSessionHost, with the
// waits a test or a bench needs. Used by the pty tests and by bench/engine-bench.
//
// Needs a QCoreApplication on the calling thread.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

#include "console/device_session.h"
#include "support/qt_session_host.h"

// Runs the event loop until `done` holds (false after `timeoutMs`). A coarse guard timer wakes
// the loop to look at the condition; nothing sleeps.
inline bool RunEventLoopUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    QTimer guard;
    guard.start(10);
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

class SessionRig {
public:
    // `wrap`, when given, returns the port operations the session is to use around its own,
    // e.g. to count the bytes; the caller keeps them alive longer than the rig.
    explicit SessionRig(const DeviceSession::PortOpsWrap& wrap = nullptr)
        : session(host, host, &host, wrap) {
        host.Attach(&session);
    }
    ~SessionRig() {
        session.Shutdown();  // joins the watcher before the host goes
        host.Attach(nullptr);
    }
    SessionRig(const SessionRig&) = delete;
    SessionRig& operator=(const SessionRig&) = delete;

    // Runs the event loop until `done` holds (false after `timeoutMs`).
    bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
        return RunEventLoopUntil(done, timeoutMs);
    }

    // Opens COMn as the Open command does and waits until the watcher runs.
    bool Open(int comNumber, int timeoutMs = 5000) {
        session.OpenPort(comNumber);
        return RunUntil([this] { return session.PortInService() || !session.Port().isOpen; },
                        timeoutMs) &&
               session.PortInService();
    }

    // The Close button: the deferred close.
    bool Close(int timeoutMs = 5000) {
        session.ClosePort();
        return RunUntil([this] { return !session.Port().isOpen; }, timeoutMs);
    }

    // Starts an operation and runs the loop until it ends; no guard timer, so the loop sleeps
    // whenever the session does. False when it did not start or did not end in time.
    bool RunOperation(bool (DeviceSession::*command)(), int timeoutMs) {
        QEventLoop loop;
        bool ended = false;
        host.onOperationEnded = [&](bool) {
            ended = true;
            loop.quit();
        };
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        const bool started = (session.*command)();
        if (started && !ended) {
            deadline.start(timeoutMs);
            loop.exec();
        }
        host.onOperationEnded = nullptr;
        return started && ended;
    }

    bool Read(int timeoutMs = 15000) { return RunOperation(&DeviceSession::Read, timeoutMs); }
    bool Write(int timeoutMs = 15000) { return RunOperation(&DeviceSession::Write, timeoutMs); }
    bool FactoryReset(int timeoutMs = 15000) {
        return RunOperation(&DeviceSession::InitializeEnv, timeoutMs);
    }

    QtSessionHost host;
    DeviceSession session;
};
