#pragma once
// The console engine's host on Qt Core's event loop, with no windows: timers and posted
// messages go through QtEventHost; the progress window, message boxes, the form's controls and
// focus are recorded (and offered to hooks), so headless tests and the benchmark can drive the
// engine and see what a window would have shown. The main window implements the same
// interface over its widgets.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/engine_host.h"
#include "platform/qt_event_host.h"

class ConsoleEngine;

class QtEngineHost : public EngineHost, private QtEventHost::Sink {
public:
    QtEngineHost();
    ~QtEngineHost() override;

    // Messages and timers are delivered to the engine once one is attached (and to
    // `onMessage` / `onTimer` for anything the engine does not take).
    void Attach(ConsoleEngine* engine) { engine_ = engine; }

    // HostWindow
    void PostMessage(uint32_t message, intptr_t lParam) override;
    void SetTimer(int id, int ms) override;
    void KillTimer(int id) override;
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;

    // EngineHost
    void ShowProgress(const std::string* text) override;
    void SetProgressText(const std::string& text) override;
    void CloseProgress() override;
    void SetProgressRange(int minimum, int maximum) override;
    void SetProgressPos(int position) override;
    void RepaintProgress() override;
    MainForm& Form() override { return form_; }
    DeviceState& Device() override { return device_; }
    bool UpdateData(bool saveAndValidate) override;
    void ApplyFormRules(bool imageValid, bool monitorDialect) override;
    void EnableControl(int id, bool enable) override;
    void FocusControl(int id) override;
    std::string Title() override;
    void ReportEncoderMessage(const std::string& message) override;

    bool IsTimerActive(int id) const { return events_.IsTimerActive(id); }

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
    int focusedControl() const { return focused_; }
    int progressCloses() const { return progressCloses_; }

    // Hooks (any may be empty).
    std::function<void()> onProgressClosed;
    std::function<int(const Message&)> onMessageBox;  // the answer; IDOK when empty
    std::function<void(uint32_t, intptr_t)> onMessage;
    std::function<void(int)> onTimer;

private:
    void OnPostedMessage(uint32_t message, intptr_t lParam) override;
    void OnTimer(int id) override;

    QtEventHost events_;
    ConsoleEngine* engine_ = nullptr;
    MainForm form_;
    DeviceState device_;
    Progress progress_;
    std::vector<Message> messages_;
    std::map<int, bool> enabled_;
    int focused_ = 0;
    int progressCloses_ = 0;
};
