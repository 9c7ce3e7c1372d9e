// The password dialog and its command: texts, masked and limited entries, DELETE, and the
// mismatch loop that ends in the image's password field.
#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>

#include "command_script.h"
#include "config/env_image.h"
#include "config/scramble.h"
#include "dialogs/chg_pwd_dlg.h"
#include "qt/qt_codepage.h"
#include "window_test_support.h"

namespace {

// One run of the dialog: what the user does in it.
struct Entry {
    // Ticked only after both texts have been typed, so one run can combine DELETE with entries
    // that differ.
    bool tickDelete = false;
    QString newPassword;
    QString retype;
    bool ok = true;  // OK, else Cancel
};

using Field = std::array<uint8_t, 12>;

// A password the device already holds, so "unchanged" differs from "deleted".
const Field kOldField = ScrambledPasswordField("old");

// Copies the field into a byte array that QCOMPARE can compare and print. The explicit length of
// 12 matters: zero bytes inside the field are kept instead of ending the copy.
QByteArray Bytes(const Field& field) {
    return QByteArray(reinterpret_cast<const char*>(field.data()), 12);
}

// Builds the expected field the way a row describes it: the text is encoded in the interface's
// code page, then scrambled. The code page is looked up on each call, and command() has its
// LanguageScope in place before calling this.
QByteArray Scrambled(const QString& password) {
    return Bytes(ScrambledPasswordField(codepage::Encode(password, codepage::Interface())));
}

// The main window's stand-in: a form with one numeric edit.
class OwnerWindow : public CDialog {
public:
    static constexpr int kNumberId = 1021;
    OwnerWindow() : CDialog(9999) {}
    int m_number = 0;

protected:
    // Tags the edit with its ID through a property, the same ID that DoDataExchange and the test's
    // GetDlgItemText use. The edit is a child of the window, so Qt deletes it together with the
    // window.
    void SetupTemplate(QDialog* window) override {
        auto* edit = new QLineEdit(window);
        edit->setProperty(kControlIdProperty, kNumberId);
    }
    // One line serves both directions: it reads the edit into m_number or writes m_number to the
    // edit, depending on dx.
    void DoDataExchange(CDataExchange& dx) override { DDX_Text(dx, kNumberId, m_number); }
};

}  // namespace

// Makes QList<Entry> usable as a test column. The macro has to stand at global scope and needs the
// complete type, so it follows the unnamed namespace.
Q_DECLARE_METATYPE(Entry)

class ChgPwdDlgTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order declared. One ending in _data is no test of its own:
    // it fills the table for the slot it is named after.
    void opening_data();
    void opening();
    void deleteDisablesTheEntriesAndKeepsThem();
    void command_data();
    void command();
    void everyPressStartsEmpty();
    void textPutInByAccessibilityIsStillLimited();
    void ownerFormReadAndWrittenBack_data();
    void ownerFormReadAndWrittenBack();
};

void ChgPwdDlgTest::opening_data() {
    QTest::addColumn<InterfaceLanguage>("language");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");  // what an 8-byte edit keeps of it
    QTest::newRow("english") << InterfaceLanguage::kEnglish << "123456789" << "12345678";
    // Five syllables at two bytes each make 10 bytes, so the 8-byte limit keeps four of them. An
    // edit that counted characters would keep all five.
    QTest::newRow("korean") << InterfaceLanguage::kKorean << QString::fromUtf8("가나다라마")
                            << QString::fromUtf8("가나다라");
}

void ChgPwdDlgTest::opening() {
    QFETCH(InterfaceLanguage, language);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    LanguageScope scope(language);
    CChgPwd dlg;
    // The lambda runs while the dialog is open and ends it with Escape, so each check on live
    // controls belongs inside it.
    RunModal(dlg, [&] {
        QCOMPARE(dlg.windowTitle(), Str(1102));
        QCOMPARE(dlg.GetDlgItemText(CChgPwd::kNewLabelId), Str(1112));
        QCOMPARE(dlg.GetDlgItemText(CChgPwd::kRetypeLabelId), Str(1113));
        QCOMPARE(dlg.GetDlgItemText(CChgPwd::kDeleteId), Str(1114));
        QCOMPARE(dlg.GetDlgItemText(win::IDOK), Str(1082));
        QCOMPARE(dlg.GetDlgItemText(win::IDCANCEL), Str(1083));
        QCOMPARE(dlg.IsDlgButtonChecked(CChgPwd::kDeleteId), 0);
        VerifyDialogFont(dlg, scope.fonts().For(language));
        // Has to come before the loop below, because TypeInto moves the focus to the edit it
        // fills.
        QCOMPARE(dlg.focusWidget(), dlg.GetDlgItem(CChgPwd::kNewPasswordId));
        // Pairs each edit with the string its accessible name must equal, which is the text of the
        // label checked above.
        const std::pair<int, int> edits[] = {{CChgPwd::kNewPasswordId, 1112},
                                             {CChgPwd::kRetypePasswordId, 1113}};
        for (auto [id, name] : edits) {
            auto* edit = dlg.GetDlgItemAs<QLineEdit>(id);
            QVERIFY(edit->isEnabled());
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
            QCOMPARE(AccessibleName(edit), Str(name));
            TypeInto(edit, typed);
            QCOMPARE(edit->text(), kept);
            // Assistive technology hears the length, never the characters.
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(edit);
            // The first character is enough to show a leak: "1" in the English row, the first
            // syllable in the Korean one.
            QVERIFY(!iface->text(QAccessible::Value).contains(kept.left(1)));
        }
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
}

void ChgPwdDlgTest::deleteDisablesTheEntriesAndKeepsThem() {
    LanguageScope scope(InterfaceLanguage::kEnglish);
    CChgPwd dlg;
    RunModal(dlg, [&] {
        // Only the first entry is typed. OK still closes the dialog further down, with the retype
        // entry empty, so comparing the two entries is not the dialog's job; the command does
        // that.
        TypeInto(dlg.GetDlgItem(CChgPwd::kNewPasswordId), "abc");
        QWidget* box = dlg.GetDlgItem(CChgPwd::kDeleteId);
        ClickCheckBox(box);
        QVERIFY(!dlg.IsControlEnabled(CChgPwd::kNewPasswordId));
        QVERIFY(!dlg.IsControlEnabled(CChgPwd::kRetypePasswordId));
        QCOMPARE(EditText(dlg, CChgPwd::kNewPasswordId), QString("abc"));
        // The box was ticked with the mouse and is cleared with the keyboard, so both ways of
        // toggling it must update the two edits. Space acts on the focused control, hence setFocus
        // first.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        QCOMPARE(dlg.IsDlgButtonChecked(CChgPwd::kDeleteId), 0);
        QVERIFY(dlg.IsControlEnabled(CChgPwd::kNewPasswordId));
        QVERIFY(dlg.IsControlEnabled(CChgPwd::kRetypePasswordId));
        AccessibleAction(dlg.GetDlgItem(win::IDOK), QAccessibleActionInterface::pressAction());
        // An accessible press may take effect only on a later turn of the event loop, so the check
        // polls instead of looking once.
        QTRY_VERIFY(!dlg.isVisible());
    });
    // The members hold the state at OK: DELETE was ticked and cleared again, giving 0, and the
    // text outlived the time its edit was disabled.
    QCOMPARE(dlg.m_delete, 0);
    QCOMPARE(dlg.m_newPassword.str(), std::string("abc"));
}

void ChgPwdDlgTest::command_data() {
    QTest::addColumn<InterfaceLanguage>("language");
    QTest::addColumn<QList<Entry>>("runs");
    QTest::addColumn<QString>("field");  // "unchanged", "cleared" or the password stored
    const QString unchanged = "unchanged";
    const QString cleared = "cleared";
    const auto en = InterfaceLanguage::kEnglish;
    QTest::newRow("new password") << en << QList<Entry>{{false, "abc", "abc"}} << "abc";
    QTest::newRow("eight characters")
        << en << QList<Entry>{{false, "Pa55w0rd", "Pa55w0rd"}} << "Pa55w0rd";
    // DELETE outranks the comparison: "one" and "two" differ, yet a single run is listed, so no
    // mismatch message may appear.
    QTest::newRow("delete with different entries")
        << en << QList<Entry>{{true, "one", "two"}} << cleared;
    // Two empty entries match each other and count as a deletion, with the same result as ticking
    // DELETE.
    QTest::newRow("both empty") << en << QList<Entry>{{false, "", ""}} << cleared;
    QTest::newRow("cancel") << en << QList<Entry>{{false, "abc", "abc", false}} << unchanged;
    // The comparison is case-sensitive. The first OK brings the message and a second run, and
    // cancelling that one leaves the field as it was.
    QTest::newRow("case differs, then cancel")
        << en << QList<Entry>{{false, "Secret", "secret"}, {false, "Secret", "secret", false}}
        << unchanged;
    // One empty entry is a mismatch, not a deletion, so the dialog must come back for the second
    // run.
    QTest::newRow("one empty, then both typed")
        << en << QList<Entry>{{false, "abc", ""}, {false, "abc", "abc"}} << "abc";
    QTest::newRow("mismatch, then delete")
        << en << QList<Entry>{{false, "abc", "abd"}, {true, "abc", "abd"}} << cleared;
    // Two syllables and a digit take 5 bytes in the Korean code page, within the limit of 8.
    QTest::newRow("korean password") << InterfaceLanguage::kKorean
                                     << QList<Entry>{{false, QString::fromUtf8("비번1"),
                                                      QString::fromUtf8("비번1")}}
                                     << QString::fromUtf8("비번1");
}

void ChgPwdDlgTest::command() {
    QFETCH(InterfaceLanguage, language);
    QFETCH(QList<Entry>, runs);
    QFETCH(QString, field);
    LanguageScope scope(language);
    // The two marker words are compared as plain text, so no row can use "unchanged" or "cleared"
    // as a password.
    const QByteArray expected = field == "unchanged" ? Bytes(kOldField)
                                : field == "cleared" ? QByteArray(12, '\0')
                                                     : Scrambled(field);
    ScriptedMessageBoxes boxes;
    CDialog owner(9999);
    EnvImage image;
    image.SetDevicePassword(kOldField);

    std::vector<DialogScript::Step> steps;
    for (qsizetype k = 0; k < runs.size(); ++k) {
        // k is captured by value because the loop is over when the step plays; the rest is
        // captured by reference and outlives the command call below. A failed check leaves only
        // this step, and DialogScript then ends a dialog that is still open with -99.
        steps.push_back([&, k](CDialog& dlg) {
            QVERIFY(qobject_cast<CChgPwd*>(&dlg) != nullptr);
            QCOMPARE(dlg.parentWidget(), &owner);
            // A reopening shows the entries as typed, DELETE cleared.
            const Entry before = k > 0 ? runs[k - 1] : Entry{false, "", ""};
            QCOMPARE(EditText(dlg, CChgPwd::kNewPasswordId), before.newPassword);
            QCOMPARE(EditText(dlg, CChgPwd::kRetypePasswordId), before.retype);
            QCOMPARE(dlg.IsDlgButtonChecked(CChgPwd::kDeleteId), 0);
            // Each earlier run ended in exactly one mismatch message, so run k opens after k
            // boxes.
            QCOMPARE(boxes.count(), static_cast<int>(k));
            const Entry& entry = runs[k];
            TypeInto(dlg.GetDlgItem(CChgPwd::kNewPasswordId), entry.newPassword);
            TypeInto(dlg.GetDlgItem(CChgPwd::kRetypePasswordId), entry.retype);
            if (entry.tickDelete) {
                ClickCheckBox(dlg.GetDlgItem(CChgPwd::kDeleteId));
            }
            if (entry.ok) {
                QTest::keyClick(&dlg, Qt::Key_Return);
            } else {
                QTest::mouseClick(dlg.GetDlgItem(win::IDCANCEL), Qt::LeftButton);
            }
        });
    }
    // Must exist before the command starts, since it notices each run by the dialog's Show event.
    DialogScript script(steps);
    command::OnChangePassword(owner, "Rallyconf test title", image);

    QCOMPARE(script.runs(), static_cast<int>(runs.size()));
    QCOMPARE(script.unexpected(), 0);
    QCOMPARE(Bytes(image.DevicePassword()), expected);
    // Every run but the last ends in a mismatch, and the last one is accepted or cancelled without
    // a message. Two runs give one box, a single run gives none.
    QCOMPARE(boxes.count(), static_cast<int>(runs.size()) - 1);
    for (const MessageBoxRequest& box : boxes.shown()) {
        QCOMPARE(box.text, Str(1107));
        QCOMPARE(box.caption, QString("Rallyconf test title"));
        QCOMPARE(box.icon(), MessageBoxRequest::Icon::Error);
        QCOMPARE(box.owner, &owner);
    }
}

void ChgPwdDlgTest::everyPressStartsEmpty() {
    LanguageScope scope(InterfaceLanguage::kEnglish);
    ScriptedMessageBoxes boxes;
    CDialog owner(9999);
    EnvImage image;
    // Three steps for two presses: the first press uses two, a mismatch that reopens the dialog
    // and an Escape. The third step belongs to the second press and must not find "abc" or "xyz".
    DialogScript script({
        [](CDialog& dlg) {
            TypeInto(dlg.GetDlgItem(CChgPwd::kNewPasswordId), "abc");
            TypeInto(dlg.GetDlgItem(CChgPwd::kRetypePasswordId), "xyz");
            QTest::keyClick(&dlg, Qt::Key_Return);
        },
        [](CDialog& dlg) { QTest::keyClick(&dlg, Qt::Key_Escape); },
        [](CDialog& dlg) {
            QCOMPARE(EditText(dlg, CChgPwd::kNewPasswordId), QString());
            QCOMPARE(EditText(dlg, CChgPwd::kRetypePasswordId), QString());
            QTest::keyClick(&dlg, Qt::Key_Escape);
        },
    });
    command::OnChangePassword(owner, "t", image);
    command::OnChangePassword(owner, "t", image);
    QCOMPARE(script.runs(), 3);
    QCOMPARE(Bytes(image.DevicePassword()), QByteArray(12, '\0'));
}

void ChgPwdDlgTest::textPutInByAccessibilityIsStillLimited() {
    LanguageScope scope(InterfaceLanguage::kEnglish);
    CChgPwd dlg;
    const int result = RunModal(dlg, [&] {
        // Sets the whole text in one call, so a limit applied only to key presses would let the
        // ninth character through.
        AccessibleSetText(dlg.GetDlgItem(CChgPwd::kNewPasswordId), "123456789");
        AccessibleSetText(dlg.GetDlgItem(CChgPwd::kRetypePasswordId), "12345678");
        QCOMPARE(EditText(dlg, CChgPwd::kNewPasswordId), QString("12345678"));
        AccessibleAction(dlg.GetDlgItem(win::IDOK), QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!dlg.isVisible());
    });
    QCOMPARE(result, win::IDOK);
    QCOMPARE(dlg.m_newPassword.str(), std::string("12345678"));
}

void ChgPwdDlgTest::ownerFormReadAndWrittenBack_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("prompts");
    // The text is read as the number 42 and written back in plain form, so the leading blank and
    // zeros disappear.
    QTest::newRow("number") << " 0042" << "42" << 0;
    // A refused field is not overwritten with the member's old value.
    QTest::newRow("refused field") << "12x" << "12x" << 1;
}

void ChgPwdDlgTest::ownerFormReadAndWrittenBack() {
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QFETCH(int, prompts);
    LanguageScope scope(InterfaceLanguage::kEnglish);
    ScriptedMessageBoxes boxes;
    OwnerWindow owner;
    // Differs from both rows: if the command wrote the form back without reading it first, the
    // edit would show 7.
    owner.m_number = 7;
    QVERIFY(owner.Create());
    owner.SetDlgItemText(OwnerWindow::kNumberId, typed);
    EnvImage image;
    DialogScript script({[](CDialog& dlg) { QTest::keyClick(&dlg, Qt::Key_Escape); }});
    command::OnChangePassword(owner, "t", image);
    // Holds for the refused field too: the prompt about "12x" does not keep the password dialog
    // from opening.
    QCOMPARE(script.runs(), 1);
    QCOMPARE(owner.GetDlgItemText(OwnerWindow::kNumberId), after);
    QCOMPARE(boxes.count(), prompts);
    owner.DestroyWindow();
}

QTEST_MAIN(ChgPwdDlgTest)
#include "chg_pwd_dlg_test.moc"
