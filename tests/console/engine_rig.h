#pragma once
// The console engine wired as the main window will wire it, on Qt Core's event loop, headless:
// QtEngineHost, the real port (CCommLib over CommPort and CommSettings) and the start-up image
// decoded into the form. Used by the pty tests and by bench/engine-bench.
//
// Needs a QCoreApplication on the calling thread.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <memory>

#include "config/factory.h"
#include "config/image_codec.h"
#include "console/engine.h"
#include "console/port_ops.h"
#include "support/qt_engine_host.h"
#include "serial/comm.h"

class EngineRig {
public:
    // `wrap`, when given, returns the port operations the engine is to use around the rig's
    // own (commOps), e.g. to count the bytes; the caller keeps them alive.
    using Wrap = std::function<PortOps*(CommPortOps& real)>;
    explicit EngineRig(const Wrap& wrap = nullptr) {
        FillStartupImage(image);
        DecodeImage(image, false, host.Form(), host.Device());
        PortOps* ops = wrap ? wrap(commOps) : &commOps;
        engine = std::make_unique<ConsoleEngine>(host, *ops, image);
        host.Attach(engine.get());
    }
    ~EngineRig() {
        lib.Close(port);  // joins the watcher before the host goes
        host.Attach(nullptr);
    }
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;

    // Runs the event loop until `done` holds (false after `timeoutMs`). A coarse guard timer
    // wakes the loop to look at the condition; nothing sleeps.
    bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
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

    // Opens COMn as the Open command does and waits until the watcher runs.
    bool Open(int comNumber, int timeoutMs = 5000) {
        settings.portNumber = static_cast<uint16_t>(comNumber);
        settings.baudCode = 12;
        lib.Open(&host, settings, port);
        return RunUntil([this] { return port.threadRunning.load() == 1 || !port.isOpen; },
                        timeoutMs) &&
               port.threadRunning.load() == 1;
    }

    // The Close button: the deferred close.
    bool Close(int timeoutMs = 5000) {
        host.PostMessage(WM_PORT_NOTIFY, PORT_NOTIFY_CLOSE);
        return RunUntil([this] { return !port.isOpen; }, timeoutMs);
    }

    // Starts an operation and runs the loop until its progress window closes; no guard timer,
    // so the loop sleeps whenever the engine does.
    bool RunOperation(const std::function<void()>& start, int timeoutMs) {
        QEventLoop loop;
        bool closed = false;
        host.onProgressClosed = [&] {
            closed = true;
            loop.quit();
        };
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        start();
        if (!closed && host.progress().open) {
            deadline.start(timeoutMs);
            loop.exec();
        }
        host.onProgressClosed = nullptr;
        return closed;
    }

    bool Read(int timeoutMs = 15000) {
        return RunOperation([this] { engine->OnReadCommand(); }, timeoutMs);
    }
    bool Write(int timeoutMs = 15000) {
        return RunOperation([this] { engine->OnWriteCommand(); }, timeoutMs);
    }
    bool FactoryReset(int timeoutMs = 15000) {
        return RunOperation([this] { engine->OnFactoryResetCommand(); }, timeoutMs);
    }

    QtEngineHost host;
    CCommLib lib;
    CommSettings settings;
    CommPort port;
    CommPortOps commOps{lib, settings, port};
    EnvImage image;
    std::unique_ptr<ConsoleEngine> engine;
};
