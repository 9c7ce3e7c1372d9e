#pragma once
// What a device session (console/device_session.h) and its console engine show through their
// front end, beyond what every window offers (platform/host_window.h: posted messages, timers
// by ID, message boxes).
//
// Two interfaces, so that each front end gives only what it has:
// - SessionView, which every front end gives: the progress window, the title, the encoder's
//   messages and the ends of operations. The main window implements it over its widgets, a
//   command-line front end over its output, the tests over records.
// - FormControls, which only a front end with controls gives (the main window, and the tests
//   that record what the controls were told): the exchange between the form model and the
//   controls, the control decisions and the focus. A session without it keeps the form model
//   as the record.
//
// Neither is a HostWindow: a window that is a CDialog (and so a HostWindow already) derives
// from these too and has one HostWindow base.
//
// Every call happens on the window's thread.

#include <string>

#include "config/control_decisions.h"
#include "config/image_diff.h"

class FormControls {
public:
    virtual ~FormControls() = default;

    // true: controls into the session's form model (DeviceSession::Form()); false: the model
    // into the controls. The dialog framework's signature: a CDialog overrides it with
    // `bool UpdateData(bool save = true) override { return CDialog::UpdateData(save); }`.
    // The session goes on whatever the result (a refused field has been reported already).
    virtual bool UpdateData(bool saveAndValidate) = 0;

    // Enables and disables controls by ID and sets the labels by string ID, as decided by the
    // form rules or the port commands. The values it carries are in the form model already.
    virtual void ApplyControls(const ControlDecisions& decisions) = 0;

    // Puts the focus on a control (the Local IP Address after a refused write).
    virtual void FocusControl(int id) = 0;
};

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
