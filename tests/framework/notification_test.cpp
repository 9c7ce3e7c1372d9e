// Notifications by control ID: what the user does reaches the handlers however the control is
// operated (mouse, keys, accessibility actions); what the program does reaches none of them.

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <vector>

#include "config/string_table.h"
#include "dialogs/agreement_dlg.h"
#include "framework/ip_address_edit.h"
#include "support/widget_driving.h"
#include "test_form_dialog.h"

using namespace testform;

namespace {
// The accessible interface of `w`; stops the test run when there is none.
QAccessibleInterface* AccessibleOf(QWidget* w) {
    QAccessibleInterface* iface = Accessible(w);
    // Uses qFatal because QVERIFY returns without a value, which a function returning a pointer
    // cannot do.
    if (iface == nullptr)
        qFatal("no accessible interface");
    return iface;
}

// Runs an accessibility action on `iface`, listed or not.
void Act(QAccessibleInterface* iface, const QString& action) {
    // A failure here returns from this helper only; the calling row runs on, so its later checks
    // may fail too.
    QVERIFY(DoAccessibleAction(iface, action, ActionCheck::Any));
}

// A shown test form whose handlers log the IDs they were called for.
struct Logged {
    TestDialog dlg;
    std::vector<int> events;

    // Handlers are registered before the window exists and capture this, so a Logged must stay
    // where it was built. The log mixes three kinds of event by control ID: clicks, a combo
    // selection, and lost focus of the two edits.
    Logged() {
        for (int id : {kApply, kFlag})
            dlg.OnClicked(id, [this, id] { events.push_back(id); });
        dlg.OnSelChange(kCombo, [this] { events.push_back(kCombo); });
        for (int id : {kNumber, kName})
            dlg.OnKillFocus(id, [this, id] { events.push_back(id); });
    }
    // Waits for activation because keyboard focus needs an active window. The focus is then put in
    // the number by the program, which logs nothing, so a test starts with an empty log and any
    // later loss of focus by the user shows up as kNumber.
    bool Open() {
        if (!dlg.Create() || !QTest::qWaitForWindowActive(&dlg))
            return false;
        dlg.GotoDlgCtrl(kNumber);
        return dlg.item<QLineEdit>(kNumber)->hasFocus();
    }
    // Closes the window while the log and the handlers' captures are still alive; members are
    // destroyed only after this body.
    ~Logged() { dlg.DestroyWindow(); }
};

using Action = std::function<void(Logged&)>;
}  // namespace

// Lets Action be a test data column. The macro specialises a Qt template, so it has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Action)

class NotificationTest : public QObject {
    Q_OBJECT
private slots:
    void init() { SetInterfaceLanguage(InterfaceLanguage::kEnglish); }
    // Runs even after a failed check has left a test early, so the Korean set by one test does not
    // reach the next.
    void cleanup() { SetInterfaceLanguage(InterfaceLanguage::kEnglish); }

    void mouseAndKeys();
    void accessibilityActions_data();
    void accessibilityActions();
    void accessibleEditKeepsItsByteLimit();
    void agreementTickedByItsToggleAction();
    void programChangesNotifyNobody_data();
    void programChangesNotifyNobody();
    void refusalWhileAnotherEditHasTheFocusPromptsOnce();
    void killFocusHandlerDoesNotCascade();
};

void NotificationTest::mouseAndKeys() {
    Logged f;
    QVERIFY(f.Open());
    TestDialog& dlg = f.dlg;

    QTest::mouseClick(dlg.item<QPushButton>(kApply), Qt::LeftButton);
    // The point aims at the box because the default, the widget's centre, can fall beyond the
    // label of a wide check box, where a click does nothing.
    QTest::mouseClick(dlg.item<QCheckBox>(kFlag), Qt::LeftButton, {}, QPoint(6, 6));  // the box
    QTest::keyClick(dlg.item<QCheckBox>(kFlag), Qt::Key_Space);
    // This move and the one back to the number are the program's, so they leave no entry; only the
    // keys after them do.
    dlg.GotoDlgCtrl(kCombo);
    QTest::keyClick(dlg.item<QComboBox>(kCombo), Qt::Key_Down);
    QCOMPARE(dlg.m_combo.GetCurSel(), 0);
    dlg.GotoDlgCtrl(kNumber);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY(dlg.item<QLineEdit>(kName)->hasFocus());
    // The first click takes the focus from the number (focused at opening).
    QCOMPARE(f.events, (std::vector<int>{kNumber, kApply, kFlag, kFlag, kCombo, kNumber}));
    // One click and one Space toggle the flag twice, back to 0.
    QCOMPARE(dlg.IsDlgButtonChecked(kFlag), 0);

    // Re-registering replaces.
    int replaced = 0;
    dlg.OnClicked(kApply, [&] { ++replaced; });
    QTest::mouseClick(dlg.item<QPushButton>(kApply), Qt::LeftButton);
    QCOMPARE(replaced, 1);
}

// The expected list is the whole log in order. A leading kNumber means the action also took the
// focus from the number edit; the Toggle rows have none because toggling leaves the focus alone.
void NotificationTest::accessibilityActions_data() {
    QTest::addColumn<Action>("act");
    QTest::addColumn<std::vector<int>>("expected");

    const auto toggle = QAccessibleActionInterface::toggleAction();
    const auto press = QAccessibleActionInterface::pressAction();
    // The actions are captured by value, since the lambda runs later, in accessibilityActions,
    // when these locals are gone.
    QTest::newRow("check box: Toggle (what switch access uses)") << Action([toggle](Logged& f) {
        Act(AccessibleOf(f.dlg.GetDlgItem(kFlag)), toggle);
        QCOMPARE(f.dlg.IsDlgButtonChecked(kFlag), 1);
        Act(AccessibleOf(f.dlg.GetDlgItem(kFlag)), toggle);
        QCOMPARE(f.dlg.IsDlgButtonChecked(kFlag), 0);
    }) << std::vector<int>{kFlag, kFlag};
    // Press clicks after a short animation and takes the focus, as a click on the box does.
    QTest::newRow("check box: Press, once") << Action([press](Logged& f) {
        Act(AccessibleOf(f.dlg.GetDlgItem(kFlag)), press);
        QTRY_COMPARE(f.dlg.IsDlgButtonChecked(kFlag), 1);
        // The click comes after doAction has returned, so both the state and the two log entries
        // are waited for.
        QTRY_COMPARE(f.events.size(), size_t{2});
    }) << std::vector<int>{kNumber, kFlag};
    QTest::newRow("push button: Press") << Action([press](Logged& f) {
        Act(AccessibleOf(f.dlg.GetDlgItem(kApply)), press);
        QTRY_COMPARE(f.events.size(), size_t{1});
    }) << std::vector<int>{kApply};
    for (const bool open : {false, true}) {
        QTest::newRow(open ? "combo: an item's Toggle in the open list"
                           : "combo: an item's Toggle, list closed")
            << Action([open, toggle](Logged& f) {
                   QAccessibleInterface* combo = AccessibleOf(f.dlg.GetDlgItem(kCombo));
                   if (open) {
                       Act(combo, QAccessibleActionInterface::showMenuAction());
                       QTRY_VERIFY(f.dlg.m_combo.combo()->view()->isVisible());
                   }
                   // The list is the combo's first accessible child whether or not it is open, so
                   // both rows act on the same object.
                   QAccessibleInterface* list = combo->child(0);
                   QVERIFY(list != nullptr && list->childCount() == 3);
                   Act(list->child(2), toggle);
                   QCOMPARE(f.dlg.m_combo.GetCurSel(), 2);
                   // Choosing an item must close an open list; in the closed row this holds at
                   // once.
                   QTRY_VERIFY(!f.dlg.m_combo.combo()->view()->isVisible());
               })
            << std::vector<int>{kCombo};
    }
    QTest::newRow("edit: SetFocus on another control") << Action([](Logged& f) {
        Act(AccessibleOf(f.dlg.GetDlgItem(kName)), QAccessibleActionInterface::setFocusAction());
        QVERIFY(f.dlg.item<QLineEdit>(kName)->hasFocus());
    }) << std::vector<int>{kNumber};
}

void NotificationTest::accessibilityActions() {
    QFETCH(Action, act);
    QFETCH(std::vector<int>, expected);
    Logged f;
    QVERIFY(f.Open());
    act(f);
    // Delivers what is still queued, so that a late or doubled notification would spoil the exact
    // comparison below.
    QCoreApplication::processEvents();
    QCOMPARE(f.events, expected);
}

void NotificationTest::accessibleEditKeepsItsByteLimit() {
    SetInterfaceLanguage(InterfaceLanguage::kKorean);
    Logged f;
    QVERIFY(f.Open());
    QLineEdit* name = f.dlg.item<QLineEdit>(kName);
    // Five syllables of two bytes each make 10 bytes; the name takes 8, so the fifth is dropped
    // whole and four remain.
    AccessibleOf(name)->setText(QAccessible::Value, U("가나다라마"));
    QCOMPARE(name->text(), U("가나다라"));  // 8 bytes in code page 949
    ScriptedMessageBoxes boxes;
    QVERIFY(f.dlg.UpdateData(true));
    QCOMPARE(f.dlg.m_name, U("가나다라"));
    QVERIFY(f.events.empty());
}

void NotificationTest::agreementTickedByItsToggleAction() {
    CAgreementDlg dlg;
    // Both start at the opposite of what is expected, so a body that never ran fails the checks.
    // They are tested after the loop has ended, where an early return cannot skip EndDialog.
    bool enabledAfterTick = false, enabledAfterClear = true;
    RunModal(dlg, [&] {
        Act(AccessibleOf(dlg.GetDlgItem(CAgreementDlg::kAcceptId)),
            QAccessibleActionInterface::toggleAction());
        enabledAfterTick = dlg.IsControlEnabled(win::IDOK);
        Act(AccessibleOf(dlg.GetDlgItem(CAgreementDlg::kAcceptId)),
            QAccessibleActionInterface::toggleAction());
        enabledAfterClear = dlg.IsControlEnabled(win::IDOK);
        dlg.EndDialog(win::IDCANCEL);
    });
    QVERIFY(enabledAfterTick);
    QVERIFY(!enabledAfterClear);
}

void NotificationTest::programChangesNotifyNobody_data() {
    QTest::addColumn<Action>("change");

    // The focus is in the number edit, whose lost-focus handler logs.
    QTest::newRow("disabling the focused edit moves the focus") << Action([](Logged& f) {
        f.dlg.EnableControl(kNumber, false);
        QVERIFY(!f.dlg.item<QLineEdit>(kNumber)->hasFocus());
    });
    QTest::newRow("a handle disables or hides the focused edit") << Action([](Logged& f) {
        CWnd number;
        number.Attach(f.dlg.GetDlgItem(kNumber));
        number.EnableWindow(false);
        // The edit has to be enabled again before it can take the focus for the hiding half of the
        // row.
        number.EnableWindow(true);
        f.dlg.GotoDlgCtrl(kNumber);
        number.ShowWindow(false);
        QVERIFY(!f.dlg.item<QLineEdit>(kNumber)->hasFocus());
        // Needed by the common check after the row, which re-enables the number but does not show
        // it, then focuses it.
        number.ShowWindow(true);
    });
    QTest::newRow("the program moves the focus") << Action([](Logged& f) {
        // The moves leave the number once and the name twice, by dialog and by handle; both edits
        // have lost-focus handlers that would log.
        f.dlg.GotoDlgCtrl(kName);
        f.dlg.GotoDlgCtrl(kApply);
        CWnd name;
        name.Attach(f.dlg.GetDlgItem(kName));
        name.SetFocus();
        f.dlg.GotoDlgCtrl(kNumber);
    });
    QTest::newRow("check box and list set by ID or handle") << Action([](Logged& f) {
        f.dlg.CheckDlgButton(kFlag, 1);
        f.dlg.CheckDlgButton(kFlag, 0);
        f.dlg.m_combo.SetCurSel(2);
        // Deletes the selected entry, so the selection changes without SetCurSel; emptying the
        // list is tried as well.
        f.dlg.m_combo.DeleteString(2);
        f.dlg.m_combo.AddString(QStringLiteral("d"));
        f.dlg.m_combo.ResetContent();
    });
    QTest::newRow("the form written and read") << Action([](Logged& f) {
        f.dlg.m_flag = 1;
        f.dlg.m_sel = 2;
        f.dlg.UpdateData(false);
        QCOMPARE(f.dlg.IsDlgButtonChecked(kFlag), 1);
        f.dlg.UpdateData(true);
    });
    QTest::newRow("widgets changed directly under a hold") << Action([](Logged& f) {
        // These calls go straight to the Qt widgets, so only the hold keeps them quiet. It ends
        // with the lambda, before NotificationsHeld is checked.
        NotificationHold hold(&f.dlg);
        f.dlg.item<QCheckBox>(kFlag)->toggle();
        f.dlg.item<QLineEdit>(kName)->setFocus();
        f.dlg.item<QComboBox>(kCombo)->setCurrentIndex(1);
    });
}

void NotificationTest::programChangesNotifyNobody() {
    QFETCH(Action, change);
    Logged f;
    QVERIFY(f.Open());
    ScriptedMessageBoxes boxes;
    change(f);
    QCOMPARE(f.events, std::vector<int>{});
    QVERIFY(!f.dlg.NotificationsHeld());

    // Held only while the program acts: the user's own moves still notify.
    f.dlg.EnableControl(kNumber, true);
    f.dlg.GotoDlgCtrl(kNumber);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Exactly one entry shows that the handlers are still connected, so the empty log above was
    // not due to dead ones.
    QCOMPARE(f.events, std::vector<int>{kNumber});
}

void NotificationTest::refusalWhileAnotherEditHasTheFocusPromptsOnce() {
    // The focus is in the number, whose lost-focus handler reads the whole form; the form is
    // read from elsewhere and refused at another field, which takes the focus.
    Logged f;
    int reads = 0;
    // Replaces the logging handler that Logged registered for the number.
    f.dlg.OnKillFocus(kNumber, [&] {
        ++reads;
        f.dlg.UpdateData(true);
    });
    QVERIFY(f.Open());
    // m_after is an int, so "x" is refused, after the number and the other fields before it have
    // been read.
    f.dlg.SetDlgItemText(kAfter, QStringLiteral("x"));

    ScriptedMessageBoxes boxes;
    QVERIFY(!f.dlg.UpdateData(true));
    QCOMPARE(boxes.count(), 1);
    QVERIFY(f.dlg.item<QLineEdit>(kAfter)->hasFocus());
    // Moving the focus to the refused edit counts as the program's act. Had the number's handler
    // run, it would have read the form again and prompted a second time.
    QCOMPARE(reads, 0);
}

void NotificationTest::killFocusHandlerDoesNotCascade() {
    // The number's handler reads the form, which refuses the empty number and moves the focus
    // back to it; the edit that had just got the focus must not start its own handler.
    TestDialog dlg;
    int numberKills = 0, nameKills = 0;
    dlg.OnKillFocus(kNumber, [&] {
        ++numberKills;
        dlg.UpdateData(true);
    });
    dlg.OnKillFocus(kName, [&] { ++nameKills; });
    QVERIFY(dlg.Create());
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.SetDlgItemText(kNumber, QString());
    dlg.GotoDlgCtrl(kNumber);
    QTRY_VERIFY(dlg.item<QLineEdit>(kNumber)->hasFocus());

    ScriptedMessageBoxes boxes;
    // Tab moves the focus to the name and starts the number's handler; its refusal shows one box
    // and takes the focus back, which the name loses without a notification.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY(dlg.item<QLineEdit>(kNumber)->hasFocus());
    QCOMPARE(numberKills, 1);
    QCOMPARE(nameKills, 0);
    QCOMPARE(boxes.count(), 1);
    dlg.DestroyWindow();
}

QTEST_MAIN(NotificationTest)
#include "notification_test.moc"
