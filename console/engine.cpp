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

ConsoleEngine::ConsoleEngine(HostWindow& window, SessionView& view, PortOps& port,
                             EnvImage& image, MainForm& form, DeviceState& device)
    : host_(window), view_(view), port_(port), image_(image), form_(form), device_(device) {}

// ---------------------------------------------------------------------------------------------
// Commands

void ConsoleEngine::OnReadCommand() {
    port_.Configure(dialect::kMonitorBaudCode);
    ResetRxText();
    const std::string searching = LoadString(ids::kSearching);
    view_.ShowProgress(&searching);
    view_.SetProgressRange(kReadRangeMin, kRangeMax);
    awaitingReply_ = false;
    retries_ = 0;
    settling_ = false;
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
    view_.UpdateData(true);
    // The result is not consulted: the encoder has shown its message and goes on with the keys
    // it could convert.
    EncodeImage(image_, form_,
                [this](const std::string& message) { view_.ReportEncoderMessage(message); });
}

void ConsoleEngine::StartWrite() {
    imageValid_ = false;
    awaitingReply_ = false;
    retries_ = 0;
    settling_ = false;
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
        view_.FocusControl(ctl::kLocalIp);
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
            view_.ApplyControls(PortOpenedControls());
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
    imageValid_ = false;
    StopPoll();
    const bool interrupted = EndOperationOnPortClose();
    view_.ApplyControls(PortClosedControls());
    if (interrupted)
        OnNoResponse();
}

bool ConsoleEngine::EndOperationOnPortClose() {
    if (operation_ == OP_IDLE)
        return false;
    host_.KillTimer(TIMER_REPLY);
    awaitingReply_ = false;
    settling_ = false;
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
    operation_ = OP_IDLE;
}

void ConsoleEngine::OnNoResponse() {
    view_.CloseProgress();
    host_.MessageBox(LoadString(ids::kNoResponse), view_.Title(), win::MB_ICONERROR);
}

void ConsoleEngine::ApplyFormRules() {
    if (imageValid_)
        view_.UpdateData(true);
    const FormRulesResult result =
        ::ApplyFormRules(MakeFormRulesInput(imageValid_, monitorDialect_, device_, form_));
    ApplyFormRulesResult(result, form_);
    view_.ApplyControls(DecisionsOf(result));
    view_.UpdateData(false);
}

// ---------------------------------------------------------------------------------------------
// Scheduling

bool ConsoleEngine::HasPortWork() const {
    if (!port_.ThreadRunning())
        return false;
    if (port_.TxQueued() > 0 || port_.RxQueued() > 0 || port_.ReadPending())
        return true;
    // A command is due (the run that would send it was cut short).
    return operation_ != OP_IDLE && !awaitingReply_;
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

void ConsoleEngine::SendCommand(const uint8_t* bytes, int length, int waitMs) {
    // Whatever came in before the command goes out answers an earlier one (a late or repeated
    // answer): take it in now, so that the text cleared below does not get it afterwards.
    DrainInput();
    port_.ReadInput();
    DrainInput();
    ResetRxText();
    command_.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    commandWaitMs_ = waitMs;
    port_.PutBytes(bytes, length);
    host_.SetTimer(TIMER_REPLY, waitMs);
    awaitingReply_ = true;
    progress_ = true;
}

void ConsoleEngine::SendCommand(std::string_view text, int waitMs) {
    SendCommand(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()),
                waitMs);
}

void ConsoleEngine::AcceptReply() {
    host_.KillTimer(TIMER_REPLY);
    awaitingReply_ = false;
    retries_ = 0;
    progress_ = true;
}

void ConsoleEngine::RefuseReply() {
    host_.KillTimer(TIMER_REPLY);
    progress_ = true;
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
    // Sent from here, the command's own wait bounds the retry even if the port stops.
    const std::string command = command_;
    SendCommand(command, commandWaitMs_);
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

void ConsoleEngine::ForgetDevice() {
    imageValid_ = false;
    monitorDialect_ = false;
}

void ConsoleEngine::FormRefresh() {
    DecodeImage(image_, imageValid_, form_, device_);
    view_.UpdateData(false);
    ApplyFormRules();
    view_.CloseProgress();
}
