#include "console/engine.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "config/control_ids.h"
#include "config/factory.h"
#include "config/form_rules.h"
#include "config/image_codec.h"
#include "config/string_ids.h"
#include "config/string_table.h"
#include "console/dialects.h"
#include "serial/comm.h"

namespace {
// Steps run back to back at most this many times before the engine lets the event loop turn;
// a whole exchange (test, accept, send, drain) takes a handful.
constexpr int kMaxPassesPerRun = 64;

// Progress bar ranges (device addresses of the monitor dialect).
constexpr int kReadRangeMin = 32;
constexpr int kWriteRangeMin = 64;
constexpr int kRangeMax = 512;

}  // namespace

ControlDecisions PortOpenedControls() {
    return {.enables = {{ctl::kRead, true},
                        {ctl::kClose, true},
                        {ctl::kOpen, false},
                        {ctl::kComPort, false}}};
}

ControlDecisions PortClosedControls() {
    return {.enables = {{ctl::kClose, false},
                        {ctl::kOpen, true},
                        {ctl::kComPort, true},
                        {ctl::kRead, false},
                        {ctl::kWrite, false},
                        {ctl::kChangePwd, false},
                        {ctl::kInitEnv, false}}};
}

std::string WriteLeftText(const WriteLeft& left) {
    switch (left.kind) {
        case WriteLeft::Kind::kOldSettings:
            return LoadString(ids::kWriteLeftNothing);
        case WriteLeft::Kind::kNewUpTo: {
            if (left.lastNewOffset + 1 >= static_cast<int>(EnvImage::kSize))
                return {};  // every chunk was stored
            std::string text = LoadString(ids::kWriteLeftPart);
            const auto fill = [&text](std::string_view mark, int value) {
                const std::size_t at = text.find(mark);
                if (at != std::string::npos)
                    text.replace(at, mark.size(), std::to_string(value));
            };
            fill("%1", left.lastNewOffset);
            fill("%2", left.lastNewOffset + 1);
            return text;
        }
        case WriteLeft::Kind::kUnknown:
            break;
    }
    return {};
}

ConsoleEngine::ConsoleEngine(HostWindow& window, SessionView& view, FormControls& controls,
                             PortOps& port, EnvImage& image, MainForm& form, DeviceState& device)
    : host_(window),
      view_(view),
      controls_(controls),
      port_(port),
      image_(image),
      form_(form),
      device_(device) {}

// ---------------------------------------------------------------------------------------------
// Commands

void ConsoleEngine::OnReadCommand() {
    port_.Configure(dialect::kMonitorBaudCode);
    ResetRxText();
    const std::string searching = LoadString(ids::kSearching);
    view_.ShowProgress(&searching);
    view_.SetProgressRange(kReadRangeMin, kRangeMax);
    writeLeft_.reset();
    awaitingReply_ = false;
    ResetExchange();
    operation_ = OP_PROBE_MONITOR;
    step_ = Step::kRead;
    view_.SetProgressPos(0);
    imageValid_ = false;
    view_.SetProgressText(LoadString(ids::kReading));
    Kick();
}

std::string ConsoleEngine::WriteProgressText() {
    return FactoryResetProgressText(form_.m_macText.str());
}

void ConsoleEngine::EncodeForm() {
    controls_.UpdateData(true);
    // The result is not consulted: the encoder has shown its message and goes on with the keys
    // it could convert.
    EncodeImage(image_, form_,
                [this](const std::string& message) { view_.ReportEncoderMessage(message); });
}

void ConsoleEngine::StartWrite() {
    imageValid_ = false;
    awaitingReply_ = false;
    ResetExchange();
    writeLeft_ = WriteLeft{};
    operation_ = OP_PROBE_MONITOR;
    step_ = Step::kWrite;
    Kick();
}

void ConsoleEngine::PrepareWrite() {
    port_.Configure(dialect::kMonitorBaudCode);
    ResetRxText();
    const std::string text = WriteProgressText();
    view_.ShowProgress(&text);
    view_.SetProgressRange(kWriteRangeMin, kRangeMax);
    view_.SetProgressPos(0);
}

void ConsoleEngine::OnWriteCommand() {
    PrepareWrite();
    EncodeForm();
    if (!IsValidLocalIp(image_)) {
        host_.MessageBox(LoadString(ids::kBadLocalIp), view_.Title(), win::MB_ICONERROR);
        controls_.FocusControl(ctl::kLocalIp);
        view_.CloseProgress();
        return;
    }
    StartWrite();
}

void ConsoleEngine::OnFactoryResetCommand() {
    PrepareWrite();
    EncodeForm();
    ApplyFactoryValues(image_);
    StartWrite();
}

void ConsoleEngine::OnWriteImageCommand() {
    PrepareWrite();
    StartWrite();
}

// ---------------------------------------------------------------------------------------------
// Messages and timers

bool ConsoleEngine::OnMessage(uint32_t message, intptr_t lParam) {
    if (message == WM_PORT_NOTIFY) {
        const intptr_t code = lParam & 0xFFFF;
        if (code == PORT_NOTIFY_RX) {
            port_.BeginRead();
            RunPort();  // take the input in and answer it now, not on a later tick
        } else if (code == PORT_NOTIFY_CLOSE) {
            port_.DropOutput();
            host_.SetTimer(TIMER_CLOSE, kCloseIntervalMs);
        }
        return true;
    }
    if (message == WM_PORT_OPENED) {
        port_.StartWatcher();
        if (port_.ThreadRunning())
            controls_.ApplyControls(PortOpenedControls());
        SchedulePoll();
        return true;
    }
    return false;
}

bool ConsoleEngine::OnTimer(int id) {
    switch (id) {
        case TIMER_POLL:
            host_.KillTimer(TIMER_POLL);
            pollArmedMs_ = -1;
            RunPort();
            return true;
        case TIMER_REPLY:
            host_.KillTimer(TIMER_REPLY);
            if (settling_) {
                OnSettleTimer();
            } else if (ending_) {
                OnEndTimer();
            } else if (operation_ == OP_PROBE_MONITOR) {
                // Not an error: the device may speak the shell dialect.
                awaitingReply_ = false;
                operation_ = OP_PROBE_SHELL;
                Kick();
            } else {
                operation_ = OP_IDLE;
                OnNoResponse();
                SchedulePoll();
            }
            return true;
        case TIMER_CLOSE:
            host_.KillTimer(TIMER_CLOSE);
            OnCloseTimer();
            return true;
        default:
            return false;
    }
}

void ConsoleEngine::OnCloseTimer() {
    if (!port_.IsInputDrained()) {
        // Take in what is still queued, then look again 1 ms later.
        RunPort();
        host_.SetTimer(TIMER_CLOSE, kCloseIntervalMs);
        return;
    }
    port_.StopService();
    port_.Close();
    StopPoll();
    const bool interrupted = EndOperationOnPortClose();
    imageValid_ = false;
    controls_.ApplyControls(PortClosedControls());
    if (interrupted)
        OnNoResponse();
}

bool ConsoleEngine::EndOperationOnPortClose() {
    if (operation_ == OP_IDLE)
        return false;
    if (ending_ && (!checkingTail_ || received_ == receivedAtAccept_)) {
        // The last answer was in, and whole as far as the line can still tell (what it had
        // delivered has been taken in): the operation completed.
        if (checkingTail_ && operation_ == OP_READ_SHELL)
            StoreShellDump();
        FinishOperation();
        return false;
    }
    host_.KillTimer(TIMER_REPLY);
    awaitingReply_ = false;
    ResetExchange();
    operation_ = OP_IDLE;
    imageValid_ = false;
    ApplyFormRules();
    return true;
}

void ConsoleEngine::Shutdown() {
    for (int id : {TIMER_POLL, TIMER_REPLY, TIMER_CLOSE})
        host_.KillTimer(id);
    pollArmedMs_ = -1;
    awaitingReply_ = false;
    ResetExchange();
    operation_ = OP_IDLE;
}

void ConsoleEngine::OnNoResponse() {
    view_.CloseProgress();
    std::string text = LoadString(ids::kNoResponse);
    // After a write, what the device now holds, on a line of its own.
    const std::string left = writeLeft_ ? WriteLeftText(*writeLeft_) : std::string();
    if (!left.empty())
        text += "\r\n" + left;
    reportingNoResponse_ = true;
    host_.MessageBox(text, view_.Title(), win::MB_ICONERROR);
    reportingNoResponse_ = false;
}

void ConsoleEngine::ApplyFormRules() {
    if (imageValid_)
        controls_.UpdateData(true);
    const FormRulesResult result =
        ::ApplyFormRules(MakeFormRulesInput(imageValid_, monitorDialect_, device_, form_));
    ApplyFormRulesResult(result, form_);
    controls_.ApplyControls(DecisionsOf(result));
    controls_.UpdateData(false);
}

// ---------------------------------------------------------------------------------------------
// Scheduling

bool ConsoleEngine::HasPortWork() const {
    if (!port_.ThreadRunning())
        return false;
    if (port_.TxQueued() > 0 || port_.RxQueued() > 0 || port_.ReadPending())
        return true;
    // A command is due (the run that would send it was cut short).
    return operation_ != OP_IDLE && !awaitingReply_ && !ending_;
}

void ConsoleEngine::SchedulePoll() {
    if (HasPortWork()) {
        ArmPoll(kPollIntervalMs);
    } else {
        StopPoll();
    }
}

// Re-setting a running timer restarts it; a poll already due must not be pushed back.
void ConsoleEngine::ArmPoll(int ms) {
    if (pollArmedMs_ == ms)
        return;
    host_.SetTimer(TIMER_POLL, ms);
    pollArmedMs_ = ms;
}

void ConsoleEngine::StopPoll() {
    if (pollArmedMs_ < 0)
        return;
    host_.KillTimer(TIMER_POLL);
    pollArmedMs_ = -1;
}

void ConsoleEngine::Kick() {
    ArmPoll(0);
}

void ConsoleEngine::RunPort() {
    if (running_) {
        // Reached from inside a step through a host callback: the outer run goes on.
        progress_ = true;
        return;
    }
    running_ = true;
    bool cutShort = true;
    for (int pass = 0; pass < kMaxPassesPerRun; ++pass) {
        if (!port_.ThreadRunning()) {
            cutShort = false;
            break;
        }
        progress_ = false;
        PollTick();
        if (!progress_ && port_.RxQueued() == 0) {
            cutShort = false;
            break;
        }
    }
    running_ = false;
    if (cutShort) {
        Kick();  // let other events in, then go on
    } else {
        SchedulePoll();
    }
}

void ConsoleEngine::PollTick() {
    if (!port_.ThreadRunning())
        return;
    EngineStep();
    port_.WriteOutput();
    DrainInput();
    port_.ReadInput();
}

// ---------------------------------------------------------------------------------------------
// Receive text

void ConsoleEngine::DrainInput() {
    uint8_t byte = 0;
    while (port_.GetByte(byte)) {
        progress_ = true;
        ++received_;
        if (rxTextLength_ < kRxTextRoom) {
            rxText_[rxTextLength_++] = static_cast<char>(byte);
        } else {
            ++rxDropped_;
        }
    }
}

void ConsoleEngine::ResetRxText() {
    std::memset(rxText_, 0, sizeof rxText_);
    rxTextLength_ = 0;
    rxDropped_ = 0;
}

bool ConsoleEngine::TextContains(std::string_view needle) const {
    return dialect::TextOf(rxText_, static_cast<std::size_t>(rxTextLength_)).find(needle) !=
           std::string_view::npos;
}

std::string_view ConsoleEngine::ReceivedText() const {
    // Past the room, bytes were dropped: the text is not what came, so it cannot match.
    return std::string_view(rxText_, static_cast<std::size_t>(rxTextLength_) + (rxDropped_ > 0));
}

void ConsoleEngine::SendCommand(const uint8_t* bytes, int length, int waitMs, int answerChars) {
    // Whatever came in before the command goes out answers an earlier one (a late or repeated
    // answer): take it in now, so that the text cleared below does not get it afterwards.
    DrainInput();
    port_.ReadInput();
    DrainInput();
    ResetRxText();
    command_.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    commandWaitMs_ = waitMs;
    commandAnswerChars_ = answerChars;
    port_.ExpectAnswer(answerChars);
    port_.PutBytes(bytes, length);
    host_.SetTimer(TIMER_REPLY, waitMs);
    awaitingReply_ = true;
    progress_ = true;
}

void ConsoleEngine::SendCommand(std::string_view text, int waitMs, int answerChars) {
    SendCommand(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()),
                waitMs, answerChars);
}

void ConsoleEngine::AcceptReply() {
    host_.KillTimer(TIMER_REPLY);
    awaitingReply_ = false;
    if (!keepRetries_)
        retries_ = 0;
    keepRetries_ = false;
    receivedAtAccept_ = received_;
    progress_ = true;
}

void ConsoleEngine::RefuseReply() {
    host_.KillTimer(TIMER_REPLY);
    progress_ = true;
    ending_ = false;
    checkingTail_ = false;
    if (retries_ >= kMaxRetries) {
        awaitingReply_ = false;
        operation_ = OP_IDLE;
        imageValid_ = false;
        OnNoResponse();
        return;
    }
    ++retries_;
    settling_ = true;
    settledMs_ = 0;
    receivedAtTick_ = received_;
    host_.SetTimer(TIMER_REPLY, kSettleMs);
}

// The settle timer: the command goes out again once a whole period passed with nothing
// received, or the cap is reached (a line that never falls quiet).
void ConsoleEngine::OnSettleTimer() {
    if (operation_ == OP_IDLE) {
        settling_ = false;
        return;
    }
    settledMs_ += kSettleMs;
    if (received_ != receivedAtTick_ && settledMs_ < kSettleCapMs) {
        receivedAtTick_ = received_;
        host_.SetTimer(TIMER_REPLY, kSettleMs);
        return;
    }
    settling_ = false;
    if (ShellRefusedMonitor()) {
        // The refusal of a shell console, whole now that the line is quiet.
        TakeForShell();
        RunPort();
        return;
    }
    if (suspectPrevious_) {
        suspectPrevious_ = false;
        // Bytes before this command's echo: unless they were the answer accepted last, once
        // more and whole, that answer was not the device's whole answer.
        if (ReceivedText() != acceptedText_)
            RetargetPreviousChunk();
    }
    // Sent from here, the command's own wait bounds the retry even if the port stops.
    const std::string command = command_;
    SendCommand(command, commandWaitMs_, commandAnswerChars_);
    RunPort();
}

void ConsoleEngine::SetProgress(int position) {
    view_.SetProgressPos(position);
    view_.RepaintProgress();
}

// ---------------------------------------------------------------------------------------------
// Steps

void ConsoleEngine::EngineStep() {
    if (settling_)
        return;  // the bad answer runs out; its bytes are dropped with the text
    if (ending_) {
        StepEnd();
        return;
    }
    switch (operation_) {
        case OP_PROBE_MONITOR:
            StepProbeMonitor();
            break;
        case OP_PROBE_SHELL:
            StepProbeShell();
            break;
        case OP_READ_MONITOR:
            StepReadMonitor();
            break;
        case OP_READ_SHELL:
            StepReadShell();
            break;
        case OP_WRITE_MONITOR:
            StepWriteMonitor();
            break;
        case OP_WRITE_SHELL:
            StepWriteShell();
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// The end of an operation

void ConsoleEngine::ResetExchange() {
    retries_ = 0;
    settling_ = false;
    ending_ = false;
    checkingTail_ = false;
    chunkToCheck_ = false;
    keepRetries_ = false;
    suspectPrevious_ = false;
    acceptedChunk_ = 0;
    acceptedText_.clear();
    completed_ = false;
}

int ConsoleEngine::QuietMsNow() const {
    const uint32_t rate =
        BaudRateForCode(monitorDialect_ ? dialect::kMonitorBaudCode : dialect::kShellBaudCode);
    return QuietMs(static_cast<int>(rate));
}

void ConsoleEngine::TakeInput() {
    DrainInput();
    port_.ReadInput();
    DrainInput();
}

void ConsoleEngine::BeginEnd(bool prompt, bool checkTail) {
    ending_ = true;
    endOnPrompt_ = prompt;
    checkingTail_ = checkTail;
    endWaitedMs_ = 0;
    receivedAtTick_ = received_;
    progress_ = true;
    host_.SetTimer(TIMER_REPLY, QuietMsNow());
}

void ConsoleEngine::StepEnd() {
    if (checkingTail_) {
        if (received_ != receivedAtAccept_)
            OnTailSeen();
        return;
    }
    if (endOnPrompt_ && port_.TxQueued() == 0 && TextContains(dialect::kShellPrompt))
        FinishOperation();
}

// The end's timer: a quiet period has passed (or bytes came during it).
void ConsoleEngine::OnEndTimer() {
    TakeInput();
    if (checkingTail_) {
        if (received_ != receivedAtAccept_) {
            OnTailSeen();
        } else {
            OnTailQuiet();
        }
        RunPort();
        return;
    }
    const int quietMs = QuietMsNow();
    endWaitedMs_ += quietMs;
    const bool quiet = received_ == receivedAtTick_;
    receivedAtTick_ = received_;
    const bool sent = port_.TxQueued() == 0;
    const bool done = endOnPrompt_ ? (sent && TextContains(dialect::kShellPrompt)) ||
                                         endWaitedMs_ >= kPromptWaitMs
                                   : (sent && quiet) || endWaitedMs_ >= kSettleCapMs;
    if (!done) {
        host_.SetTimer(TIMER_REPLY, quietMs);
        return;
    }
    FinishOperation();
    SchedulePoll();
}

// Bytes came after the last answer was taken: it was not the device's whole answer.
void ConsoleEngine::OnTailSeen() {
    if (operation_ == OP_READ_MONITOR) {
        AskChunkAgain();
        return;
    }
    // The shell dump: asked for again once the line settles.
    awaitingReply_ = true;
    RefuseReply();
    keepRetries_ = true;
}

void ConsoleEngine::OnTailQuiet() {
    checkingTail_ = false;
    if (operation_ == OP_READ_SHELL) {
        StoreShellDump();
        // Leaves the configuration mode; the device answers with its prompt.
        TakeInput();
        ResetRxText();
        const std::string_view leave = dialect::kShellLeave;
        port_.PutBytes(reinterpret_cast<const uint8_t*>(leave.data()),
                       static_cast<int>(leave.size()));
        BeginEnd(true, false);
        return;
    }
    FinishOperation();
}

void ConsoleEngine::FinishOperation() {
    host_.KillTimer(TIMER_REPLY);
    completed_ = true;
    ending_ = false;
    checkingTail_ = false;
    progress_ = true;
    const Operation finished = operation_;
    operation_ = OP_IDLE;
    imageValid_ = true;
    writeLeft_.reset();
    switch (finished) {
        case OP_READ_SHELL:
            step_ = Step::kNone;
            FormRefresh();
            break;
        case OP_WRITE_SHELL:
            view_.CloseProgress();  // the form is not refreshed after a shell write
            break;
        default:
            FormRefresh();  // after a monitor write the form shows the image just written
            break;
    }
}

void ConsoleEngine::ForgetDevice() {
    imageValid_ = false;
    monitorDialect_ = false;
}

void ConsoleEngine::FormRefresh() {
    DecodeImage(image_, imageValid_, form_, device_);
    controls_.UpdateData(false);
    ApplyFormRules();
    view_.CloseProgress();
}
