// The monitor dialect's step machine: its probe, the read in chunks of 128 bytes and the
// write (two write-enables, then chunks of 16 bytes).

#include <algorithm>
#include <string>
#include <string_view>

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
    if (ShellRefusedMonitor()) {
        TakeForShell();
        return;
    }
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

// A shell console hears the monitor probe wherever the line keeps a rate of its own (a network
// port whose server's line stands at the shell's rate): its echo of the probe passes for the
// monitor's answer, and its refusal ("r: unknown command", its prompt) follows, in the probe's
// text or in that of the first monitor command after it. A monitor console never prints the
// shell's prompt, so for it nothing changes: the same commands at the same times.
bool ConsoleEngine::ShellRefusedMonitor() const {
    const bool first = operation_ == OP_PROBE_MONITOR ||
                       (operation_ == OP_READ_MONITOR && address_ == dialect::kMonitorReadStart) ||
                       (operation_ == OP_WRITE_MONITOR && step_ == Step::kEnable1);
    return first && TextContains(dialect::kShellUnknownReply);
}

void ConsoleEngine::TakeForShell() {
    host_.KillTimer(TIMER_REPLY);
    awaitingReply_ = false;
    ResetExchange();
    if (operation_ == OP_WRITE_MONITOR)
        step_ = Step::kWrite;
    operation_ = OP_PROBE_SHELL;
    progress_ = true;
}

void ConsoleEngine::StepReadMonitor() {
    if (!awaitingReply_) {
        if (chunkToCheck_) {
            // Bytes between the accepted answer and the next command belong to no command.
            chunkToCheck_ = false;
            TakeInput();
            if (received_ != receivedAtAccept_) {
                AskChunkAgain();
                return;
            }
        }
        if (address_ >= endAddress_) {
            BeginEnd(false, true);  // complete once the line stays quiet
            return;
        }
        readChunk_ = std::min(endAddress_ - address_, dialect::kMonitorReadChunkMax);
        const std::string command = dialect::MonitorReadCommand(address_, readChunk_);
        SendCommand(command, dialect::kMonitorReadWaitMs,
                    dialect::MonitorReadReplyLength(readChunk_, static_cast<int>(command.size())));
        return;
    }
    if (ShellRefusedMonitor()) {
        TakeForShell();
        return;
    }
    const std::string_view text = ReceivedText();
    switch (dialect::MatchMonitorReadReply(text, command_, readChunk_)) {
        case dialect::ReplyMatch::kPartial:
            return;
        case dialect::ReplyMatch::kMalformed: {
            // Bytes before this command's echo are the rest of the answer accepted before.
            // Which one is asked again is decided once the line has settled.
            const std::size_t n = std::min(text.size(), command_.size());
            RefuseReply();
            suspectPrevious_ = settling_ && acceptedChunk_ > 0 &&
                               text.substr(0, n) != std::string_view(command_).substr(0, n);
            return;
        }
        case dialect::ReplyMatch::kWhole:
            break;
    }
    AcceptReply();
    dialect::ParseMonitorDump(dialect::TextOf(rxText_, static_cast<std::size_t>(rxTextLength_)),
                              image_.bytes.data() + (address_ - dialect::kMonitorAddressOffset),
                              readChunk_);
    acceptedText_.assign(ReceivedText());
    address_ += readChunk_;
    acceptedChunk_ = readChunk_;
    chunkToCheck_ = true;
    SetProgress(address_);
}

// The chunk accepted last was not the device's whole answer: asked for again once the line
// settles, within the retry budget of a malformed answer.
void ConsoleEngine::AskChunkAgain() {
    ending_ = false;
    checkingTail_ = false;
    RetargetPreviousChunk();
    awaitingReply_ = true;
    RefuseReply();
}

// The command in flight becomes the chunk accepted last again.
void ConsoleEngine::RetargetPreviousChunk() {
    chunkToCheck_ = false;
    address_ -= acceptedChunk_;
    readChunk_ = acceptedChunk_;
    acceptedChunk_ = 0;
    command_ = dialect::MonitorReadCommand(address_, readChunk_);
    commandWaitMs_ = dialect::kMonitorReadWaitMs;
    commandAnswerChars_ =
        dialect::MonitorReadReplyLength(readChunk_, static_cast<int>(command_.size()));
    keepRetries_ = true;
}

void ConsoleEngine::StepWriteMonitor() {
    if (!awaitingReply_) {
        std::string command;
        switch (step_) {
            case Step::kEnable1:
                command = dialect::MonitorWriteEnableCommand(kWriteEnableCode1);
                break;
            case Step::kEnable2:
                command = dialect::MonitorWriteEnableCommand(kWriteEnableCode2);
                break;
            case Step::kMonitorChunks:
                if (address_ >= endAddress_) {
                    BeginEnd(false, false);  // complete once the line stays quiet
                    break;
                }
                writeChunk_ = std::min(endAddress_ - address_, dialect::kWriteChunkMax);
                command = dialect::MonitorWriteCommand(
                    address_, image_.bytes.data() + (address_ - dialect::kMonitorAddressOffset),
                    writeChunk_);
                break;
            default:
                break;
        }
        if (!command.empty()) {
            SendCommand(command, dialect::kMonitorWriteWaitMs,
                        dialect::MonitorWriteReplyLength(static_cast<int>(command.size())));
        }
        return;
    }
    if (ShellRefusedMonitor()) {
        TakeForShell();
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
            writeLeft_ = WriteLeft{WriteLeft::Kind::kNewUpTo,
                                   address_ - dialect::kMonitorAddressOffset - 1};
            SetProgress(address_);
            break;
        default:
            break;
    }
}
