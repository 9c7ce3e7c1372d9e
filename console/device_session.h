#pragma once
// DeviceSession: one device on one COM port, with everything a front end works on for its
// whole life: the serial port object (CCommLib) with its own line settings (CommSettings) and
// port record (CommPort), the configuration image (EnvImage), the console engine, the form
// model (MainForm) and the device state decoded from the image (DeviceState). It offers the
// operations every front end needs: open a COM port, close it, Read, Write, Initialize ENV,
// the form rules, and read access to the engine's flags. Qt-free; one thread (the window's).
//
// The session holds no globals: several sessions run side by side on one event loop, each on
// its own port with its own HostWindow (timer IDs and posted messages are per window). A
// second session on a port that another already has is refused by the open ("Cannot open
// COMn", in use by another program) and stays closed.
//
// Wiring a front end:
//
//   class CRallycfgDlg : public CDialogWithUi<Ui::MainDialog>, public SessionView,
//                        public FormControls {
//       DeviceSession m_session{*this, *this, this};   // the HostWindow, view and controls
//       bool OnInitDialog() override;  // the COM list from CCommLib::EnumeratePorts and
//                                      // PortListItems (serial/port_list.h), then Initialize()
//       void OnMessage(uint32_t m, intptr_t l) override {
//           if (!m_session.OnMessage(m, l)) CDialog::OnMessage(m, l);
//       }
//       void OnTimer(int id) override { m_session.OnTimer(id); }
//       void OnDestroy() override { CDialog::OnDestroy(); m_session.Shutdown(); }
//       bool UpdateData(bool save = true) override { return CDialog::UpdateData(save); }
//       void ApplyControls(const ControlDecisions& d) override;   // EnableControl, labels
//       void FocusControl(int id) override;
//       ... the progress operations (ProgressWindowOwner), Title, ReportEncoderMessage
//   };
//
// - The HostWindow is the port's owner: it receives the watcher's WM_PORT_NOTIFY and the
//   open's WM_PORT_OPENED, and hands every posted message to OnMessage and every timer to
//   OnTimer (both return false for what is not the session's: the window's own messages and
//   timers). The session's timers are ConsoleEngine::TIMER_POLL (3333), TIMER_REPLY (1000) and
//   TIMER_CLOSE (6); a window keeps its own timers off these IDs.
// - Open calls OpenPort(PortNumberFromName(the COM box's text).value_or(0)), Close
//   ClosePort(), Read Read(), Write Write(), Initialize ENV InitializeEnv(); DHCP, EAPoL, the mode and WLAN Mode lists and Multi Conn. call
//   ApplyFormRules() after their own rule (which changes the form model: write it to the
//   controls first, since the rules read the controls when an image is loaded).
// - The window exchanges Form() with its controls in UpdateData and applies what
//   ApplyControls gets; it decides nothing about enables or labels itself, beyond its own
//   Flow Control rule.
// - No idle hook and no poll timer of the window's own: the engine arms what it needs.
// - A headless front end (a command-line tool) gives the session a HostWindow over a
//   QtEventHost on QCoreApplication (qt/qt_event_host.h: posted messages and timers to
//   OnMessage and OnTimer; MessageBox prints an error line) and a view that prints progress;
//   it waits for SessionView::OperationEnded. The tests give it a manual clock
//   (tests/console/fake_host.h) or the recording host on Qt Core (tests/support).
// - The window outlives the session, and stops handing messages to it once it is gone.

#include <cstdint>
#include <functional>
#include <optional>

#include "config/env_image.h"
#include "config/form_model.h"
#include "config/image_diff.h"
#include "console/device_log.h"
#include "console/engine.h"
#include "console/port_ops.h"
#include "console/session_view.h"
#include "platform/host_window.h"
#include "serial/comm.h"

class DeviceSession {
public:
    // Gives the port operations the session is to run on, around its own (`real`, over its
    // CCommLib, CommSettings and CommPort): a bench counts what crosses the line, a test
    // scripts a device. What it returns must outlive the session.
    using PortOpsWrap = std::function<PortOps&(CommPortOps& real)>;

    // Calls nothing on `window`, `view` or `controls`, so a window can pass itself from its
    // constructor. `controls`: the front end's controls, absent for one without them (the
    // command line). The image is the start-up image, decoded into the form; no port is open.
    DeviceSession(HostWindow& window, SessionView& view, FormControls* controls = nullptr,
                  const PortOpsWrap& wrap = nullptr);
    // Shutdown().
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // The window's opening, once its controls exist (and its COM port list is filled, with
    // Form().m_portCount set): the start-up image decoded into the form, the form written, the
    // form rules applied (the device commands disabled), Close disabled, the line settings
    // set to 115,200 baud 8N1 without flow control.
    void Initialize();

    // The Open command for COMn (a number outside 0..65535 opens COM0, which no port is):
    // 115,200 baud; when that port is already open only its settings are
    // applied again (queues emptied); when another is open, it is closed and this one opened.
    // The outcome arrives as posted messages: the port in service (Read and Close enabled,
    // Open and the COM box disabled), or the failure message and the deferred close.
    void OpenPort(int comNumber);
    // The Close command: asks for the deferred close (pending output dropped, received input
    // taken in, then the port closed; Open and the COM box enabled, the device commands
    // disabled). Nothing when the port is not in service.
    void ClosePort();
    // The watcher runs: commands can reach the device.
    bool PortInService() const;
    // The COM number of the open port, 0 when none is open.
    int PortNumber() const;

    // The device commands. Each returns true when it started an operation, which then ends by
    // itself (OperationEnded): complete, with the no-response message, or when the port closes.
    // They start nothing and return false while an operation runs or the port is not in
    // service, and Write when the local IP check refused the form (its message shown).
    bool Read();
    bool Write();
    bool InitializeEnv();
    // Reads the device back and compares offsets 32-479 with the form as Write would send it,
    // without writing; the form is left as it was. The outcome goes to SessionView::VerifyEnded.
    bool Verify();
    // With it on, each Write, Initialize ENV and WriteImage that completes is followed by a
    // read-back compared with what was sent, in the same progress window; the operation ends
    // (OperationEnded) after it. Off at construction.
    void SetVerifyAfterWrite(bool on) { verifyAfterWrite_ = on; }
    bool VerifyAfterWrite() const { return verifyAfterWrite_; }
    // Writes offsets 32-479 of `image` byte for byte, as Write sends them but without the form:
    // they replace those offsets of the session's image (offsets 0-31, the identity, are never
    // sent and stay the session's). No local IP check: the caller checks the image it gives.
    bool WriteImage(const EnvImage& image);
    // An operation runs.
    bool Busy() const;

    // The form rules over the form model and the device state, applied to the controls.
    void ApplyFormRules();

    // A message posted to the window / a timer of the window. False when it is not the
    // session's.
    bool OnMessage(uint32_t message, intptr_t lParam);
    bool OnTimer(int id);

    // The window is going: closes the port at once (the watcher joined), stops the session's
    // timers and drops a running operation without a message. Calls nothing on the view.
    void Shutdown();

    // The image and the form hold a complete device image.
    bool ImageValid() const { return engine_.ImageValid(); }
    // The last probe found the monitor dialect.
    bool MonitorDialect() const { return engine_.MonitorDialect(); }
    // What the device holds when the last write did not complete (ended with no response, or
    // still running); nothing once a write completed or a read started. WriteLeftText says it.
    std::optional<WriteLeft> LastWriteLeft() const { return engine_.LastWriteLeft(); }

    // The form model the window exchanges with its controls (and the dialogs that keep their
    // state with it); the device state the decoder took from the image.
    MainForm& Form() { return form_; }
    const MainForm& Form() const { return form_; }
    const DeviceState& Device() const { return device_; }
    // The image: read by the front ends, changed only by the password (the next Write
    // carries it).
    EnvImage& Image() { return image_; }
    const EnvImage& Image() const { return image_; }

    // Image files. The image the device holds as far as the session knows: that of the last
    // Read or Write that completed (a Write's offsets 0-31 are those read before). None
    // before the first.
    const std::optional<EnvImage>& DeviceImage() const { return deviceImage_; }
    // The image a Write would send now: the form (read from the controls) encoded over the
    // session's image, without the local IP check and without changing the session's image.
    EnvImage ImageOfForm();
    // The settings in which the form differs from what the device holds (from offset 32 on,
    // what a Write sends); against the image loaded by OpenImage while no device image is
    // known, against the start-up image before either.
    image_diff::Difference FormChanges();
    // The same for the form model as it stands (the controls not read).
    image_diff::Difference ModelChanges();
    // The product code of `image` differs from that of the device read last.
    bool OtherProduct(const EnvImage& image) const;
    // Loads a file's image into the form as a Read would have: decoded, written to the
    // controls, the form rules applied. Its offsets 0-31 (the identity) show in the form but
    // are never sent. While a port is in service the form is then as after a Read (the image
    // valid); while none is, only shown. Nothing while an operation runs (false).
    bool OpenImage(const EnvImage& image);

    // What went over the line and what it suggests (console/device_log.h): shown by the
    // front ends (the details of a failure, a live view, the command line's -v and --log).
    DeviceLog& Log() { return log_; }
    const DeviceLog& Log() const { return log_; }

    // For tests, benches and traces.
    const ConsoleEngine& Engine() const { return engine_; }
    const CommSettings& Settings() const { return settings_; }
    const CommPort& Port() const { return port_; }

private:
    // Runs a device command unless one runs or the port is not in service; true when it
    // started an operation.
    bool Start(void (ConsoleEngine::*command)(), const char* what);
    // Tells the view when the call that ran found an operation running and left none.
    void NoteEnd(bool wasBusy);
    EnvImage EncodedOver(const EnvImage& image);
    // After a write: starts the read-back. False when it could not start.
    bool StartReadBack(bool afterWrite);
    // The read-back has ended: compares, puts the form back to what was sent, reports.
    void EndReadBack();
    bool HoldsProgress() const;

    // Between the engine and the front end: keeps the progress window open from a write that
    // completed to its read-back, and stands in for the controls of a front end without them
    // (the form model is then the record).
    class ViewRelay : public SessionView, public FormControls {
    public:
        ViewRelay(DeviceSession& session, SessionView& view, FormControls* controls)
            : session_(session), view_(view), controls_(controls) {}
        void ShowProgress(const std::string* text) override { view_.ShowProgress(text); }
        void SetProgressText(const std::string& text) override { view_.SetProgressText(text); }
        void CloseProgress() override {
            if (!session_.HoldsProgress())
                view_.CloseProgress();
        }
        void SetProgressRange(int minimum, int maximum) override {
            view_.SetProgressRange(minimum, maximum);
        }
        void SetProgressPos(int position) override { view_.SetProgressPos(position); }
        void RepaintProgress() override { view_.RepaintProgress(); }
        std::string Title() override { return view_.Title(); }
        void ReportEncoderMessage(const std::string& m) override { view_.ReportEncoderMessage(m); }
        void OperationEnded(bool complete) override {
            session_.log_.Flush();
            view_.OperationEnded(complete);
        }
        bool UpdateData(bool save) override {
            return controls_ ? controls_->UpdateData(save) : true;
        }
        void ApplyControls(const ControlDecisions& d) override {
            if (controls_)
                controls_->ApplyControls(d);
        }
        void FocusControl(int id) override {
            if (controls_)
                controls_->FocusControl(id);
        }

    private:
        DeviceSession& session_;
        SessionView& view_;
        FormControls* controls_;
    };

    // Between the engine and serial port and the window: the no-response and open-failure
    // messages go out with what the log shows and suggests, for the window's Details.
    class HostRelay : public HostWindow {
    public:
        HostRelay(DeviceSession& session, HostWindow& window)
            : session_(session), window_(window) {}
        void PostMessage(uint32_t message, intptr_t lParam) override {
            window_.PostMessage(message, lParam);  // any thread: keeps no state of its own
        }
        void SetTimer(int id, int ms) override { window_.SetTimer(id, ms); }
        void KillTimer(int id) override { window_.KillTimer(id); }
        int MessageBox(const std::string& text, const std::string& caption,
                       unsigned flags) override;
        int MessageBoxWithDetails(const std::string& text, const std::string& caption,
                                  unsigned flags, const std::string& details) override {
            return window_.MessageBoxWithDetails(text, caption, flags, details);
        }

    private:
        DeviceSession& session_;
        HostWindow& window_;
    };

    HostWindow& window_;
    SessionView& view_;
    ViewRelay relay_;
    HostRelay hostRelay_;  // the engine's and the port's window
    CommSettings settings_;
    CommPort port_;  // before lib_: the watcher never outlives the record
    CCommLib lib_;
    CommPortOps commOps_;
    PortOps& ops_;
    DeviceLog log_;
    LoggingPortOps logOps_;  // the engine's view of ops_
    EnvImage image_;
    MainForm form_;
    DeviceState device_;
    ConsoleEngine engine_;
    std::optional<EnvImage> deviceImage_;
    bool opening_ = false;  // the port's open runs (its failure message shows within it)
    bool writing_ = false;  // the operation that runs sends an image
    bool verifyAfterWrite_ = false;
    bool readBackPending_ = false;  // a write runs that a read-back is to follow
    bool readingBack_ = false;      // the read-back runs
    bool readBackAfterWrite_ = false;
    EnvImage sent_;      // what the read-back compares with
    EnvImage baseline_;  // what FormChanges compares with
};
