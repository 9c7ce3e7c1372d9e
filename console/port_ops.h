#pragma once
// The port operations the console engine calls, behind one small interface so that tests can
// script a device byte by byte on a manual clock. CommPortOps is the real one: it delegates to
// CCommLib over the program's CommPort and CommSettings.

#include <cstdint>

#include "serial/comm.h"

class PortOps {
public:
    virtual ~PortOps() = default;

    virtual int PutBytes(const uint8_t* bytes, int length) = 0;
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
};

class CommPortOps final : public PortOps {
public:
    CommPortOps(CCommLib& lib, CommSettings& settings, CommPort& port)
        : lib_(lib), settings_(settings), port_(port) {}

    int PutBytes(const uint8_t* bytes, int length) override {
        return lib_.PutBytes(port_, bytes, length);
    }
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

    CommSettings& Settings() { return settings_; }
    CommPort& Port() { return port_; }

private:
    CCommLib& lib_;
    CommSettings& settings_;
    CommPort& port_;
};
