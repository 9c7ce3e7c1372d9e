// The shell dialect's step machine: its probe, the opening both operations share ("env
// xconfig", "L0"), the read of the whole image with one command and the write in chunks of 16
// bytes with its commit.

#include <algorithm>
#include <string>
#include <string_view>

#include "console/dialects.h"
#include "console/engine.h"

namespace {
// The shell dump parse moves the bar from here to the end as it stores the image.
constexpr int kShellDumpProgressBase = 272;
}  // namespace

void ConsoleEngine::StepProbeShell() {
    if (!awaitingReply_) {
        port_.Configure(dialect::kShellBaudCode);
        SendCommand(dialect::kShellProbe, dialect::kShellProbeWaitMs);
        monitorDialect_ = false;
        return;
    }
    if (!TextContains(dialect::kShellProbeReply))
        return;
    AcceptReply();
    if (step_ == Step::kRead) {
        operation_ = OP_READ_SHELL;
        step_ = Step::kEnterConfig;
    } else if (step_ == Step::kWrite) {
        operation_ = OP_WRITE_SHELL;
        step_ = Step::kEnterConfig;
        address_ = dialect::kShellWriteStart;
        endAddress_ = dialect::kShellEnd;
    }
}

// "env xconfig", then "L0": the opening that both shell operations share. Returns false for
// the steps after it, which the caller runs.
bool ConsoleEngine::StepShellOpening(Step stepAfterLock) {
    if (step_ == Step::kEnterConfig) {
        if (!awaitingReply_) {
            SendCommand(dialect::kShellEnterConfig, dialect::kShellEnterConfigWaitMs);
        } else if (TextContains(dialect::kShellEnterConfigReply)) {
            AcceptReply();
            step_ = Step::kLock;
        }
        return true;
    }
    if (step_ == Step::kLock) {
        if (!awaitingReply_) {
            SendCommand(dialect::kShellLock, dialect::kShellLockWaitMs);
        } else if (TextContains(dialect::kShellLockReply)) {
            AcceptReply();
            step_ = stepAfterLock;
        }
        return true;
    }
    return false;
}

void ConsoleEngine::StepReadShell() {
    if (StepShellOpening(Step::kReadAll))
        return;
    if (!awaitingReply_) {
        if (step_ == Step::kReadAll)
            SendCommand(dialect::kShellReadAll, dialect::kShellReadAllWaitMs);
        return;
    }
    switch (step_) {
        case Step::kReadAll: {
            const dialect::ReplyMatch match = dialect::MatchShellDump(ReceivedText());
            if (match == dialect::ReplyMatch::kPartial)
                break;
            if (match == dialect::ReplyMatch::kMalformed) {
                RefuseReply();
                break;
            }
            AcceptReply();
            BeginEnd(false, true);  // stored once the line stays quiet
            break;
        }
        default:
            break;
    }
}

void ConsoleEngine::StepWriteShell() {
    if (StepShellOpening(Step::kShellChunks))
        return;
    if (!awaitingReply_) {
        switch (step_) {
            case Step::kShellChunks:
                if (address_ < endAddress_) {
                    writeChunk_ = std::min(endAddress_ - address_, dialect::kWriteChunkMax);
                    const std::string command = dialect::ShellWriteCommand(
                        address_, image_.bytes.data() + address_, writeChunk_);
                    SetProgress(address_);
                    SendCommand(command, dialect::kShellWriteWaitMs);
                } else {
                    SendCommand(dialect::kShellCommit, dialect::kShellCommitWaitMs);
                    step_ = Step::kCommit;
                    writeLeft_ = WriteLeft{WriteLeft::Kind::kUnknown};
                }
                break;
            default:
                break;
        }
        return;
    }
    switch (step_) {
        case Step::kShellChunks:
            if (TextContains(dialect::kShellWriteReply)) {
                AcceptReply();
                address_ += writeChunk_;
            }
            break;
        case Step::kCommit:
            if (TextContains(dialect::kShellCommitReply)) {
                AcceptReply();
                BeginEnd(true, false);  // complete once the prompt is in
            }
            break;
        default:
            break;
    }
}

void ConsoleEngine::StoreShellDump() {
    const std::string_view text = dialect::TextOf(rxText_, static_cast<std::size_t>(rxTextLength_));
    int shown = -1;
    for (int i = 0; i < static_cast<int>(EnvImage::kSize); ++i) {
        image_.bytes[static_cast<std::size_t>(i)] = dialect::ShellDumpByte(text, i);
        const int position = kShellDumpProgressBase + i / 2;
        view_.SetProgressPos(position);
        // Repaint only when the bar moved: each position comes twice.
        if (position != shown)
            view_.RepaintProgress();
        shown = position;
    }
}
