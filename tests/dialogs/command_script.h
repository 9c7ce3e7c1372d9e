#pragma once
// Helpers for the tests of commands that build and run their dialogs themselves: a script that
// plays each modal run as it opens, typing like a person, and the accessibility actions.

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <vector>

#include "config/string_table.h"
#include "framework/dialog.h"
#include "support/widget_driving.h"
#include "window_test_support.h"


// Plays one step per modal run of a CDialog, in the order the runs open (a dialog shown
// again counts as a new run). A run its step leaves open is ended with -99; a run with no
// step left is ended with -98 and counted in unexpected(), so a wrong command never hangs.
class DialogScript : public QObject {
public:
    using Step = std::function<void(CDialog&)>;
    explicit DialogScript(std::vector<Step> steps) : steps_(std::move(steps)) {
        qApp->installEventFilter(this);
    }
    ~DialogScript() override { qApp->removeEventFilter(this); }

    int runs() const { return runs_; }
    int unexpected() const { return unexpected_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* dialog = qobject_cast<CDialog*>(watched);
            if (dialog != nullptr && dialog->IsRunningModal()) {
                const std::size_t index = static_cast<std::size_t>(runs_++);
                QPointer<CDialog> guard(dialog);
                QTimer::singleShot(0, dialog, [this, guard, index] { Play(guard, index); });
            }
        }
        return false;
    }

private:
    void Play(const QPointer<CDialog>& dialog, std::size_t index) {
        if (dialog == nullptr) {
            return;
        }
        if (index >= steps_.size()) {
            ++unexpected_;
            dialog->EndDialog(-98);
            return;
        }
        steps_[index](*dialog);
        if (dialog != nullptr && dialog->isVisible() && dialog->IsRunningModal()) {
            dialog->EndDialog(-99);
        }
    }

    std::vector<Step> steps_;
    int runs_ = 0;
    int unexpected_ = 0;
};

// Replaces the text of `edit` as a person would: focus, select all, erase, then type one
// character at a time (keyClicks cannot carry Hangul or other non-ASCII text).
inline void TypeInto(QWidget* edit, const QString& text) {
    QVERIFY(edit != nullptr);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    TypeChars(edit, text);
}

inline QString EditText(const CDialog& dialog, int id) {
    auto* edit = dialog.GetDlgItemAs<QLineEdit>(id);
    return edit != nullptr ? edit->text() : QStringLiteral("<no edit %1>").arg(id);
}

// Clicks a check box on its indicator (the widget may be wider than its text).
inline void ClickCheckBox(QWidget* box) {
    QVERIFY(box != nullptr);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
}

// Runs an accessibility action (press, toggle, ...) on a control, as assistive technology does.
inline void AccessibleAction(QWidget* control, const QString& action) {
    QVERIFY(control != nullptr);
    QAccessibleInterface* iface = Accessible(control);
    QVERIFY(iface != nullptr && iface->actionInterface() != nullptr);
    QVERIFY2(DoAccessibleAction(iface, action), qPrintable(action));
}

// Sets a control's whole text through its accessible editable-text interface.
inline void AccessibleSetText(QWidget* control, const QString& text) {
    QVERIFY(control != nullptr);
    QAccessibleInterface* iface = Accessible(control);
    QVERIFY(iface != nullptr && iface->editableTextInterface() != nullptr);
    const int length = iface->textInterface()->characterCount();
    iface->editableTextInterface()->replaceText(0, length, text);
}

// Every control of the window wears `font`'s face.
inline void VerifyDialogFont(const CDialog& dialog, const QFont& font) {
    for (const QWidget* child : dialog.findChildren<QWidget*>()) {
        if (!child->isWindow()) {
            QCOMPARE(child->font().family(), font.family());
        }
    }
}
