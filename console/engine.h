#pragma once
// The console engine: the timed command/reply exchange that reads and writes a device's
// configuration image over the serial port, in either console dialect. It runs on the
// window's thread. A DeviceSession (console/device_session.h) owns it with everything it
// works on and routes the window's messages, timers and commands here; the tests drive it
// directly.
//
// Speed. A step is always: EngineStep, WriteOutput, DrainInput, ReadInput. Rather than one
// step per 1 ms poll tick, the engine runs steps back to back as long as they make progress
// (a command sent, a reply accepted, bytes taken in), and starts them as soon as there is
// work: when the watcher reports input, when a command starts, when a timer moves the engine
// on. The poll timer is armed only while the port has work the steps cannot finish at once
// (output the driver did not take, input still queued); an idle window has no timer running
// but the reply timer of an outstanding command. A start "on the next turn of the event loop"
// is the poll timer armed with 0 ms, so the window needs no message of its own for it, no
// idle hook, and need not arm TIMER_POLL itself (a tick it does arm is harmless).
//
// Replies. A read chunk's or the shell dump's answer is accepted only in the exact form the
// device sends (console/dialects.h): a wrong byte never passes as read. A malformed answer (a
// refusal among them) sends the same command again, at most kMaxRetries times, once the line
// has been quiet for kSettleMs (at most kSettleCapMs), so the rest of the bad answer cannot
// run into the new one; then the operation ends with the no-response message. Whatever was
// received before a command goes out answers an earlier one and is dropped.
//
// Dialects. A shell console that hears the monitor probe (a line whose rate the far end keeps,
// as a raw network port does) echoes it, which passes for the monitor's answer, then refuses it
// with its prompt. Where that refusal shows in the probe's answer or in the first monitor
// command's, the engine goes on as when the monitor probe times out: the shell probe next. A
// monitor console never prints the shell's prompt, so what it hears does not change.
//
// The end. An operation ends only once the device has finished answering its last command, so
// that the next operation's first command cannot purge that command before it left, and the
// rest of its answer cannot pass for the next probe's: a shell operation when the device's
// prompt is in (or, should it never come, after kPromptWaitMs), a monitor operation once the
// line has stayed quiet for QuietMs (a few character times at the line's rate).
//
// Whole answers. The answers carry no address and no check, so a line that delivers some of
// the device's bytes twice could splice an answer of the right shape out of two. Whatever
// arrives after an accepted read chunk and before the echo of the next command shows that
// the chunk's answer was not the device's whole answer: that chunk is asked for again (the
// retry budget of a malformed answer). After the last chunk, and after the shell dump, the
// line must stay quiet for QuietMs before the image counts as read.
//
// A port that closes while an operation runs ends the operation at once, as a failed read
// ends: the progress window closes, the no-response message shows, the form rules run with no
// image loaded. Without that the operation would wait for replies that can no longer come.
//
// Receive text: rxText keeps at most kRxTextRoom (1,031) bytes; bytes beyond that are taken
// from the port and dropped (counted in rxDropped) until the next command clears the text, so
// the text always ends with a zero byte.
//
// Files: this one and engine.cpp hold the commands, the timers and the exchange of commands
// and replies; monitor_steps.cpp and shell_steps.cpp hold the step machines of the two
// dialects.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/control_decisions.h"
#include "config/env_image.h"
#include "config/form_model.h"
#include "console/port_ops.h"
#include "console/session_view.h"
#include "platform/host_window.h"

// What the port commands decide about the controls: when the port comes into service (Read and
// Close enabled, Open and the COM port box disabled) and after the deferred close (Open and the
// COM port box enabled; Close, Read, Write, Change PWD and Initialize ENV disabled).
ControlDecisions PortOpenedControls();
ControlDecisions PortClosedControls();

// What the device holds after a write that did not complete. A monitor write stores chunk by
// chunk, so a device that stops answering holds the new image up to the last acknowledged
// chunk and the old one after it; a shell write stores nothing before its commit.
struct WriteLeft {
    enum class Kind {
        kOldSettings,  // nothing was stored
        kNewUpTo,      // offsets 32..lastNewOffset hold the new settings, the rest the old
        kUnknown,      // the commit went out, its answer did not come
    };
    Kind kind = Kind::kOldSettings;
    int lastNewOffset = 31;
    bool operator==(const WriteLeft&) const = default;
};

// The line that says it, in the interface language; empty when there is nothing to say.
std::string WriteLeftText(const WriteLeft& left);

class ConsoleEngine {
public:
    enum class Operation : int32_t {
        OP_IDLE = 0,
        OP_PROBE_MONITOR = 1,
        OP_PROBE_SHELL = 2,
        OP_READ_MONITOR = 3,
        OP_READ_SHELL = 4,
        OP_WRITE_MONITOR = 5,
        OP_WRITE_SHELL = 6,
    };
    using enum Operation;

    // Where an operation is: the probes carry whether a read or a write was asked for.
    enum class Step : int32_t {
        kNone = 0,           // after a shell read
        kRead = 1,           // the probes of a read; a monitor read keeps it throughout
        kWrite = 2,          // the probes of a write
        kEnterConfig = 3,    // "env xconfig"
        kLock = 4,           // "L0"
        kReadAll = 5,        // "RA 00"
        kEnable1 = 6,        // first write-enable
        kEnable2 = 7,        // second write-enable
        kMonitorChunks = 8,  // "!w" chunks
        kShellChunks = 9,    // "WH" chunks
        kCommit = 10,        // "C0"
    };

    static constexpr int TIMER_POLL = 3333;
    static constexpr int TIMER_REPLY = 1000;
    static constexpr int TIMER_CLOSE = 6;
    static constexpr int kPollIntervalMs = 1;
    static constexpr int kCloseIntervalMs = 1;
    static constexpr int kMaxRetries = 2;
    static constexpr int kSettleMs = 50;
    static constexpr int kSettleCapMs = 1000;
    // How long a shell operation's end waits for the prompt before it ends anyway.
    static constexpr int kPromptWaitMs = 1000;
    // Quiet time that shows the device has finished: kQuietChars character times at the
    // dialect's rate, rounded up, plus a millisecond for the timer's granularity.
    static constexpr int kQuietChars = 4;
    static constexpr int QuietMs(int baudRate) {
        return (kQuietChars * 10 * 1000 + baudRate - 1) / baudRate + 1;
    }

    static constexpr int kRxTextSize = 1032;
    // Room for received bytes: the last byte of rxText always stays 0, so the text is always
    // terminated. Bytes beyond this are dropped until the next command clears the text.
    static constexpr int kRxTextRoom = kRxTextSize - 1;

    // `window` takes the timers and message boxes; `view` shows progress, `controls` the
    // form; the image, the form model and the decoded device state are the session's.
    ConsoleEngine(HostWindow& window, SessionView& view, FormControls& controls, PortOps& port,
                  EnvImage& image, MainForm& form, DeviceState& device);
    ConsoleEngine(const ConsoleEngine&) = delete;
    ConsoleEngine& operator=(const ConsoleEngine&) = delete;

    // The Read, Write and Initialize ENV buttons.
    void OnReadCommand();
    void OnWriteCommand();
    void OnFactoryResetCommand();
    // Writes the image as it stands, offsets 32-479, in the commands of the Write command:
    // without encoding the form over it and without the local IP check (the caller checked
    // the image it put there), so an image saved earlier goes back byte for byte.
    void OnWriteImageCommand();

    // WM_PORT_NOTIFY and WM_PORT_OPENED; false for any other message.
    bool OnMessage(uint32_t message, intptr_t lParam);
    // TIMER_POLL, TIMER_REPLY and TIMER_CLOSE; false for any other timer.
    bool OnTimer(int id);

    // The steps as the timers and messages run them; public so tests can drive one at a time.
    void PollTick();
    void EngineStep();
    void DrainInput();
    void ResetRxText();
    void OnNoResponse();

    // Runs the form rules over the form model and the device state and applies them: reads the
    // controls first when an image is loaded, gives the decisions to the view, writes the form.
    void ApplyFormRules();

    // The port has closed under a running operation: ends it as a failed read ends (no reply
    // timer, no image loaded, the form rules applied); the caller then shows OnNoResponse.
    // Returns false, doing nothing, when no operation runs.
    bool EndOperationOnPortClose();

    // The window is going: stops the three timers and drops a running operation, without a
    // message and without a call on the view. The port is the caller's to close.
    void Shutdown();

    // The engine's state, for the session, the tests and the traces.
    Operation CurrentOperation() const { return operation_; }
    Step CurrentStep() const { return step_; }
    // The image and the form hold a complete device image.
    bool ImageValid() const { return imageValid_; }
    // The last probe found the monitor dialect.
    bool MonitorDialect() const { return monitorDialect_; }
    // The next device address a chunk goes to or comes from.
    int Address() const { return address_; }
    // The receive text: RxTextLength() bytes, then at least one zero byte.
    const char* RxText() const { return rxText_; }
    int RxTextLength() const { return rxTextLength_; }
    // Bytes received while the text was full (dropped); reset with the text.
    int RxDropped() const { return rxDropped_; }
    // The operation that ran last completed (a port that closed after its last answer does
    // not undo that; ImageValid then is false).
    bool Completed() const { return completed_; }
    // What the device holds when the write that ran last did not complete (failed, or still
    // running when asked): nothing once a write completed or a read started.
    const std::optional<WriteLeft>& LastWriteLeft() const { return writeLeft_; }
    // The no-response message is showing (its box is up): what the exchange explains.
    bool ReportingNoResponse() const { return reportingNoResponse_; }
    // The start-up image is no device's: no image loaded, no dialect known.
    void ForgetDevice();
    // An image file was loaded into the form while a port is in service: the form is as after
    // a Read (the dialect stays the one last probed).
    void MarkImageLoaded() { imageValid_ = true; }

private:
    // Runs steps back to back while they make progress, then arms or stops the poll timer.
    void RunPort();
    // Arms the poll timer when the port has work a later step must do, else stops it.
    void SchedulePoll();
    // Starts the port's work on the next turn of the event loop.
    void Kick();
    void ArmPoll(int ms);
    void StopPoll();
    bool HasPortWork() const;

    // `answerChars`: the length of the answer, its echo included, when it has one length
    // (PortOps::ExpectAnswer).
    void SendCommand(const uint8_t* bytes, int length, int waitMs, int answerChars = 0);
    void SendCommand(std::string_view text, int waitMs, int answerChars = 0);
    void AcceptReply();
    bool TextContains(std::string_view needle) const;
    // Every byte received since the last command, zero bytes included.
    std::string_view ReceivedText() const;
    // A malformed answer: send the command again after the line settles, or give up.
    void RefuseReply();
    void OnSettleTimer();

    void StepProbeMonitor();
    // A shell console that hears the monitor's rate refused the monitor probe or the first
    // monitor command after it (see monitor_steps.cpp).
    bool ShellRefusedMonitor() const;
    // Goes on as when the monitor probe finds no answer: the shell probe next.
    void TakeForShell();
    void StepProbeShell();
    void StepReadMonitor();
    bool StepShellOpening(Step stepAfterLock);
    void StepReadShell();
    void StepWriteMonitor();
    void StepWriteShell();

    // The last reply is in: waits for the device to finish (its prompt, when `prompt`, else a
    // quiet line), then FinishOperation. With `checkTail` bytes arriving meanwhile mean the
    // last answer was not whole (OnTailSeen).
    void ResetExchange();
    void BeginEnd(bool prompt, bool checkTail);
    void StepEnd();
    void OnEndTimer();
    void OnTailSeen();
    void OnTailQuiet();
    void FinishOperation();
    int QuietMsNow() const;
    // Takes in whatever the port holds now.
    void TakeInput();
    // Monitor read: bytes came after the accepted chunk (true: that chunk is asked again).
    bool ChunkTailSeen();
    void AskChunkAgain();
    void RetargetPreviousChunk();
    void StoreShellDump();

    void FormRefresh();
    void SetProgress(int position);
    // What every write does before its probe: 115,200 baud, the receive text cleared, the
    // progress window with the write text and range.
    void PrepareWrite();
    void StartWrite();
    std::string WriteProgressText();
    void EncodeForm();

    void OnCloseTimer();

    Operation operation_ = OP_IDLE;
    Step step_ = Step::kNone;
    bool awaitingReply_ = false;
    int32_t address_ = 0;
    int32_t endAddress_ = 0;
    int32_t readChunk_ = 0;
    int32_t writeChunk_ = 0;
    int32_t rxTextLength_ = 0;
    char rxText_[kRxTextSize] = {};
    int32_t rxDropped_ = 0;
    bool imageValid_ = false;
    bool monitorDialect_ = false;
    // Times the command in flight has been sent again after a malformed answer.
    int32_t retries_ = 0;

    HostWindow& host_;
    SessionView& view_;
    FormControls& controls_;
    PortOps& port_;
    EnvImage& image_;
    MainForm& form_;
    DeviceState& device_;
    bool progress_ = false;  // the current step changed something
    bool running_ = false;   // RunPort is on the stack (a host callback may re-enter)
    int pollArmedMs_ = -1;   // interval the poll timer runs with, -1 when stopped

    std::string command_;  // the command in flight, and its wait, for sending it again
    int commandWaitMs_ = 0;
    int commandAnswerChars_ = 0;
    bool settling_ = false;        // a malformed answer is running out before the retry
    int settledMs_ = 0;            // time spent settling for this retry
    uint64_t received_ = 0;        // bytes taken from the port, ever
    uint64_t receivedAtTick_ = 0;  // received_ when the settle timer last fired

    bool ending_ = false;            // the last reply is in; the device is finishing
    bool endOnPrompt_ = false;       // the end waits for the shell's prompt
    bool checkingTail_ = false;      // bytes during the end mean the last answer was not whole
    int endWaitedMs_ = 0;            // time spent in the end so far
    uint64_t receivedAtAccept_ = 0;  // received_ when the last reply was accepted
    bool chunkToCheck_ = false;      // a read chunk was accepted; the next send checks its tail
    int32_t acceptedChunk_ = 0;      // length of the chunk accepted last
    bool keepRetries_ = false;       // the next acceptance answers a chunk asked again
    bool suspectPrevious_ = false;   // a retry's answer began before its echo
    std::string acceptedText_;       // the read chunk's answer accepted last
    bool completed_ = false;         // the operation that ran last completed
    bool reportingNoResponse_ = false;
    std::optional<WriteLeft> writeLeft_;
};
