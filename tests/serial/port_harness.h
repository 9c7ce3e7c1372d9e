#pragma once
// The window side of a port for tests: the record, the port object and a recording window,
// with the poll tick and the message handling the console engine does.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "serial/comm.h"
#include "serial/recording_window.h"
#include "support/process_figures.h"

inline constexpr PostedMessage kOpened{WM_PORT_OPENED, 0};
inline constexpr PostedMessage kRxNotice{WM_PORT_NOTIFY, PORT_NOTIFY_RX};
inline constexpr PostedMessage kCloseNotice{WM_PORT_NOTIFY, PORT_NOTIFY_CLOSE};
inline constexpr std::chrono::milliseconds kAwait{5000};  // bound for what must happen
inline constexpr std::chrono::milliseconds kQuiet{150};   // watched for what must not happen

class PortHarness {
protected:
    void OpenInService() {
        lib.Open(&window, settings, port);
        ASSERT_EQ(port.isOpen.load(), 1);
        PostedMessage m{};
        ASSERT_TRUE(window.Take(m, kAwait));
        ASSERT_EQ(m, kOpened);
        lib.StartWatcher(port);
        ASSERT_EQ(port.threadRunning.load(), 1);
    }

    int Put(const std::string& bytes) {
        return lib.PutBytes(port, reinterpret_cast<const uint8_t*>(bytes.data()),
                            static_cast<int>(bytes.size()));
    }

    // One poll tick as the window thread runs it: output, input drain, read from the driver.
    void Tick() {
        lib.WriteOutput(port);
        uint8_t b = 0;
        while (lib.GetByte(port, b))
            received.push_back(static_cast<char>(b));
        lib.ReadInput(port);
    }

    // Handles posted notices as the window does and ticks until `done` or the time is up.
    template <class Done>
    bool PumpUntil(Done done, std::chrono::milliseconds timeout = kAwait) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            PostedMessage m{};
            if (window.Take(m, std::chrono::milliseconds(1)) && m == kRxNotice) {
                lib.BeginRead(port);
            }
            Tick();
        }
        return true;
    }

    RecordingWindow window;
    CommSettings settings;
    CommPort port;  // before lib: the watcher never outlives the record
    CCommLib lib;
    std::string received;
};
