#pragma once
// The port operations the console engine and the device session call, behind one small
// interface so that tests can script a device byte by byte on a manual clock. CommPortOps is the
// real one: it delegates to CCommLib over a session's CommPort and CommSettings.

#include <cstdint>

#include "serial/comm.h"

class PortOps {
public:
    virtual ~PortOps() = default;

    // Writes the port number and `baudCode` into the line settings, then opens the port with
    // them; the outcome is posted to the owner window (WM_PORT_OPENED, or WM_PORT_NOTIFY with
    // PORT_NOTIFY_CLOSE after the failure message).
    virtual void Open(uint16_t portNumber, uint16_t baudCode) = 0;
    virtual bool IsOpen() const = 0;
    // The number of the open port (0 when closed).
    virtual uint16_t OpenPortNumber() const = 0;

    virtual int PutBytes(const uint8_t* bytes, int length) = 0;
    // The answer to the command put next is `chars` characters long, the command's echo
    // included: input need not be reported before it can be whole.
    virtual void ExpectAnswer(int chars) { (void)chars; }
    virtual void WriteOutput() = 0;
    virtual int GetByte(uint8_t& out) = 0;
    virtual void ReadInput() = 0;
    virtual void BeginRead() = 0;
    virtual void StartWatcher() = 0;
    // Writes `baudCode` into the line settings, then configures the port with them.
    virtual void Configure(uint16_t baudCode) = 0;
    virtual void Close() = 0;
    virtual int IsInputDrained() = 0;

    // The record's fields the engine reads and writes.
    virtual bool ThreadRunning() const = 0;
    virtual void StopService() = 0;  // threadRunning = 0
    virtual void DropOutput() = 0;   // txCount = 0
    virtual int RxQueued() const = 0;
    virtual int TxQueued() const = 0;
    virtual bool ReadPending() const = 0;

    // How the last Open ended (kind, errno, device, holder); a scripted port opens always.
    virtual OpenOutcome LastOpen() const { return {}; }
};

class CommPortOps final : public PortOps {
public:
    // `owner` gets the port's posted messages and message boxes.
    CommPortOps(HostWindow& owner, CCommLib& lib, CommSettings& settings, CommPort& port)
        : owner_(owner), lib_(lib), settings_(settings), port_(port) {}

    void Open(uint16_t portNumber, uint16_t baudCode) override {
        settings_.portNumber = portNumber;
        settings_.baudCode = baudCode;
        lib_.Open(&owner_, settings_, port_);
    }
    bool IsOpen() const override { return port_.isOpen.load() == 1; }
    uint16_t OpenPortNumber() const override { return IsOpen() ? port_.portNumber.load() : 0; }

    int PutBytes(const uint8_t* bytes, int length) override {
        return lib_.PutBytes(port_, bytes, length);
    }
    void ExpectAnswer(int chars) override { lib_.ExpectAnswer(port_, chars); }
    void WriteOutput() override { lib_.WriteOutput(port_); }
    int GetByte(uint8_t& out) override { return lib_.GetByte(port_, out); }
    void ReadInput() override { lib_.ReadInput(port_); }
    void BeginRead() override { lib_.BeginRead(port_); }
    void StartWatcher() override { lib_.StartWatcher(port_); }
    void Configure(uint16_t baudCode) override {
        settings_.baudCode = baudCode;
        lib_.Configure(settings_, port_);
    }
    void Close() override { lib_.Close(port_); }
    int IsInputDrained() override { return lib_.IsInputDrained(port_); }

    bool ThreadRunning() const override { return port_.threadRunning.load() == 1; }
    void StopService() override { port_.threadRunning = 0; }
    void DropOutput() override { port_.txCount = 0; }
    int RxQueued() const override { return port_.rxCount; }
    int TxQueued() const override { return port_.txCount; }
    bool ReadPending() const override { return port_.readPending.load() == 1; }
    OpenOutcome LastOpen() const override { return lib_.LastOpen(); }

    CommSettings& Settings() { return settings_; }
    CommPort& Port() { return port_; }

private:
    HostWindow& owner_;
    CCommLib& lib_;
    CommSettings& settings_;
    CommPort& port_;
};
