#pragma once
// A device session's window on Qt Core's event loop, with no widgets: timers and posted
// messages go through the widgetless window (qt/qt_host_window.h) to the attached
// session; the progress window, message
// boxes, the control decisions and the focus are recorded (and offered to hooks), so headless
// tests and the benchmark can drive a session and see what a window would have shown. The
// main window does the same over its widgets.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/session_view.h"
#include "qt/qt_host_window.h"

class DeviceSession;

class QtSessionHost : public QtHostWindow, public SessionView, public FormControls {
public:
    QtSessionHost();
    ~QtSessionHost() override;

    // Messages and timers are delivered to the session once one is attached (and to
    // `onMessage` / `onTimer` for anything the session does not take).
    void Attach(DeviceSession* session) { session_ = session; }

    // HostWindow
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;

    // SessionView
    void ShowProgress(const std::string* text) override;
    void SetProgressText(const std::string& text) override;
    void CloseProgress() override;
    void SetProgressRange(int minimum, int maximum) override;
    void SetProgressPos(int position) override;
    void RepaintProgress() override;
    std::string Title() override;
    void ReportEncoderMessage(const std::string& message) override;
    void OperationEnded(bool complete) override;

    // FormControls: the form model is the record; what the controls were told is kept.
    bool UpdateData(bool saveAndValidate) override {
        (void)saveAndValidate;
        return true;
    }
    void ApplyControls(const ControlDecisions& decisions) override;
    void FocusControl(int id) override;

    // What a window would show.
    struct Progress {
        bool open = false;
        std::string text;
        int minimum = 0;
        int maximum = 100;
        int position = 0;
        std::vector<int> positions;  // every position set since the window opened
        int repaints = 0;
    };
    struct Message {
        std::string text;
        std::string caption;
        unsigned flags = 0;
    };
    const Progress& progress() const { return progress_; }
    const std::vector<Message>& messages() const { return messages_; }
    // Enabled state last given to a control; absent when never set.
    std::optional<bool> Enabled(int id) const;
    // String last given to a label; absent when never set.
    std::optional<int> Label(int id) const;
    int focusedControl() const { return focused_; }
    int progressCloses() const { return progressCloses_; }
    // OperationEnded, in order.
    const std::vector<bool>& ended() const { return ended_; }

    // Hooks (any may be empty).
    std::function<void()> onProgressClosed;
    std::function<void(bool complete)> onOperationEnded;
    std::function<int(const Message&)> onMessageBox;  // the answer; IDOK when empty
    std::function<void(uint32_t, intptr_t)> onMessage;
    std::function<void(int)> onTimer;

private:
    void OnPostedMessage(uint32_t message, intptr_t lParam) override;
    void OnTimer(int id) override;

    DeviceSession* session_ = nullptr;
    Progress progress_;
    std::vector<Message> messages_;
    std::map<int, bool> enabled_;
    std::map<int, int> labels_;
    std::vector<bool> ended_;
    int focused_ = 0;
    int progressCloses_ = 0;
};
