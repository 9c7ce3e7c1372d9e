#pragma once
// CDialog: every window of the program. A dialog object exists without its controls; they are
// built from the dialog's template each time it runs (DoModal or Create) and torn down when the
// run ends, so each run starts from the template, as the form logic expects. The members
// (form values, control handles) outlive the runs.
//
// Templates are Qt Designer .ui files. Each control carries its numeric ID in the dynamic
// property "controlId" (kControlIdProperty), written in the .ui as
//     <property name="controlId" stdset="0"><number>1030</number></property>
// (stdset="0" marks it dynamic; without it uic emits a setter call that does not exist).
// IDs 1 (IDOK) and 2 (IDCANCEL) are the OK and Cancel buttons: their clicks reach OnOK and
// OnCancel unless a handler is registered for the ID. Do not also connect them to
// accept()/reject() in the .ui.
//
// A concrete dialog provides its template by overriding SetupTemplate (typically with its
// uic class, see CDialogWithUi below, or a std::unique_ptr<Ui::X> of its own), or by a
// factory registered for its template ID.
//
// Notifications (clicked, selection changed, lost focus) report what the user does, however
// the control is operated: mouse, keyboard or the accessibility layer's actions (Press, Toggle,
// SetFocus, an item's Toggle in a list's popup). What the program does to its controls reports
// nothing: while the form is exchanged and while the framework's operations enable, disable,
// show, focus, check, select or set the text of controls, notifications are held back (dropped),
// including those Qt raises along the way, such as the focus leaving an edit that is disabled.

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "framework/controls.h"
#include "framework/data_exchange.h"
#include "framework/message_box.h"
#include "framework/notification_hold.h"
#include "framework/strings.h"
#include "platform/host_window.h"

class QtEventHost;
class CDialog;

inline constexpr char kControlIdProperty[] = "controlId";

// Template ID -> builder of the controls on a dialog. For dialogs created by ID alone.
using TemplateFactory = std::function<void(QDialog* window)>;
void RegisterDialogTemplate(int templateId, TemplateFactory factory);
bool HasDialogTemplate(int templateId);

// Gives `font` to `root` and every widget below it, at every depth.
void SetFontOnDescendants(QWidget* root, const QFont& font);

// Ends every running modal dialog (their DoModal returns -1) once the event loop gets to it.
// The code is kept for the application's exit.
void PostQuitMessage(int exitCode);
std::optional<int> QuitCode();

class CDialog : public QDialog, public HostWindow, public ExchangeWindow, public NotificationGate {
    Q_OBJECT
public:
    explicit CDialog(int templateId, QWidget* parent = nullptr);
    ~CDialog() override;

    int TemplateId() const override { return templateId_; }

    // Builds the controls, writes the members into them, runs OnInitDialog, shows the window
    // and runs it to its end. Returns the end code (1 OK, 2 Cancel, what EndDialog gave;
    // -1 when already running or ended by PostQuitMessage). The controls are gone afterwards.
    int DoModal();
    // Modeless: builds and shows the window, returns at once. False when it already exists.
    bool Create(QWidget* parent = nullptr);
    // Tears down a modeless window (safe from the window's own handlers).
    void DestroyWindow();
    // True while the controls exist (between building and teardown).
    bool HasWindow() const { return built_; }
    bool IsRunningModal() const { return modal_; }

    // Ends a modal run with `result`; on a modeless window, hides it.
    void EndDialog(int result);

    // true: controls -> members, with checks; false: members -> controls. False when a field
    // was refused (its prompt shown, the focus on it, the rest of DoDataExchange not run).
    bool UpdateData(bool saveAndValidate = true);
    // Reads the controls into the members as UpdateData(true) does, but a field that does not
    // convert only ends the reading (false), without its prompt or a focus move: for looking
    // at the form while the user is still typing.
    bool ReadQuietly();

    // For tests: builds the template (no window may exist), runs DoDataExchange in both
    // directions with nothing moved, tears the template down again and lists what does not
    // match: bindings whose ID the template lacks, controls of another kind than their binding
    // wants, IDs the template uses twice. Empty when every binding fits. Controls that the
    // dialog adds in OnInitDialog are not there to be seen.
    QStringList AuditBindings();

    // Controls by ID (null when the window or the control does not exist).
    QWidget* GetDlgItem(int id) const override;
    template <class W>
    W* GetDlgItemAs(int id) const {
        return qobject_cast<W*>(GetDlgItem(id));
    }
    int ControlId(const QWidget* widget) const;  // -1 when it carries none
    void EnableControl(int id, bool enable);
    bool IsControlEnabled(int id) const;
    void SetDlgItemText(int id, const QString& text);
    QString GetDlgItemText(int id) const;
    void CheckDlgButton(int id, int check);  // 0, 1 (2 for a tristate box)
    int IsDlgButtonChecked(int id) const;    // 0, 1, 2
    // Focus to the control, selecting an edit's text. Later focus moves are not held back.
    void GotoDlgCtrl(int id);
    void GotoDlgCtrl(QWidget* control) override;
    void SetWindowText(const QString& title) { setWindowTitle(title); }

    // The dialog font: given now to every widget of the window at every depth, and again to
    // the controls of later runs.
    void SetDialogFont(const QFont& font);
    static QString LoadString(int id) { return LoadQString(id); }

    // Notifications routed by control ID. A later registration for the same ID replaces the
    // earlier one; registering in the constructor or in OnInitDialog are both fine.
    using Handler = std::function<void()>;
    // Button or check box operated by the user: clicked, Space, its mnemonic, or the
    // accessibility Press or Toggle action.
    void OnClicked(int id, Handler handler);
    // Combo selection made by the user: mouse, keys, wheel, or an item's accessibility Toggle.
    void OnSelChange(int id, Handler handler);
    // Edit lost the focus to another control by the user's doing (not when a box or menu
    // opens, not for the program's own focus moves, and not while such a handler runs).
    void OnKillFocus(int id, Handler handler);
    // Posted messages by number (OnMessage's default dispatches here).
    void OnPosted(uint32_t message, std::function<void(intptr_t lParam)> handler);

    // HostWindow. PostMessage is safe from any thread; messages are delivered in order on the
    // window's thread while the window exists (and dropped otherwise). Timers run on the
    // window's thread and all stop when the window is torn down.
    void PostMessage(uint32_t message, intptr_t lParam) override;
    void SetTimer(int id, int ms) override;
    void KillTimer(int id) override;
    bool IsTimerActive(int id) const;
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    int MessageBoxWithDetails(const std::string& text, const std::string& caption, unsigned flags,
                              const std::string& details) override;
    // A box owned by this window. Returns IDOK, IDYES or IDNO.
    int MessageBoxA(const QString& text, const QString& caption,
                    unsigned flags = win::MB_OK) override;

protected:
    // A builder of the controls on `window` that returns the object describing them (the uic
    // class), kept until teardown; TemplateObject() gives it while the window exists.
    using TemplateBuilder = std::function<std::shared_ptr<void>(QDialog* window)>;
    void SetTemplateBuilder(TemplateBuilder builder) { builder_ = std::move(builder); }
    // The builder for uic class `Ui` (complete where this is instantiated).
    template <class Ui>
    static TemplateBuilder UicTemplate() {
        return [](QDialog* window) -> std::shared_ptr<void> {
            auto ui = std::make_shared<Ui>();
            ui->setupUi(window);
            return ui;
        };
    }
    void* TemplateObject() const { return templateObject_.get(); }

    // Builds the controls on `window` (this dialog). Default: the builder set above, else the
    // factory registered for the template ID.
    virtual void SetupTemplate(QDialog* window);
    // Called at teardown, before the controls are deleted: drop pointers into them.
    virtual void ReleaseTemplate() {}

    virtual void DoDataExchange(CDataExchange& dx);
    // After the controls exist and the members are in them, before the window shows. Return
    // true to have the first control in tab order focused; false when it set the focus itself.
    virtual bool OnInitDialog();
    // Default: UpdateData(true), then EndDialog(IDOK). Enter and the OK button (ID 1) reach it.
    virtual void OnOK();
    // Default: EndDialog(IDCANCEL). Escape, the Cancel button (ID 2) and OnClose reach it.
    virtual void OnCancel();
    // The close box (and Alt+F4). Default: OnCancel(). The window stays open unless ended.
    virtual void OnClose();
    // The window is going (end of a run, DestroyWindow): the controls and timers still exist.
    // Not called from the destructor; destroy a modeless window before its object.
    virtual void OnDestroy();
    // Timer `id` ticked.
    virtual void OnTimer(int id);
    // A posted message. Default: the handler registered with OnPosted, if any.
    virtual void OnMessage(uint32_t message, intptr_t lParam);
    // While this dialog's modal loop has nothing to do. Return true to be called again
    // (count goes up) before the loop waits; false to wait for the next event.
    virtual bool OnKickIdle(int count);

    // QDialog plumbing: routed to the hooks above.
    void accept() override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class HostSink;
    friend class HostSink;

    bool BuildWindow();
    void TearDownWindow(bool deferDelete, bool announce = true);
    void ConnectControl(int id, QWidget* widget);
    void FocusFirstControl();
    void DispatchClicked(int id);
    void DispatchSelChange(int id);
    void DispatchKillFocus(int id);
    void Deliver(uint32_t message, intptr_t lParam);
    void Tick(int id);
    void ArmIdle();

    const int templateId_;
    bool built_ = false;
    bool modal_ = false;
    bool initialising_ = false;
    bool inKillFocus_ = false;
    bool destroying_ = false;
    QStringList templateProblems_;         // found by the last BuildWindow
    std::optional<int> pendingEnd_;        // EndDialog called from OnInitDialog
    QPointer<QPushButton> defaultButton_;  // the template's default button
    int idleCount_ = 0;
    std::map<int, QPointer<QWidget>> controls_;
    std::map<int, Handler> clicked_;
    std::map<int, Handler> selChange_;
    std::map<int, Handler> killFocus_;
    std::map<uint32_t, std::function<void(intptr_t)>> posted_;
    std::set<int> timers_;
    std::optional<QFont> font_;
    TemplateBuilder builder_;
    std::shared_ptr<void> templateObject_;
    std::unique_ptr<HostSink> sink_;
    std::unique_ptr<QtEventHost> host_;
    QMetaObject::Connection idleConnection_;
};

// A dialog whose template is the uic class `Ui`: ui() gives typed access to the controls
// while the window exists (null otherwise). `Ui` may be only declared where the dialog class is
// declared; it must be complete where the dialog's constructor is defined (its .cpp, which
// includes the ui_*.h header).
template <class Ui>
class CDialogWithUi : public CDialog {
public:
    explicit CDialogWithUi(int templateId, QWidget* parent = nullptr)
        : CDialog(templateId, parent) {
        SetTemplateBuilder(UicTemplate<Ui>());
    }

protected:
    Ui* ui() const { return static_cast<Ui*>(TemplateObject()); }
};
