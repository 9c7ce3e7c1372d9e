#pragma once
// What a device session (console/device_session.h) and its console engine show through their
// front end, beyond what every window offers (platform/host_window.h: posted messages, timers
// by ID, message boxes): the progress window, the exchange between the form model and the
// controls, the control decisions, the focus, the title and the encoder's messages.
//
// SessionView is not a HostWindow: a window that is a CDialog (and so a HostWindow already)
// derives from SessionView too and has one HostWindow base. The main window implements it
// over its widgets, a command-line front end over its output, the tests over records.
//
// Every call happens on the window's thread.

#include <string>

#include "config/control_decisions.h"
#include "config/image_diff.h"

class SessionView {
public:
    virtual ~SessionView() = default;

    // The progress window. ShowProgress creates it when none is open (an absent text leaves
    // the text line as it is); the others do nothing when none is open.
    virtual void ShowProgress(const std::string* text) = 0;
    virtual void SetProgressText(const std::string& text) = 0;
    virtual void CloseProgress() = 0;
    virtual void SetProgressRange(int minimum, int maximum) = 0;
    virtual void SetProgressPos(int position) = 0;
    // Invalidate the whole progress window and repaint it before returning.
    virtual void RepaintProgress() = 0;

    // What a view with controls does; a view without them (the command line, the tests'
    // recording host) keeps these defaults, so what it must give is the progress window, the
    // title and the messages.
    //
    // true: controls into the session's form model (DeviceSession::Form()); false: the model
    // into the controls. The dialog framework's signature: a CDialog overrides it with
    // `bool UpdateData(bool save = true) override { return CDialog::UpdateData(save); }`.
    // The session goes on whatever the result (a refused field has been reported already).
    // Without controls: true, nothing done (the form model is the record).
    virtual bool UpdateData(bool saveAndValidate) {
        (void)saveAndValidate;
        return true;
    }

    // Enables and disables controls by ID and sets the labels by string ID, as decided by the
    // form rules or the port commands. The values it carries are in the form model already.
    virtual void ApplyControls(const ControlDecisions& decisions) { (void)decisions; }

    // Puts the focus on a control (the Local IP Address after a refused write).
    virtual void FocusControl(int id) { (void)id; }

    // The window title: the caption of the session's error messages.
    virtual std::string Title() = 0;

    // A message of the image encoder (a WEP key text that does not convert); its caption is
    // the application's name.
    virtual void ReportEncoderMessage(const std::string& message) = 0;

    // An operation that started (Read, Write, Initialize ENV) has ended, after its last
    // message: complete (the device holds or gave the image), or not (no response, the port
    // closed). Front ends that wait for the end (a command-line tool, tests) hook in here.
    virtual void OperationEnded(bool complete) { (void)complete; }

    // A read-back that compared the device with what was sent (after a Write with verify on)
    // or with the form (Verify) has ended: `difference` names the settings the device holds
    // otherwise, empty when it holds them all. Called before OperationEnded; not at all when
    // the read-back got no answer (the no-response message says so).
    virtual void VerifyEnded(bool afterWrite, const image_diff::Difference& difference) {
        (void)afterWrite;
        (void)difference;
    }
};
