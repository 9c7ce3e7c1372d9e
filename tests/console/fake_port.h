#pragma once
// The port record's behaviour without a device file: queues, the watcher's notice and release
// hand-over, and a scripted device that sees every batch of bytes written and may answer.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/port_ops.h"
#include "platform/host_window.h"

class FakePort : public PortOps {
public:
    static constexpr uint16_t kFakePortNumber = 1;

    explicit FakePort(HostWindow& owner) : owner_(owner) {}

    // The device: gets what WriteOutput put on the line, returns what it answers at once.
    std::function<std::string(const std::string& written)> device;

    // Open: posts WM_PORT_OPENED like a successful open (or, with refuseOpen, the close
    // notice a failed one posts). Opening over an open port closes it first.
    void Open() { Open(kFakePortNumber, baudCode); }
    void Open(uint16_t portNumber, uint16_t baud) override {
        opened.push_back(portNumber);
        baudCode = baud;
        Close();
        if (refuseOpen) {
            owner_.PostMessage(WM_PORT_NOTIFY, PORT_NOTIFY_CLOSE);
            return;
        }
        isOpen = true;
        portNumber_ = portNumber;
        owner_.PostMessage(WM_PORT_OPENED, 0);
    }
    bool IsOpen() const override { return isOpen; }
    uint16_t OpenPortNumber() const override { return isOpen ? portNumber_ : 0; }
    // Bytes reach the driver; the watcher posts its notice unless it is held.
    void Arrive(const std::string& bytes) {
        if (!isOpen)
            return;
        driver_ += bytes;
        Notify();
    }

    int PutBytes(const uint8_t* bytes, int length) override {
        if (!threadRunning)
            return length;
        const int n = std::min(length, kCommQueueSize - static_cast<int>(tx_.size()));
        tx_.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
        return n;
    }
    void WriteOutput() override {
        if (!isOpen || !threadRunning) {
            tx_.clear();
            return;
        }
        if (tx_.empty() || stallOutput)
            return;
        const std::string batch = tx_;
        tx_.clear();
        wire += batch;
        writes.push_back(batch);
        const int expected = std::exchange(expectedAnswer_, 0);
        if (!device)
            return;
        const std::string answer = device(batch);
        if (expected > 0)
            expectedAnswers.push_back({expected, static_cast<int>(answer.size())});
        Arrive(answer);
    }
    void ExpectAnswer(int chars) override { expectedAnswer_ = chars; }
    int GetByte(uint8_t& out) override {
        if (!threadRunning || rx_.empty())
            return 0;
        out = static_cast<uint8_t>(rx_.front());
        rx_.erase(0, 1);
        return 1;
    }
    void ReadInput() override {
        ++readInputs;
        if (!threadRunning || !readPending || rx_.size() >= kCommQueueSize)
            return;
        const std::size_t n = std::min(driver_.size(), kCommQueueSize - rx_.size());
        rx_ += driver_.substr(0, n);
        driver_.erase(0, n);
        if (rx_.empty()) {
            readPending = false;
            watcherHeld_ = false;
            Notify();
        }
    }
    void BeginRead() override {
        if (!threadRunning)
            return;
        readPending = true;
        ReadInput();
    }
    void StartWatcher() override {
        if (isOpen && !threadRunning)
            threadRunning = true;
    }
    void Configure(uint16_t baud) override {
        baudCode = baud;
        configures.push_back(baud);
        if (!isOpen)
            return;
        rx_.clear();
        tx_.clear();
        driver_.clear();
    }
    void Close() override {
        if (!isOpen)
            return;
        rxAtClose = static_cast<int>(rx_.size());
        isOpen = threadRunning = readPending = watcherHeld_ = false;
        rx_.clear();
        tx_.clear();
        driver_.clear();
        ++closes;
    }
    int IsInputDrained() override { return (!isOpen || rx_.empty()) ? 1 : 0; }
    bool ThreadRunning() const override { return threadRunning; }
    void StopService() override { threadRunning = false; }
    void DropOutput() override { tx_.clear(); }
    int RxQueued() const override { return static_cast<int>(rx_.size()); }
    int TxQueued() const override { return static_cast<int>(tx_.size()); }
    bool ReadPending() const override { return readPending; }

    // Puts bytes straight into the receive queue (as if read in already).
    void QueueReceived(const std::string& bytes) { rx_ += bytes; }
    void QueueOutput(const std::string& bytes) { tx_ += bytes; }

    bool isOpen = false;
    bool refuseOpen = false;  // the next opens fail
    bool threadRunning = false;
    bool readPending = false;
    bool stallOutput = false;  // the driver takes nothing (a full output queue)
    uint16_t baudCode = 12;
    std::vector<uint16_t> configures;
    std::string wire;                 // every byte written, in order
    std::vector<std::string> writes;  // one entry per WriteOutput that sent something
    // For every command given an answer length (ExpectAnswer): that length, and the length of
    // what the device answered.
    struct ExpectedAnswer {
        int expected;
        int answered;
        bool operator==(const ExpectedAnswer&) const = default;
    };
    std::vector<ExpectedAnswer> expectedAnswers;
    std::vector<uint16_t> opened;  // port numbers given to Open, in order
    int closes = 0;
    int rxAtClose = -1;
    int readInputs = 0;

private:
    int expectedAnswer_ = 0;
    void Notify() {
        if (threadRunning && !readPending && !watcherHeld_ && !driver_.empty()) {
            watcherHeld_ = true;
            owner_.PostMessage(WM_PORT_NOTIFY, PORT_NOTIFY_RX);
        }
    }

    HostWindow& owner_;
    uint16_t portNumber_ = 0;
    std::string rx_;
    std::string tx_;
    std::string driver_;
    bool watcherHeld_ = false;
};
