// Every dialog's bindings against its template: each ID a DoDataExchange names is in the .ui,
// with a widget of the kind its DDX_ call works on. A new dialog is one more line in
// everyDialog_data.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "app/rallycfg_dlg.h"
#include "dialogs/about_dlg.h"
#include "dialogs/agreement_dlg.h"
#include "dialogs/chg_pwd_dlg.h"
#include "dialogs/msg_dlg.h"
#include "dialogs/pppoe_dlg.h"
#include "dialogs/start_opt_dlg.h"
#include "dialogs/wep_key_dlg.h"
#include "test_form_dialog.h"

namespace {
using DialogMaker = std::function<std::unique_ptr<CDialog>()>;

// A row for dialog class D, built with `args`.
template <class D, class... Args>
void AddDialog(const char* name, Args... args) {
    QTest::newRow(name) << DialogMaker([=] { return std::make_unique<D>(args...); });
}

// A template with one control of each kind, and bindings that miss it in every way.
constexpr int kBrokenTemplate = 502;

class BrokenDialog : public CDialog {
public:
    BrokenDialog() : CDialog(kBrokenTemplate) {}
    int number = 0, check = 0, index = 0;
    uint32_t address = 0;
    QString text;
    CComboBox combo;

protected:
    void DoDataExchange(CDataExchange& dx) override {
        DDX_Text(dx, 10, number);    // fits: an edit
        DDX_Text(dx, 99, text);      // no such control
        DDX_Check(dx, 10, check);    // an edit is no check box
        DDX_Check(dx, 12, check);    // nor is a push button
        DDX_CBIndex(dx, 11, index);  // a label is no list
        DDX_IPAddress(dx, 10, address);
        DDX_Text(dx, 11, text);
        DDV_MaxChars(dx, text, 8);   // a label takes no input limit
        DDX_Control(dx, 12, combo);  // a button is not a combo box
        DDX_CBIndex(dx, 13, index);  // fits
        DDX_Text(dx, 10, number);    // the same problem twice is one line
        DDX_Text(dx, 99, text);
    }
};
}  // namespace

Q_DECLARE_METATYPE(DialogMaker)

class BindingsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyDialog_data();
    void everyDialog();
    void auditFindsEveryMismatch();
    void auditMovesNothingAndLeavesNoWindow();
};

void BindingsTest::initTestCase() {
    RegisterDialogTemplate(kBrokenTemplate, [](QDialog* window) {
        auto* layout = new QVBoxLayout(window);
        const auto add = [&](QWidget* w, int id) {
            w->setProperty(kControlIdProperty, id);
            layout->addWidget(w);
        };
        add(new QLineEdit(window), 10);
        add(new QLabel(window), 11);
        add(new QPushButton(window), 12);
        add(new QComboBox(window), 13);
        add(new QLabel(window), 14);
        add(new QLabel(window), 14);
    });
}

void BindingsTest::everyDialog_data() {
    QTest::addColumn<DialogMaker>("make");
    AddDialog<CRallycfgDlg>("main window");
    AddDialog<CAgreementDlg>("agreement");
    AddDialog<CAboutDlg>("about");
    AddDialog<CMsgDlg>("progress", nullptr);
    AddDialog<CChgPwd>("password");
    AddDialog<CWepKey64>("64-bit WEP keys");
    AddDialog<CWepKey128>("128-bit WEP keys");
    AddDialog<CPppoeDlg>("account");
    AddDialog<CStartOpt>("start options");
    AddDialog<TestDialog>("the framework's test form");
}

void BindingsTest::everyDialog() {
    QFETCH(DialogMaker, make);
    const std::unique_ptr<CDialog> dlg = make();
    QCOMPARE(dlg->AuditBindings(), QStringList());
}

void BindingsTest::auditFindsEveryMismatch() {
    BrokenDialog dlg;
    const QStringList expected = {
        "template 502, control 14: the ID is used twice",
        "template 502, control 99: the template has no such control",
        "template 502, control 10: is a QLineEdit, the binding wants a check box",
        "template 502, control 12: is a QPushButton, the binding wants a check box",
        "template 502, control 11: is a QLabel, the binding wants a combo box",
        "template 502, control 10: is a QLineEdit, the binding wants an IpAddressEdit",
        "template 502, control 11: is a QLabel, a byte limit wants a line edit",
        "template 502, control 12: is a QPushButton, not of the control object's kind",
    };
    QTest::ignoreMessage(QtWarningMsg, "template 502, control 14: the ID is used twice");
    QCOMPARE(dlg.AuditBindings(), expected);

    // At run time the same bindings move nothing and warn.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(expected.front()));
    for (qsizetype i = 1; i < expected.size(); ++i)
        QTest::ignoreMessage(QtWarningMsg, qPrintable("data exchange: " + expected[i]));
    QVERIFY(dlg.Create());
    QVERIFY(!dlg.combo.IsAttached());
    dlg.DestroyWindow();
}

void BindingsTest::auditMovesNothingAndLeavesNoWindow() {
    TestDialog dlg;
    dlg.m_number = 42;
    dlg.m_name = QStringLiteral("kept");
    int destroyed = 0;
    dlg.destroy = [&] { ++destroyed; };
    QCOMPARE(dlg.AuditBindings(), QStringList());
    QCOMPARE(dlg.m_number, 42);
    QCOMPARE(dlg.m_name, QStringLiteral("kept"));
    QVERIFY(!dlg.HasWindow());
    QVERIFY(!dlg.m_combo.IsAttached());
    QCOMPARE(destroyed, 0);  // it never opened

    QVERIFY(dlg.Create());  // and it still runs afterwards
    QCOMPARE(dlg.GetDlgItemText(testform::kNumber), QStringLiteral("42"));
    QVERIFY(!dlg.AuditBindings().isEmpty());  // not while the window is open
    dlg.DestroyWindow();
}

QTEST_MAIN(BindingsTest)
#include "bindings_test.moc"
