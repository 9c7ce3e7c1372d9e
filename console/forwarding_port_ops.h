#pragma once
// Port operations that pass every call on to other ones: the base of the wrappers put around a
// session's real port, the session's own log and what benches and tests put around it
// (DeviceSession::PortOpsWrap) to count or time what crosses the line. A wrapper overrides only
// the calls it looks at.

#include "console/port_ops.h"

class ForwardingPortOps : public PortOps {
public:
    explicit ForwardingPortOps(PortOps& inner) : inner_(inner) {}

    void Open(uint16_t portNumber, uint16_t baudCode) override {
        inner_.Open(portNumber, baudCode);
    }
    bool IsOpen() const override { return inner_.IsOpen(); }
    uint16_t OpenPortNumber() const override { return inner_.OpenPortNumber(); }
    int PutBytes(const uint8_t* bytes, int length) override {
        return inner_.PutBytes(bytes, length);
    }
    void ExpectAnswer(int chars) override { inner_.ExpectAnswer(chars); }
    void WriteOutput() override { inner_.WriteOutput(); }
    int GetByte(uint8_t& out) override { return inner_.GetByte(out); }
    void ReadInput() override { inner_.ReadInput(); }
    void BeginRead() override { inner_.BeginRead(); }
    void StartWatcher() override { inner_.StartWatcher(); }
    void Configure(uint16_t baudCode) override { inner_.Configure(baudCode); }
    void Close() override { inner_.Close(); }
    int IsInputDrained() override { return inner_.IsInputDrained(); }
    bool ThreadRunning() const override { return inner_.ThreadRunning(); }
    void StopService() override { inner_.StopService(); }
    void DropOutput() override { inner_.DropOutput(); }
    int RxQueued() const override { return inner_.RxQueued(); }
    int TxQueued() const override { return inner_.TxQueued(); }
    bool ReadPending() const override { return inner_.ReadPending(); }

protected:
    PortOps& Inner() { return inner_; }

private:
    PortOps& inner_;
};
