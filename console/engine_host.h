#pragma once
// What the console engine needs of its window, beyond posted messages, timers by ID and
// message boxes: the progress window, the form and its controls. The main window implements
// it; tests/support/qt_engine_host.h is the headless implementation on Qt Core's event loop, and
// the tests use one with a manual clock.
//
// Every call happens on the window's thread.
//
// Wiring a window to the engine:
// - it is the port's owner (the HostWindow given to CCommLib::Open), and hands every posted
//   WM_PORT_NOTIFY / WM_PORT_OPENED to ConsoleEngine::OnMessage and every tick of TIMER_POLL,
//   TIMER_REPLY and TIMER_CLOSE to ConsoleEngine::OnTimer;
// - its Read (1030), Write (1033) and Initialize ENV (1074) buttons call OnReadCommand,
//   OnWriteCommand and OnFactoryResetCommand;
// - it needs no idle hook and need not start TIMER_POLL: the engine arms it when the port has
//   work. A window that derives from CDialog can also take this interface over itself: one
//   function per name overrides both bases (PostMessage, SetTimer, KillTimer, MessageBox,
//   UpdateData have the framework's signatures); otherwise a small adapter object forwards.

#include <string>

#include "config/form_model.h"
#include "platform/host_window.h"

class EngineHost : public HostWindow {
public:
    // The progress window. ShowProgress creates it when none is open (an absent text leaves the
    // text line as it is); the others do nothing when none is open.
    virtual void ShowProgress(const std::string* text) = 0;
    virtual void SetProgressText(const std::string& text) = 0;
    virtual void CloseProgress() = 0;
    virtual void SetProgressRange(int minimum, int maximum) = 0;
    virtual void SetProgressPos(int position) = 0;
    // Invalidate the whole progress window and repaint it before returning.
    virtual void RepaintProgress() = 0;

    // The form's values and the device state the decoder fills; owned by the window.
    virtual MainForm& Form() = 0;
    virtual DeviceState& Device() = 0;
    // true: controls into Form(); false: Form() into the controls. The same signature as the
    // dialog framework's, so a window can take it over directly. The engine, like the commands
    // it comes from, goes on whatever the result (a refused field has been reported already).
    virtual bool UpdateData(bool saveAndValidate) = 0;
    // Runs the form rules over Form() and Device() and applies them to the controls (enables,
    // forced values, labels).
    virtual void ApplyFormRules(bool imageValid, bool monitorDialect) = 0;

    virtual void EnableControl(int id, bool enable) = 0;
    virtual void FocusControl(int id) = 0;

    // The window title (caption of the engine's error messages).
    virtual std::string Title() = 0;
    // A message of the image encoder (a WEP key text that does not convert).
    virtual void ReportEncoderMessage(const std::string& message) = 0;
};
