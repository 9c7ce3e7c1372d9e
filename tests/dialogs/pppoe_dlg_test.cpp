// The account dialog and its command: texts, limits, masked entries that open filled, and the
// mismatch loop that ends in the form's account buffers.
#include <QLineEdit>
#include <QtTest>

#include "command_script.h"
#include "config/form_model.h"
#include "dialogs/pppoe_dlg.h"
#include "qt/qt_codepage.h"
#include "window_test_support.h"

namespace {

constexpr const char* kTitle = "Rallyconf test title";

// One run of the dialog; a null text leaves that edit as it opened.
struct Entry {
    QString id;
    QString password;
    QString retype;
    bool ok = true;
};

// Null and empty differ here: a null text leaves the edit alone, while "" goes to TypeInto, which
// erases the content and types nothing.
void Fill(CDialog& dlg, int id, const QString& text) {
    if (!text.isNull()) {
        TypeInto(dlg.GetDlgItem(id), text);
    }
}

// The account each test starts from. The expected texts "installer" and "Pw1" in the tests below
// repeat these values and must change with them.
MainForm FormWithAccount() {
    MainForm form;
    form.SetAccountNameText(CodePageText("installer"));
    form.SetAccountPasswordText(CodePageText("Pw1"));
    return form;
}

}  // namespace

Q_DECLARE_METATYPE(Entry)

class PppoeDlgTest : public QObject {
    Q_OBJECT
private slots:
    void opening_data();
    void opening();
    void command_data();
    void command();
};

void PppoeDlgTest::opening_data() {
    AddInterfaceLanguageRows();
}

void PppoeDlgTest::opening() {
    QFETCH(InterfaceLanguage, language);
    LanguageScope scope(language);
    ScriptedMessageBoxes boxes;
    CDialog owner(9999);
    MainForm form = FormWithAccount();
    DialogScript script({[&](CDialog& dlg) {
        QVERIFY(qobject_cast<CPppoeDlg*>(&dlg) != nullptr);
        QCOMPARE(dlg.windowTitle(), Str(1116));
        QCOMPARE(dlg.GetDlgItemText(CPppoeDlg::kIdLabelId), Str(1117));
        QCOMPARE(dlg.GetDlgItemText(CPppoeDlg::kPasswordLabelId), Str(1115));
        QCOMPARE(dlg.GetDlgItemText(CPppoeDlg::kRetypeLabelId), Str(1113));
        QCOMPARE(dlg.GetDlgItemText(win::IDOK), Str(1082));
        QCOMPARE(dlg.GetDlgItemText(win::IDCANCEL), Str(1083));
        VerifyDialogFont(dlg, scope.fonts().For(language));
        // Checked before any typing, since TypeInto moves the focus.
        QCOMPARE(dlg.focusWidget(), dlg.GetDlgItem(CPppoeDlg::kIdId));
        auto* id = dlg.GetDlgItemAs<QLineEdit>(CPppoeDlg::kIdId);
        QCOMPARE(id->text(), QString("installer"));
        QCOMPARE(id->echoMode(), QLineEdit::Normal);
        QCOMPARE(AccessibleName(id), Str(1117));
        const std::pair<int, int> passwords[] = {{CPppoeDlg::kPasswordId, 1115},
                                                 {CPppoeDlg::kRetypeId, 1113}};
        for (auto [editId, name] : passwords) {
            auto* edit = dlg.GetDlgItemAs<QLineEdit>(editId);
            QCOMPARE(edit->text(), QString("Pw1"));
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
            QCOMPARE(AccessibleName(edit), Str(name));
            // Replaces the "Pw1" the edit opened with; the ninth character is refused, leaving
            // eight.
            TypeInto(edit, "123456789");
            QCOMPARE(edit->text(), QString("12345678"));
        }
        // The ID edits line up although they sit in two frames.
        QCOMPARE(id->mapTo(&dlg, QPoint()).x(),
                 dlg.GetDlgItem(CPppoeDlg::kPasswordId)->mapTo(&dlg, QPoint()).x());
        // 32 bytes: the 33rd character cannot be typed, and a Korean one counts two.
        const QString limit = language == InterfaceLanguage::kKorean
                                  ? QString(15, QChar(0xAC00)) + "xyz"
                                  : QString(33, 'x');
        // Both texts come to 33 bytes. In Korean, 15 syllables at two bytes plus "xyz" make 30 +
        // 3, so the final "z" is refused although the text has only 18 characters.
        TypeInto(id, limit);
        QCOMPARE(codepage::ByteLength(id->text(), codepage::Interface()), 32);
        QTest::keyClick(&dlg, Qt::Key_Escape);
    }});
    command::OnEapId(owner, kTitle, form);
    QCOMPARE(script.runs(), 1);
    // All three edits were changed before Escape, so the old name here shows that cancelling
    // writes nothing to the form.
    QCOMPARE(form.AccountNameText().str(), std::string("installer"));
}

void PppoeDlgTest::command_data() {
    QTest::addColumn<QList<Entry>>("runs");
    QTest::addColumn<QString>("id");  // the buffers after the command
    QTest::addColumn<QString>("password");
    const QString keep;  // null: as opened
    QTest::newRow("untouched") << QList<Entry>{{keep, keep, keep}} << "installer" << "Pw1";
    QTest::newRow("new account")
        << QList<Entry>{{"eap-user", "s3cret", "s3cret"}} << "eap-user" << "s3cret";
    // Two empty passwords match and are accepted, which empties the stored password while the ID
    // stays.
    QTest::newRow("both passwords cleared")
        << QList<Entry>{{keep, "", ""}} << "installer" << "";
    QTest::newRow("empty id") << QList<Entry>{{"", keep, keep}} << "" << "Pw1";
    // Exactly at the limit, so nothing may be cut. The check on the buffer's last byte below also
    // requires that a zero still follows the 32 characters.
    QTest::newRow("32-character id") << QList<Entry>{{QString(32, 'n'), keep, keep}}
                                     << QString(32, 'n') << "Pw1";
    QTest::newRow("cancel") << QList<Entry>{{"other", "x", "x", false}} << "installer" << "Pw1";
    // Only the first password is emptied, so "" against "Pw1" is a mismatch. The cancel in the
    // second run must then leave the form with its old password, not the emptied one.
    QTest::newRow("one cleared, then cancel")
        << QList<Entry>{{keep, "", keep}, {keep, keep, keep, false}} << "installer" << "Pw1";
    // The second run retypes only the last entry. The new ID and "Abc" must have survived the
    // reopening for the result to come out.
    QTest::newRow("case differs, then fixed")
        << QList<Entry>{{"new-id", "Abc", "abc"}, {keep, keep, "Abc"}} << "new-id" << "Abc";
}

void PppoeDlgTest::command() {
    QFETCH(QList<Entry>, runs);
    QFETCH(QString, id);
    QFETCH(QString, password);
    LanguageScope scope(InterfaceLanguage::kEnglish);
    ScriptedMessageBoxes boxes;
    CDialog owner(9999);
    MainForm form = FormWithAccount();
    // Junk after the texts' zero bytes, which a replaced buffer must not keep.
    form.m_accountName.back() = 0x55;
    form.m_accountPassword.back() = 0x55;

    std::vector<DialogScript::Step> steps;
    // What the next run should open with: at first the form's account, with the password in both
    // masked edits. The steps share these variables by reference, and each step updates them for
    // the one after it.
    QString shownId = "installer", shownPassword = "Pw1", shownRetype = "Pw1";
    for (qsizetype k = 0; k < runs.size(); ++k) {
        steps.push_back([&, k](CDialog& dlg) {
            // Each run opens with the entries as the previous one left them.
            QCOMPARE(EditText(dlg, CPppoeDlg::kIdId), shownId);
            QCOMPARE(EditText(dlg, CPppoeDlg::kPasswordId), shownPassword);
            QCOMPARE(EditText(dlg, CPppoeDlg::kRetypeId), shownRetype);
            QCOMPARE(boxes.count(), static_cast<int>(k));
            const Entry& entry = runs[k];
            Fill(dlg, CPppoeDlg::kIdId, entry.id);
            Fill(dlg, CPppoeDlg::kPasswordId, entry.password);
            Fill(dlg, CPppoeDlg::kRetypeId, entry.retype);
            // Read back from the edits, not taken from the entry, because a null text in the entry
            // means the edit kept what it showed.
            shownId = EditText(dlg, CPppoeDlg::kIdId);
            shownPassword = EditText(dlg, CPppoeDlg::kPasswordId);
            shownRetype = EditText(dlg, CPppoeDlg::kRetypeId);
            if (entry.ok) {
                QTest::mouseClick(dlg.GetDlgItem(win::IDOK), Qt::LeftButton);
            } else {
                QTest::keyClick(&dlg, Qt::Key_Escape);
            }
        });
    }
    // Installed before the command so that it catches the first Show event. The command returns
    // only when its last modal run has ended.
    DialogScript script(steps);
    command::OnEapId(owner, kTitle, form);

    QCOMPARE(script.runs(), static_cast<int>(runs.size()));
    QCOMPARE(script.unexpected(), 0);
    QCOMPARE(QString::fromStdString(form.AccountNameText().str()), id);
    QCOMPARE(QString::fromStdString(form.AccountPasswordText().str()), password);
    // The last run alone decides, since the earlier ones were turned down. Accepting rewrites both
    // buffers to their ends, even in the "untouched" row, so 0x55 gives way to 0; after a cancel
    // the 0x55 must still be there.
    const bool replaced = runs.last().ok;
    QCOMPARE(form.m_accountName.back(), uint8_t(replaced ? 0 : 0x55));
    QCOMPARE(form.m_accountPassword.back(), uint8_t(replaced ? 0 : 0x55));
    // One message for each run that was turned down: the rows with two runs expect one box, the
    // others none.
    QCOMPARE(boxes.count(), static_cast<int>(runs.size()) - 1);
    for (const MessageBoxRequest& box : boxes.shown()) {
        QCOMPARE(box.text, Str(1107));
        QCOMPARE(box.caption, QString(kTitle));
        QCOMPARE(box.icon(), MessageBoxRequest::Icon::Error);
        QCOMPARE(box.owner, &owner);
    }
}

QTEST_MAIN(PppoeDlgTest)
#include "pppoe_dlg_test.moc"
