// The start options dialog and its command: texts, the two independent boxes, and what the
// form keeps after OK and after Cancel.
#include <QCheckBox>
#include <QtTest>

#include "command_script.h"
#include "config/form_model.h"
#include "dialogs/start_opt_dlg.h"
#include "window_test_support.h"

// Runs the start options command on a form with known flags and drives the dialog it opens through
// a script. Qt Test calls each _data slot first and then runs the test of the same name once per
// row. The script has to exist before the command is called, because the dialog is checked and
// closed from inside that call. Afterwards runs() must be 1, which shows that the dialog opened
// once.
class StartOptDlgTest : public QObject {
    Q_OBJECT
private slots:
    void opening_data();
    void opening();
    void command_data();
    void command();
};

void StartOptDlgTest::opening_data() {
    AddInterfaceLanguageRows();
}

void StartOptDlgTest::opening() {
    QFETCH(InterfaceLanguage, language);
    LanguageScope scope(language);
    CDialog owner(9999);
    MainForm form;
    form.m_startOptDlg.m_infraStart = 1;  // as decoded from bit 13 set, bit 12 clear
    // The network line is compared with string 1077 below, so this name must not show up there.
    form.m_ssid = CodePageText("SomeOtherNet");
    DialogScript script({[&](CDialog& dlg) {
        QVERIFY(qobject_cast<CStartOpt*>(&dlg) != nullptr);
        QCOMPARE(dlg.windowTitle(), Str(1074));
        QCOMPARE(dlg.GetDlgItemText(CStartOpt::kAdhocId), Str(1075));
        QCOMPARE(dlg.GetDlgItemText(CStartOpt::kInfraId), Str(1076));
        QCOMPARE(dlg.GetDlgItemText(CStartOpt::kNetworkLineId), Str(1077));
        QCOMPARE(dlg.GetDlgItemText(win::IDOK), Str(1082));
        QCOMPARE(dlg.GetDlgItemText(win::IDCANCEL), Str(1083));
        // The two flags differ, so a dialog that swapped the boxes would fail here.
        QCOMPARE(dlg.IsDlgButtonChecked(CStartOpt::kAdhocId), 0);
        QCOMPARE(dlg.IsDlgButtonChecked(CStartOpt::kInfraId), 1);
        VerifyDialogFont(dlg, scope.fonts().For(language));
        QTest::keyClick(&dlg, Qt::Key_Escape);
    }});
    command::OnStartOption(owner, form);
    QCOMPARE(script.runs(), 1);
}

void StartOptDlgTest::command_data() {
    QTest::addColumn<int>("adhocBefore");
    QTest::addColumn<int>("infraBefore");
    QTest::addColumn<QString>("clicks");  // "a" ad-hoc box, "i" infrastructure box
    QTest::addColumn<QString>("end");     // "ok", "enter", "access" (accessible press), "cancel", "close"
    QTest::addColumn<int>("adhocAfter");
    QTest::addColumn<int>("infraAfter");
    QTest::newRow("both ticked") << 0 << 0 << "ai" << "ok" << 1 << 1;
    QTest::newRow("both cleared") << 1 << 1 << "ai" << "enter" << 0 << 0;
    // The ad-hoc box goes 0, 1, 0 while the other stays 1, so OK stores the starting values.
    QTest::newRow("one twice") << 0 << 1 << "aa" << "access" << 0 << 1;
    // At Cancel the boxes stand at 1 and 0, yet the form must still hold 0 and 1.
    QTest::newRow("cancel") << 0 << 1 << "ai" << "cancel" << 0 << 1;
    QTest::newRow("close box") << 1 << 0 << "a" << "close" << 1 << 0;
}

void StartOptDlgTest::command() {
    QFETCH(int, adhocBefore);
    QFETCH(int, infraBefore);
    QFETCH(QString, clicks);
    QFETCH(QString, end);
    QFETCH(int, adhocAfter);
    QFETCH(int, infraAfter);
    LanguageScope scope(InterfaceLanguage::kEnglish);
    CDialog owner(9999);
    MainForm form;
    // Filled by position, ad-hoc first; the checks at the end read the fields by name.
    form.m_startOptDlg = {adhocBefore, infraBefore};
    DialogScript script({[&](CDialog& dlg) {
        for (QChar c : clicks) {
            ClickCheckBox(dlg.GetDlgItem(c == 'a' ? CStartOpt::kAdhocId : CStartOpt::kInfraId));
        }
        if (end == "ok") {
            QTest::mouseClick(dlg.GetDlgItem(win::IDOK), Qt::LeftButton);
        } else if (end == "enter") {
            QTest::keyClick(&dlg, Qt::Key_Return);
        } else if (end == "access") {
            AccessibleAction(dlg.GetDlgItem(win::IDOK), QAccessibleActionInterface::pressAction());
            // The accessible press can act later, through the event loop, so this polls until the
            // dialog has closed before the script returns.
            QTRY_VERIFY(!dlg.isVisible());
        } else if (end == "cancel") {
            QTest::mouseClick(dlg.GetDlgItem(win::IDCANCEL), Qt::LeftButton);
        } else {
            dlg.close();
        }
    }});
    command::OnStartOption(owner, form);
    QCOMPARE(script.runs(), 1);
    QCOMPARE(form.m_startOptDlg.m_adhocStart, adhocAfter);
    QCOMPARE(form.m_startOptDlg.m_infraStart, infraAfter);
}

QTEST_MAIN(StartOptDlgTest)
#include "start_opt_dlg_test.moc"
