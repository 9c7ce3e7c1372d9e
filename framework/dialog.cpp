#include "framework/dialog.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <algorithm>
#include <memory>
#include <vector>

#include "framework/contents_combo_box.h"
#include "qt/qt_event_host.h"

namespace {
std::map<int, TemplateFactory>& Templates() {
    static std::map<int, TemplateFactory> templates;
    return templates;
}

// The modal runs in progress, innermost last, for PostQuitMessage.
std::vector<QPointer<CDialog>>& ModalRuns() {
    static std::vector<QPointer<CDialog>> runs;
    return runs;
}

std::optional<int>& QuitCodeStore() {
    static std::optional<int> code;
    return code;
}

// Sets a flag for the lifetime of a scope.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = saved_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool saved_;
};

bool IsEditControl(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(w) != nullptr ||
           qobject_cast<const QTextEdit*>(w) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(w) != nullptr;
}
}  // namespace

void RegisterDialogTemplate(int templateId, TemplateFactory factory) {
    Templates()[templateId] = std::move(factory);
}

bool HasDialogTemplate(int templateId) {
    return Templates().count(templateId) != 0;
}

void SetFontOnDescendants(QWidget* root, const QFont& font) {
    if (root == nullptr)
        return;
    root->setFont(font);
    for (QObject* child : root->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w == nullptr)
            continue;
        // Secondary dialogs parented to this window are windows of their own.
        if (w->isWindow() && qobject_cast<QDialog*>(w) != nullptr)
            continue;
        // A list takes the font from its parent, and its popup (a window that takes its
        // list's font) from the list: a font of its own would make Qt build the popup now.
        // One with a font of its own already (a changed field's bold) gets the new one.
        if (qobject_cast<QComboBox*>(w) != nullptr && !w->isWindow() &&
            !w->testAttribute(Qt::WA_SetFont))
            continue;
        SetFontOnDescendants(w, font);
    }
}

void PostQuitMessage(int exitCode) {
    QMetaObject::invokeMethod(
        qApp,
        [exitCode] {
            QuitCodeStore() = exitCode;
            const std::vector<QPointer<CDialog>> runs = ModalRuns();
            for (auto it = runs.rbegin(); it != runs.rend(); ++it)
                if (*it)
                    (*it)->EndDialog(-1);
        },
        Qt::QueuedConnection);
}

std::optional<int> QuitCode() {
    return QuitCodeStore();
}

// ---- event host adapter

class CDialog::HostSink : public QtEventHost::Sink {
public:
    explicit HostSink(CDialog& dialog) : dialog_(dialog) {}
    void OnPostedMessage(uint32_t message, intptr_t lParam) override {
        dialog_.Deliver(message, lParam);
    }
    void OnTimer(int id) override { dialog_.Tick(id); }

private:
    CDialog& dialog_;
};

// ---- construction and runs

CDialog::CDialog(int templateId, QWidget* parent)
    : QDialog(parent),
      templateId_(templateId),
      sink_(std::make_unique<HostSink>(*this)),
      host_(std::make_unique<QtEventHost>(*sink_)) {}

CDialog::~CDialog() {
    host_.reset();       // no tick or message reaches a half-destroyed dialog
    destroying_ = true;  // the derived part is gone: no OnDestroy from here
    if (built_)
        TearDownWindow(false);
}

int CDialog::DoModal() {
    if (built_ || modal_)
        return -1;
    BuildWindow();
    modal_ = true;
    ModalRuns().emplace_back(this);

    pendingEnd_.reset();
    {
        FlagScope init(initialising_);
        UpdateData(false);
        if (OnInitDialog())
            FocusFirstControl();
    }
    int result = 0;
    if (pendingEnd_) {
        result = *pendingEnd_;
    } else {
        ArmIdle();
        result = exec();
    }
    QObject::disconnect(idleConnection_);

    auto& runs = ModalRuns();
    runs.erase(std::remove(runs.begin(), runs.end(), QPointer<CDialog>(this)), runs.end());
    modal_ = false;
    TearDownWindow(false);
    return result;
}

bool CDialog::Create(QWidget* parent) {
    if (built_ || modal_)
        return false;
    if (parent != nullptr && parent != parentWidget())
        setParent(parent, windowFlags());
    BuildWindow();
    pendingEnd_.reset();
    {
        FlagScope init(initialising_);
        UpdateData(false);
        if (OnInitDialog())
            FocusFirstControl();
    }
    if (!pendingEnd_)
        show();
    return true;
}

void CDialog::DestroyWindow() {
    if (!built_ || modal_)
        return;
    TearDownWindow(true);
}

void CDialog::EndDialog(int result) {
    if (initialising_) {
        pendingEnd_ = result;
    } else if (modal_) {
        done(result);
    } else if (built_) {
        setResult(result);
        hide();
    }
}

bool CDialog::BuildWindow() {
    // A font known before the template is built is the one its controls are made with: they
    // measure their texts once, in it, not first in the application's font.
    if (font_)
        setFont(*font_);
    SetupTemplate(this);

    controls_.clear();
    templateProblems_.clear();
    for (QWidget* w : findChildren<QWidget*>()) {
        const int id = ControlId(w);
        if (id == -1)
            continue;
        if (controls_.count(id) != 0) {
            templateProblems_ << QStringLiteral("template %1, control %2: the ID is used twice")
                                     .arg(templateId_)
                                     .arg(id);
            qWarning("%s", qPrintable(templateProblems_.back()));
            continue;
        }
        controls_[id] = w;
        ConnectControl(id, w);
    }
    defaultButton_ = nullptr;
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (b->isDefault()) {
            defaultButton_ = b;
            break;
        }
    }
    // Lists start with no selection, as the forms expect; their code selects what it wants.
    NotificationHold hold(this);
    for (QComboBox* c : findChildren<QComboBox*>())
        c->setCurrentIndex(-1);
    if (font_)
        SetFontOnDescendants(this, *font_);
    built_ = true;
    return true;
}

void CDialog::TearDownWindow(bool deferDelete, bool announce) {
    if (announce && !destroying_) {
        FlagScope going(destroying_);
        OnDestroy();
    }
    for (int id : timers_)
        if (host_)
            host_->KillTimer(id);
    timers_.clear();
    QObject::disconnect(idleConnection_);
    ReleaseTemplate();
    templateObject_.reset();
    built_ = false;
    controls_.clear();
    defaultButton_ = nullptr;
    hide();

    delete layout();
    const QObjectList children = this->children();
    for (QObject* child : children) {
        auto* w = qobject_cast<QWidget*>(child);
        // Windows parented to this one (secondary dialogs, boxes) are not template controls.
        if (w == nullptr || w->isWindow())
            continue;
        if (deferDelete) {
            // The caller may be a handler of one of these widgets: delete them once it returns.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        } else {
            delete w;
        }
    }
}

void CDialog::SetupTemplate(QDialog* window) {
    if (builder_) {
        templateObject_ = builder_(window);
        return;
    }
    auto it = Templates().find(templateId_);
    if (it == Templates().end()) {
        qWarning("no dialog template %d", templateId_);
        return;
    }
    it->second(window);
}

void CDialog::ConnectControl(int id, QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        // A click (mouse, Space, mnemonic, the accessibility Press action) toggles a check box
        // between pressed and released, then reports clicked. The accessibility Toggle action
        // (switch access, voice control) only toggles: outside a click, and when the program is
        // not changing the box itself, a toggle is the user's and counts as a click.
        auto pressing = std::make_shared<bool>(false);
        connect(button, &QAbstractButton::pressed, this, [pressing] { *pressing = true; });
        connect(button, &QAbstractButton::released, this, [pressing] { *pressing = false; });
        connect(button, &QAbstractButton::clicked, this, [this, id, pressing] {
            *pressing = false;
            DispatchClicked(id);
        });
        connect(button, &QAbstractButton::toggled, this, [this, id, button, pressing](bool on) {
            if (*pressing)
                return;
            // Unticked because the user picked another button of its exclusive group.
            const bool exclusive =
                button->autoExclusive() || (button->group() && button->group()->exclusive());
            if (!on && exclusive)
                return;
            DispatchClicked(id);
        });
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        connect(combo, &QComboBox::activated, this, [this, id] { DispatchSelChange(id); });
        // The accessibility layer picks an item of the list by selecting it (the item's Toggle
        // action) without making it the list's current item, which the mouse and the keys
        // always do first. Such a pick is the user's choice: commit it the way Enter in the
        // list does, which closes the popup, selects the item and reports it as activated.
        // It picks from the list's view, which it reaches first: the view (a popup of a dozen
        // widgets) is not built for this before.
        WhenListViewReached(combo, this, [this](QAbstractItemView* view) {
            connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                    [this, view](const QItemSelection& selected) {
                        if (NotificationsHeld() || selected.indexes().isEmpty())
                            return;
                        const QModelIndex picked = selected.indexes().constFirst();
                        if (picked == view->currentIndex())
                            return;
                        view->setCurrentIndex(picked);
                        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                        QCoreApplication::sendEvent(view, &enter);
                    });
        });
    } else if (IsEditControl(widget)) {
        widget->installEventFilter(this);
    }
}

void CDialog::FocusFirstControl() {
    for (QWidget* w = nextInFocusChain(); w != nullptr && w != this; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
            w->isVisibleTo(this)) {
            GotoDlgCtrl(w);
            return;
        }
    }
}

// ---- data exchange

void CDialog::DoDataExchange(CDataExchange&) {}

bool CDialog::UpdateData(bool saveAndValidate) {
    if (!built_)
        return false;
    // The prompt and the focus moves of a refusal, and whatever Qt does while the controls
    // are written, are not the user's doing.
    NotificationHold hold(this);
    CDataExchange dx(*this, saveAndValidate);
    try {
        DoDataExchange(dx);
    } catch (const CDataExchange::Refusal&) {
        return false;
    }
    return true;
}

bool CDialog::ReadQuietly() {
    if (!built_)
        return false;
    NotificationHold hold(this);
    CDataExchange dx(*this, true, false, true);
    try {
        DoDataExchange(dx);
    } catch (const CDataExchange::Refusal&) {
        return false;
    }
    return true;
}

QStringList CDialog::AuditBindings() {
    if (built_ || modal_)
        return {QStringLiteral("template %1: the window is open").arg(templateId_)};
    BuildWindow();
    QStringList problems = templateProblems_;
    {
        NotificationHold hold(this);
        for (bool save : {false, true}) {
            CDataExchange dx(*this, save, true);
            try {
                DoDataExchange(dx);
            } catch (const CDataExchange::Refusal&) {
            }
            for (const QString& p : dx.problems())
                if (!problems.contains(p))
                    problems << p;
        }
    }
    TearDownWindow(false, false);  // the dialog never opened: no OnDestroy
    return problems;
}

// ---- default handlers

bool CDialog::OnInitDialog() {
    return true;
}

void CDialog::OnOK() {
    if (!UpdateData(true))
        return;
    EndDialog(win::IDOK);
}

void CDialog::OnCancel() {
    EndDialog(win::IDCANCEL);
}

void CDialog::OnClose() {
    OnCancel();
}

void CDialog::OnDestroy() {}

void CDialog::OnTimer(int) {}

void CDialog::OnMessage(uint32_t message, intptr_t lParam) {
    auto it = posted_.find(message);
    if (it != posted_.end())
        it->second(lParam);
}

bool CDialog::OnKickIdle(int) {
    return false;
}

void CDialog::accept() {
    OnOK();
}

void CDialog::reject() {
    OnCancel();
}

void CDialog::closeEvent(QCloseEvent* event) {
    if (!isVisible()) {
        event->accept();
        return;
    }
    QPointer<CDialog> guard(this);
    OnClose();
    if (guard && isVisible())
        event->ignore();
    else
        event->accept();
}

void CDialog::keyPressEvent(QKeyEvent* event) {
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        mods == Qt::NoModifier) {
        // A push button with the focus is pressed, as the keyboard user expects (a button that
        // is not auto-default leaves the key to us). Elsewhere the template's default button,
        // or OK when it has none. (Qt would make the first push button the default, which
        // would let Enter in a field open a port on the main form.)
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        if (focused != nullptr && isAncestorOf(focused)) {
            if (focused->isEnabled())
                focused->click();
        } else if (defaultButton_ != nullptr) {
            if (defaultButton_->isEnabled() && defaultButton_->isVisible())
                defaultButton_->click();
        } else {
            OnOK();
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);  // Escape reaches reject() and so OnCancel()
}

bool CDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && built_ && !NotificationsHeld()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Only the focus moving to another control of this window counts; a box, a menu or a
        // list's popup opening does not (a popup's list takes the focus while it is open).
        const QWidget* next = QApplication::focusWidget();
        const bool toThisWindow = next == nullptr || next->window() == this;
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            toThisWindow) {
            const int id = ControlId(qobject_cast<QWidget*>(watched));
            if (id != -1)
                DispatchKillFocus(id);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- controls by ID

QWidget* CDialog::GetDlgItem(int id) const {
    if (!built_)
        return nullptr;
    auto it = controls_.find(id);
    if (it != controls_.end() && it->second)
        return it->second;
    // Controls added after the template was built.
    for (QWidget* w : findChildren<QWidget*>())
        if (ControlId(w) == id)
            return w;
    return nullptr;
}

int CDialog::ControlId(const QWidget* widget) const {
    if (widget == nullptr)
        return -1;
    const QVariant v = widget->property(kControlIdProperty);
    if (!v.isValid())
        return -1;
    bool ok = false;
    const int id = v.toInt(&ok);
    return ok ? id : -1;
}

void CDialog::EnableControl(int id, bool enable) {
    // Disabling the focused control moves the focus on, inside setEnabled.
    NotificationHold hold(this);
    if (QWidget* w = GetDlgItem(id))
        w->setEnabled(enable);
}

bool CDialog::IsControlEnabled(int id) const {
    const QWidget* w = GetDlgItem(id);
    return w != nullptr && w->isEnabled();
}

void CDialog::SetDlgItemText(int id, const QString& text) {
    NotificationHold hold(this);
    if (QWidget* w = GetDlgItem(id))
        SetControlText(w, text);
}

QString CDialog::GetDlgItemText(int id) const {
    const QWidget* w = GetDlgItem(id);
    return w != nullptr ? ControlText(w) : QString();
}

void CDialog::CheckDlgButton(int id, int check) {
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    if (button == nullptr)
        return;
    NotificationHold hold(this);
    auto* box = qobject_cast<QCheckBox*>(button);
    if (box != nullptr && box->isTristate() && check == 2)
        box->setCheckState(Qt::PartiallyChecked);
    else
        button->setChecked(check != 0);
}

int CDialog::IsDlgButtonChecked(int id) const {
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    if (button == nullptr)
        return 0;
    auto* box = qobject_cast<QCheckBox*>(button);
    if (box != nullptr && box->checkState() == Qt::PartiallyChecked)
        return 2;
    return button->isChecked() ? 1 : 0;
}

void CDialog::GotoDlgCtrl(int id) {
    GotoDlgCtrl(GetDlgItem(id));
}

void CDialog::GotoDlgCtrl(QWidget* control) {
    if (control == nullptr)
        return;
    NotificationHold hold(this);
    control->setFocus(Qt::TabFocusReason);
    if (auto* edit =
            qobject_cast<QLineEdit*>(control->focusProxy() ? control->focusProxy() : control))
        edit->selectAll();
}

void CDialog::SetDialogFont(const QFont& font) {
    font_ = font;
    if (built_)
        SetFontOnDescendants(this, font);
}

// ---- notifications

void CDialog::OnClicked(int id, Handler handler) {
    clicked_[id] = std::move(handler);
}

void CDialog::OnSelChange(int id, Handler handler) {
    selChange_[id] = std::move(handler);
}

void CDialog::OnKillFocus(int id, Handler handler) {
    killFocus_[id] = std::move(handler);
}

void CDialog::OnPosted(uint32_t message, std::function<void(intptr_t)> handler) {
    posted_[message] = std::move(handler);
}

void CDialog::DispatchClicked(int id) {
    if (NotificationsHeld())
        return;
    auto it = clicked_.find(id);
    if (it != clicked_.end() && it->second) {
        const Handler handler = it->second;  // the handler may re-register itself
        handler();
    } else if (id == win::IDOK) {
        OnOK();
    } else if (id == win::IDCANCEL) {
        OnCancel();
    }
}

void CDialog::DispatchSelChange(int id) {
    if (NotificationsHeld())
        return;
    auto it = selChange_.find(id);
    if (it == selChange_.end() || !it->second)
        return;
    const Handler handler = it->second;
    handler();
}

void CDialog::DispatchKillFocus(int id) {
    // A handler's own focus moves (a prompt, GotoDlgCtrl) do not start further handlers.
    if (inKillFocus_)
        return;
    auto it = killFocus_.find(id);
    if (it == killFocus_.end() || !it->second)
        return;
    const Handler handler = it->second;
    FlagScope busy(inKillFocus_);
    handler();
}

// ---- messages, timers, idle

void CDialog::PostMessage(uint32_t message, intptr_t lParam) {
    host_->Post(message, lParam);
}

void CDialog::Deliver(uint32_t message, intptr_t lParam) {
    if (built_)
        OnMessage(message, lParam);
}

void CDialog::SetTimer(int id, int ms) {
    if (!built_) {
        qWarning("dialog %d: SetTimer(%d) without a window", templateId_, id);
        return;
    }
    host_->SetTimer(id, ms);
    timers_.insert(id);
}

void CDialog::KillTimer(int id) {
    host_->KillTimer(id);
    timers_.erase(id);
}

bool CDialog::IsTimerActive(int id) const {
    return host_->IsTimerActive(id);
}

void CDialog::Tick(int id) {
    if (built_)
        OnTimer(id);
}

void CDialog::ArmIdle() {
    idleCount_ = 0;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr)
        return;
    idleConnection_ = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        // Only this dialog's own loop, not a box or dialog running above it.
        if (!modal_ || QApplication::activeModalWidget() != this)
            return;
        if (OnKickIdle(idleCount_)) {
            ++idleCount_;
            QAbstractEventDispatcher::instance()->wakeUp();
        } else {
            idleCount_ = 0;
        }
    });
}

// ---- message boxes

int CDialog::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    return MessageBoxA(QString::fromStdString(text), QString::fromStdString(caption), flags);
}

int CDialog::MessageBoxWithDetails(const std::string& text, const std::string& caption,
                                   unsigned flags, const std::string& details) {
    return ::MessageBoxA(this, QString::fromStdString(text), QString::fromStdString(caption), flags,
                         {}, QString::fromStdString(details));
}

int CDialog::MessageBoxA(const QString& text, const QString& caption, unsigned flags) {
    return ::MessageBoxA(this, text, caption, flags);
}
