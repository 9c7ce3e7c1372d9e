// The monitor dialect's step machine: its probe, the read in chunks of 128 bytes and the
// write (two write-enables, then chunks of 16 bytes).

#include <algorithm>
#include <string>

#include "console/dialects.h"
#include "console/engine.h"
#include "console/monitor_codes.h"

void ConsoleEngine::StepProbeMonitor() {
    if (!awaitingReply_) {
        SendCommand(dialect::kMonitorProbe, dialect::kMonitorProbeWaitMs);
        return;
    }
    if (!TextContains(dialect::kMonitorProbeReply))
        return;
    AcceptReply();
    monitorDialect_ = true;
    if (step_ == Step::kRead) {
        operation_ = OP_READ_MONITOR;
        address_ = dialect::kMonitorReadStart;
        endAddress_ = dialect::kMonitorEnd;
    } else if (step_ == Step::kWrite) {
        operation_ = OP_WRITE_MONITOR;
        step_ = Step::kEnable1;
        address_ = dialect::kMonitorWriteStart;
        endAddress_ = dialect::kMonitorEnd;
    }
}

void ConsoleEngine::StepReadMonitor() {
    if (!awaitingReply_) {
        if (address_ >= endAddress_) {
            operation_ = OP_IDLE;
            imageValid_ = true;
            progress_ = true;
            FormRefresh();
            return;
        }
        readChunk_ = std::min(endAddress_ - address_, dialect::kMonitorReadChunkMax);
        const std::string command = dialect::MonitorReadCommand(address_, readChunk_);
        SendCommand(command, dialect::kMonitorReadWaitMs);
        return;
    }
    switch (dialect::MatchMonitorReadReply(ReceivedText(), command_, readChunk_)) {
        case dialect::ReplyMatch::kPartial:
            return;
        case dialect::ReplyMatch::kMalformed:
            RefuseReply();
            return;
        case dialect::ReplyMatch::kWhole:
            break;
    }
    AcceptReply();
    dialect::ParseMonitorDump(dialect::TextOf(rxText_, static_cast<std::size_t>(rxTextLength_)),
                              image_.bytes.data() + (address_ - dialect::kMonitorAddressOffset),
                              readChunk_);
    address_ += readChunk_;
    SetProgress(address_);
}

void ConsoleEngine::StepWriteMonitor() {
    if (!awaitingReply_) {
        switch (step_) {
            case Step::kEnable1:
                SendCommand(dialect::MonitorWriteEnableCommand(kWriteEnableCode1),
                            dialect::kMonitorWriteWaitMs);
                break;
            case Step::kEnable2:
                SendCommand(dialect::MonitorWriteEnableCommand(kWriteEnableCode2),
                            dialect::kMonitorWriteWaitMs);
                break;
            case Step::kMonitorChunks:
                if (address_ >= endAddress_) {
                    operation_ = OP_IDLE;
                    imageValid_ = true;
                    progress_ = true;
                    FormRefresh();  // the form shows the image just written
                    break;
                }
                writeChunk_ = std::min(endAddress_ - address_, dialect::kWriteChunkMax);
                SendCommand(
                    dialect::MonitorWriteCommand(
                        address_, image_.bytes.data() + (address_ - dialect::kMonitorAddressOffset),
                        writeChunk_),
                    dialect::kMonitorWriteWaitMs);
                break;
            default:
                break;
        }
        return;
    }
    if (!dialect::IsMonitorWriteAck(dialect::TextOf(rxText_, static_cast<std::size_t>(rxTextLength_)),
                                    command_)) {
        return;
    }
    switch (step_) {
        case Step::kEnable1:
            AcceptReply();
            step_ = Step::kEnable2;
            break;
        case Step::kEnable2:
            AcceptReply();
            step_ = Step::kMonitorChunks;
            break;
        case Step::kMonitorChunks:
            AcceptReply();
            address_ += writeChunk_;
            SetProgress(address_);
            break;
        default:
            break;
    }
}
