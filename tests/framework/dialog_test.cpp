// The dialog framework on a small form of its own (test_form.ui): data exchange, refusal and
// focus, byte limits, end codes, notifications by ID, timers, posted messages.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <thread>
#include <vector>

#include "config/string_table.h"
#include "framework/dialog.h"
#include "framework/ip_address_edit.h"
#include "framework/prompts.h"
#include "test_form_dialog.h"

using namespace testform;

// QtTest runs the private slots as tests in the order declared; a slot ending in _data supplies
// rows to the one of the same name. The tests work mostly on TestDialog, whose init, destroy,
// cancel and idle members are functions a test fills in to act at that moment of the window's
// life.
class DialogTest : public QObject {
    Q_OBJECT
private slots:
    // Called, like cleanup(), around each test and each data row, so a row that switches to Korean
    // cannot pass that language on, even when it fails half way.
    void init() { SetInterfaceLanguage(InterfaceLanguage::kEnglish); }
    void cleanup() { SetInterfaceLanguage(InterfaceLanguage::kEnglish); }

    void noWindowUntilItRunsAndEachRunStartsFromTheTemplate();
    void exchangeBothWays();
    void listPositionsAndAddresses_data();
    void listPositionsAndAddresses();
    void unEditedBytesComeBackExactly();
    void refusal_data();
    void refusal();
    void parseDecimal_data();
    void parseDecimal();
    void maxCharsCountsBytes_data();
    void maxCharsCountsBytes();
    void endCodes_data();
    void endCodes();
    void refusedOkAndConfirmingCancelKeepTheWindowOpen();
    void mainWindowKeysAndCloseBox();
    void timersById();
    void postedFromAnotherThread();
    void comboOperations();
    void dialogFontReachesEveryDepth();
    void idleHook();
    void quitMessageEndsTheModalRun();
};

void DialogTest::noWindowUntilItRunsAndEachRunStartsFromTheTemplate() {
    TestDialog dlg;
    QVERIFY(!dlg.HasWindow());
    QVERIFY(dlg.GetDlgItem(kNumber) == nullptr);

    int countInRun = -1, selectionInRun = 0, destroyed = 0;
    // Runs again each time the window opens: were the controls kept between runs, the second count
    // would be 5.
    dlg.init = [&] {
        dlg.m_combo.AddString(QStringLiteral("d"));
        dlg.SetTimer(3333, 1000);
        return true;
    };
    dlg.destroy = [&] {
        // Controls and timers are still there for the window's last words.
        if (dlg.GetDlgItem(kNumber) != nullptr && dlg.IsTimerActive(3333))
            ++destroyed;
    };
    for (int run = 0; run < 2; ++run) {
        const int result = RunModal(dlg, [&] {
            // Copied out while the window exists; after the run m_combo is detached from its
            // control and no longer tells these values.
            countInRun = dlg.m_combo.GetCount();
            selectionInRun = dlg.m_combo.GetCurSel();
            QTRY_VERIFY(dlg.item<QLineEdit>(kNumber)->hasFocus());  // first in tab order
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        QCOMPARE(result, win::IDCANCEL);
        QCOMPARE(countInRun, 4);  // the template's three and ours, not piling up across runs
        QCOMPARE(selectionInRun, -1);
        QCOMPARE(destroyed, run + 1);
        QVERIFY(!dlg.IsTimerActive(3333));
        QVERIFY(!dlg.HasWindow());
        QVERIFY(dlg.GetDlgItem(kNumber) == nullptr);
        QVERIFY(!dlg.m_combo.IsAttached());
        QVERIFY(dlg.form() == nullptr);
    }
}

// The members are set before the window exists and must appear in the controls; the controls are
// then changed and OK copies them back. Korean is needed for the code page 949 bytes in m_bytes.
void DialogTest::exchangeBothWays() {
    SetInterfaceLanguage(InterfaceLanguage::kKorean);
    TestDialog dlg;
    dlg.m_number = -42;
    dlg.m_name = U("이름");
    dlg.m_bytes = CodePageText("\xC1\xA6\xC7\xB0");  // 제품 in code page 949
    dlg.m_flag = 1;
    dlg.m_label = Utf8Text("버전:1.4P");  // the program's own text, UTF-8
    dlg.m_after = 7;
    dlg.m_sel = 1;
    dlg.m_ip = 0x0A010001;

    const int result = RunModal(dlg, [&] {
        QCOMPARE(dlg.GetDlgItemText(kNumber), QStringLiteral("-42"));
        QCOMPARE(dlg.GetDlgItemText(kName), U("이름"));
        QCOMPARE(dlg.GetDlgItemText(kBytes), U("제품"));
        QCOMPARE(dlg.IsDlgButtonChecked(kFlag), 1);
        QCOMPARE(dlg.item<QLabel>(kLabel)->text(), U("버전:1.4P"));
        QCOMPARE(dlg.GetDlgItemText(kAfter), QStringLiteral("7"));
        QCOMPARE(dlg.m_combo.GetCurSel(), 1);
        QCOMPARE(dlg.m_address.GetAddress(), 0x0A010001u);

        dlg.SetDlgItemText(kNumber, QStringLiteral("123"));
        dlg.SetDlgItemText(kName, QStringLiteral("x"));
        dlg.SetDlgItemText(kBytes, U("ab가"));
        dlg.CheckDlgButton(kFlag, 0);
        dlg.SetDlgItemText(kAfter, QStringLiteral("-8"));
        dlg.SetDlgItemText(kLabel, U("버전:2.0A"));
        dlg.m_combo.SetCurSel(-1);
        dlg.m_address.SetAddress(0xC0A80114);
        dlg.item<QPushButton>(win::IDOK)->click();
    });
    QCOMPARE(result, win::IDOK);
    QCOMPARE(dlg.m_number, 123);
    QCOMPARE(dlg.m_name, QStringLiteral("x"));
    QCOMPARE(dlg.m_bytes.str(), std::string("ab\xB0\xA1"));
    QCOMPARE(dlg.m_flag, 0);
    QCOMPARE(dlg.m_label.str(), std::string("버전:2.0A"));
    QCOMPARE(dlg.m_after, -8);
    QCOMPARE(dlg.m_sel, -1);
    QCOMPARE(dlg.m_ip, 0xC0A80114u);
}

// The template's list has three items, so 0 to 2 are positions and -1 is no selection. A value
// outside that, such as 3 or -7, shows as no selection and is also read back as -1, so the written
// value is not kept.
void DialogTest::listPositionsAndAddresses_data() {
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("shown");
    QTest::newRow("first") << 0 << 0;
    QTest::newRow("last") << 2 << 2;
    QTest::newRow("none") << -1 << -1;
    QTest::newRow("past the end: none") << 3 << -1;
    QTest::newRow("below -1: none") << -7 << -1;
}

void DialogTest::listPositionsAndAddresses() {
    QFETCH(int, written);
    QFETCH(int, shown);
    TestDialog dlg;
    dlg.m_sel = written;
    dlg.m_ip = 0xFFFFFFFF;
    QVERIFY(dlg.Create());
    QCOMPARE(dlg.m_combo.GetCurSel(), shown);
    QCOMPARE(dlg.m_address.edit()->field(0), 255);
    ScriptedMessageBoxes boxes;
    dlg.m_address.ClearAddress();  // blank fields read as 0
    QVERIFY(dlg.UpdateData(true));
    QCOMPARE(dlg.m_sel, shown);
    QCOMPARE(dlg.m_ip, 0u);
    dlg.DestroyWindow();
}

void DialogTest::unEditedBytesComeBackExactly() {
    // Bytes with no character in the code page (a lone lead byte) must survive a read of the
    // form when the user did not touch the field.
    SetInterfaceLanguage(InterfaceLanguage::kKorean);
    TestDialog dlg;
    // Decoding 41 81 gives just "A" and an error, so encoding the displayed text again would lose
    // the 81. The read must therefore return the original bytes while the field is unedited.
    dlg.m_bytes = CodePageText("A\x81");
    QVERIFY(dlg.Create());
    QVERIFY(dlg.isVisible());  // modeless: shown at once
    ScriptedMessageBoxes boxes;
    QVERIFY(dlg.UpdateData(true));
    QCOMPARE(dlg.m_bytes.str(), std::string("A\x81"));
    QCOMPARE(boxes.count(), 0);

    dlg.SetDlgItemText(kBytes, QStringLiteral("B"));  // edited: encoded afresh
    QVERIFY(dlg.UpdateData(true));
    QCOMPARE(dlg.m_bytes.str(), std::string("B"));
    dlg.DestroyWindow();
}

// Each row puts one bad text into one field. An empty prompt stands for the length message, which
// refusal() builds for a limit of 8 or 6 once the language is set.
void DialogTest::refusal_data() {
    QTest::addColumn<bool>("korean");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prompt");

    const QString notInt = QStringLiteral("Please enter an integer.");
    QTest::newRow("empty number") << false << kNumber << QString() << notInt;
    QTest::newRow("letters in number") << false << kNumber << QStringLiteral("12a") << notInt;
    QTest::newRow("sign alone") << false << kNumber << QStringLiteral("-") << notInt;
    QTest::newRow("beyond int") << false << kNumber << QStringLiteral("2147483648") << notInt;
    QTest::newRow("name over 8") << false << kName << QStringLiteral("123456789")
                                 << QStringLiteral("Please enter no more than 8 characters.");
    // Length is counted in code page bytes: five Hangul make 10, over 8, and the next row's four
    // make 8, over 6.
    QTest::newRow("hangul name over 8 bytes") << true << kName << U("가나다라마") << QString();
    QTest::newRow("bytes over 6") << true << kBytes << U("가나다라") << QString();
    QTest::newRow("hangul in western bytes")
        << false << kBytes << U("a가")
        << QStringLiteral("The text contains characters that cannot be stored.");
}

// The exchange goes field by field and stops at the first refusal, so members before the bad field
// take the form's values and those after it keep theirs. For a bad name, m_number becomes 5, while
// m_flag stays 0 and m_after stays 77 although the form holds 1 and 12.
void DialogTest::refusal() {
    QFETCH(bool, korean);
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, prompt);
    SetInterfaceLanguage(korean ? InterfaceLanguage::kKorean : InterfaceLanguage::kEnglish);
    if (prompt.isEmpty())
        prompt = prompt::TooLong(field == kName ? 8 : 6);

    TestDialog dlg;
    QVERIFY(dlg.Create());
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // Set after Create() so the form does not show it; being unlike the 12 put in below, it
    // reveals whether the exchange got that far.
    dlg.m_after = 77;
    dlg.SetDlgItemText(kNumber, QStringLiteral("5"));
    dlg.SetDlgItemText(kAfter, QStringLiteral("12"));
    dlg.CheckDlgButton(kFlag, 1);
    dlg.SetDlgItemText(field, text);  // as the program puts it, past any input limit
    // Focus is moved off the tested field first, or finding it there afterwards would prove
    // nothing.
    dlg.GotoDlgCtrl(kAfter);

    ScriptedMessageBoxes boxes;
    // The counter keeps running from one exchange to the next, so what matters is its growth
    // during the refused read: 0 when the number is refused, 1 otherwise.
    const int pastNumber = dlg.pastNumber;
    QVERIFY(!dlg.UpdateData(true));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, prompt);
    QCOMPARE(boxes.last().caption, AppName());
    QCOMPARE(boxes.last().icon(), MessageBoxRequest::Icon::Warning);
    QTRY_VERIFY(dlg.GetDlgItem(field)->hasFocus());
    QCOMPARE(dlg.m_flag, 0);  // after the refused field: untouched
    QCOMPARE(dlg.m_after, 77);
    if (field != kNumber)
        QCOMPARE(dlg.m_number, 5);  // before it: read
    // The exchange ended at the refusal: a hand-written line after the field did not run.
    QCOMPARE(dlg.pastNumber, pastNumber + (field == kNumber ? 0 : 1));
    if (field == kBytes && !korean)  // the character that cannot be stored is selected
        QCOMPARE(dlg.item<QLineEdit>(kBytes)->selectedText(), U("가"));
    dlg.DestroyWindow();
}

void DialogTest::parseDecimal_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("zero") << "0" << true << 0;
    // Written as a subtraction because 2147483648 does not fit an int literal, so its negation
    // would not have the column's type.
    QTest::newRow("int min") << "-2147483648" << true << -2147483647 - 1;
    QTest::newRow("int max") << "2147483647" << true << 2147483647;
    QTest::newRow("plus sign") << "+7" << true << 7;
    QTest::newRow("blanks around") << " 42\t" << true << 42;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("above max") << "2147483648" << false << 0;
    QTest::newRow("below min") << "-2147483649" << false << 0;
    QTest::newRow("huge") << "99999999999999999999999" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blank") << "  " << false << 0;
    QTest::newRow("inner blank") << "1 2" << false << 0;
    QTest::newRow("hex") << "0x10" << false << 0;
    QTest::newRow("decimal point") << "1.5" << false << 0;
    QTest::newRow("full-width digits") << U("１２") << false << 0;
}

void DialogTest::parseDecimal() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    // No accepted row expects -1, so a parser that reports success without storing a number fails.
    // For refused rows the stored value is left unchecked.
    int parsed = -1;
    QCOMPARE(ParseDecimalInt(text, parsed), ok);
    if (ok)
        QCOMPARE(parsed, value);
}

// Ways for text to enter an edit: key by key, in one piece, or composed and then committed. The
// byte limit has to hold for each.
enum class Input { Keys, Paste, InputMethod };

// The name field holds 8 bytes in the code page of the interface language. Typed text beyond that,
// or without a code there, is dropped on entry, by whole characters.
void DialogTest::maxCharsCountsBytes_data() {
    QTest::addColumn<bool>("korean");
    QTest::addColumn<QString>("initial");  // put in by the program
    QTest::addColumn<QString>("typed");    // '\b' = Backspace
    QTest::addColumn<Input>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("hangul two bytes each")
        << true << "" << U("가나다라마") << Input::Keys << U("가나다라");
    QTest::newRow("mixed") << true << "" << U("ab가나다c") << Input::Keys << U("ab가나다");
    QTest::newRow("latin up to the limit") << false << ""
                                           << "abcdefghi" << Input::Keys << "abcdefgh";
    // 가 is dropped for having no code, not for length, so the b after it is still accepted.
    QTest::newRow("hangul not in western") << false << "" << U("a가b") << Input::Keys << "ab";
    QTest::newRow("paste cut at the limit")
        << true << "" << U("가나다라마") << Input::Paste << U("가나다라");
    // 1 byte plus three Hangul is 7; a fourth would make 9, so one byte stays unused and no
    // character is split.
    QTest::newRow("input method commit cut at the limit")
        << true << U("a") << U("가나다라") << Input::InputMethod << U("a가나다");
    // Starts at 10 bytes: x is refused, while Backspace still works and leaves 8.
    QTest::newRow("over-long from the program: no more, but deletable")
        << true << U("가나다라마") << U("x\b") << Input::Keys << U("가나다라");
}

void DialogTest::maxCharsCountsBytes() {
    QFETCH(bool, korean);
    QFETCH(QString, initial);
    QFETCH(QString, typed);
    QFETCH(Input, input);
    QFETCH(QString, expected);
    SetInterfaceLanguage(korean ? InterfaceLanguage::kKorean : InterfaceLanguage::kEnglish);

    TestDialog dlg;
    dlg.m_name = initial;
    QVERIFY(dlg.Create());
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QLineEdit* name = dlg.item<QLineEdit>(kName);
    QCOMPARE(name->text(), initial);  // the limit does not cut what the program writes
    dlg.GotoDlgCtrl(kName);
    QTRY_VERIFY(name->hasFocus());
    // Puts the cursor behind the initial text without selecting it, so that the input adds to it
    // and does not replace a selection.
    name->end(false);
    if (input == Input::Paste) {
        name->insert(typed);
    } else if (input == Input::InputMethod) {
        // Preedit text is displayed but is not part of text(), so a limit on the content comes
        // into play with the commit below.
        QInputMethodEvent compose(typed.left(1), {});  // being composed: not yet judged
        QApplication::sendEvent(name, &compose);
        QInputMethodEvent commit;
        commit.setCommitString(typed);
        QApplication::sendEvent(name, &commit);
    } else {
        Type(typed);
    }
    QCOMPARE(name->text(), expected);

    ScriptedMessageBoxes boxes;
    QVERIFY(dlg.UpdateData(true));
    QCOMPARE(dlg.m_name, expected);
    dlg.DestroyWindow();
}

enum class EndBy {
    OkButton,
    EnterInEdit,
    CancelButton,
    Escape,
    CloseBox,
    HandlerEndDialog,
    EnterOnFocusedButton,
    InInit
};

// 1 is the result of OK and 2 that of Cancel, Escape and the close box; 5 and 3 are values
// endCodes() passes to EndDialog() itself, so they show which call ended the run.
void DialogTest::endCodes_data() {
    QTest::addColumn<EndBy>("action");
    QTest::addColumn<int>("expected");
    QTest::newRow("OK button") << EndBy::OkButton << 1;
    QTest::newRow("Enter in an edit") << EndBy::EnterInEdit << 1;
    QTest::newRow("Cancel button") << EndBy::CancelButton << 2;
    QTest::newRow("Escape") << EndBy::Escape << 2;
    QTest::newRow("close box") << EndBy::CloseBox << 2;
    QTest::newRow("EndDialog from a handler") << EndBy::HandlerEndDialog << 5;
    QTest::newRow("Enter on a focused button presses it") << EndBy::EnterOnFocusedButton << 5;
    QTest::newRow("EndDialog in OnInitDialog") << EndBy::InInit << 3;
}

void DialogTest::endCodes() {
    QFETCH(EndBy, action);
    QFETCH(int, expected);
    TestDialog dlg;
    dlg.m_number = 1;
    dlg.OnClicked(kApply, [&] { dlg.EndDialog(5); });
    if (action == EndBy::InInit) {
        dlg.init = [&] {
            dlg.EndDialog(3);
            return true;
        };
    }
    const int result = RunModal(dlg, [&] {
        // The run is already over in this row, so reaching this point means that EndDialog() in
        // init did not prevent the loop.
        if (action == EndBy::InInit) {
            QFAIL("the run should have ended before its loop");
            return;
        }
        QTRY_VERIFY(dlg.item<QLineEdit>(kNumber)->hasFocus());
        QWidget* focus = QApplication::focusWidget();
        switch (action) {
            case EndBy::OkButton:
                QTest::mouseClick(dlg.item<QPushButton>(win::IDOK), Qt::LeftButton);
                break;
            case EndBy::EnterInEdit:
                QTest::keyClick(focus, Qt::Key_Return);
                break;
            case EndBy::CancelButton:
                QTest::mouseClick(dlg.item<QPushButton>(win::IDCANCEL), Qt::LeftButton);
                break;
            case EndBy::Escape:
                QTest::keyClick(focus, Qt::Key_Escape);
                break;
            case EndBy::CloseBox:
                dlg.close();
                break;
            case EndBy::HandlerEndDialog:
                QTest::mouseClick(dlg.item<QPushButton>(kApply), Qt::LeftButton);
                break;
            case EndBy::EnterOnFocusedButton:
                // Enter in an edit means OK and gives 1; on a focused button it must press that
                // button, giving 5.
                dlg.GotoDlgCtrl(kApply);
                QTest::keyClick(dlg.item<QPushButton>(kApply), Qt::Key_Return);
                break;
            case EndBy::InInit:
                break;
        }
    });
    QCOMPARE(result, expected);
}

void DialogTest::refusedOkAndConfirmingCancelKeepTheWindowOpen() {
    TestDialog dlg;
    ScriptedMessageBoxes boxes;
    // Takes over what Cancel does: the window closes on Yes and stays on any other answer. Escape
    // and the close box both come through here.
    dlg.cancel = [&] {
        if (dlg.MessageBoxA(QStringLiteral("Leave?"), QString(),
                            win::MB_YESNO | win::MB_ICONWARNING) == win::IDYES)
            dlg.EndDialog(win::IDCANCEL);
    };
    const int result = RunModal(dlg, [&] {
        QTRY_VERIFY(dlg.item<QLineEdit>(kNumber)->hasFocus());
        dlg.SetDlgItemText(kNumber, QStringLiteral("x"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // OK refused
        QVERIFY(dlg.isVisible());
        QCOMPARE(boxes.last().text, prompt::NotAnInteger());

        // The answer is lined up before the key, because the question is asked and answered while
        // keyClick() is still running.
        boxes.Answer(win::IDNO);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        QCOMPARE(boxes.last().text, QStringLiteral("Leave?"));

        boxes.Answer(win::IDNO);
        dlg.close();
        QVERIFY(dlg.isVisible());

        boxes.Answer(win::IDYES);
        dlg.close();
    });
    QCOMPARE(result, win::IDCANCEL);
    // One refusal prompt, then the question three times: No to Escape, No to the first close, Yes
    // to the second.
    QCOMPARE(boxes.count(), 4);
}

// A form like the main window's: no default button, OK and Cancel overridden to do nothing,
// the close box ending the run with 0. Qt on its own would make the first push button the
// default and let Enter press it.
class NoDefaultDialog : public CDialog {
public:
    NoDefaultDialog() : CDialog(501) {}
    int oks = 0, cancels = 0;

protected:
    // This and OnCancel() count without calling the base class, so neither Enter nor Escape ends
    // the run.
    void OnOK() override { ++oks; }
    void OnCancel() override { ++cancels; }
    // 0 is neither IDOK nor IDCANCEL, so the result shows that the close box came through here.
    void OnClose() override { EndDialog(0); }
};

void DialogTest::mainWindowKeysAndCloseBox() {
    // Builds the form's controls directly in the given window. The ID property on each ties it to
    // the number that OnClicked() and GotoDlgCtrl() are given, and the template has to be
    // registered before the dialog runs.
    RegisterDialogTemplate(501, [](QDialog* window) {
        auto* layout = new QVBoxLayout(window);
        auto* open = new QPushButton(QStringLiteral("Open"), window);
        open->setProperty(kControlIdProperty, 1051);
        auto* edit = new QLineEdit(window);
        edit->setProperty(kControlIdProperty, 1023);
        layout->addWidget(open);
        layout->addWidget(edit);
    });
    NoDefaultDialog dlg;
    int opens = 0;
    dlg.OnClicked(1051, [&] { ++opens; });
    const int result = RunModal(dlg, [&] {
        // The edit needs the focus: Enter on a focused button would press it, and opens would then
        // be 1 for the wrong reason.
        dlg.GotoDlgCtrl(1023);
        QTRY_VERIFY(dlg.GetDlgItem(1023)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        dlg.close();
    });
    QCOMPARE(result, 0);
    QCOMPARE(opens, 0);
    QCOMPARE(dlg.oks, 1);
    QCOMPARE(dlg.cancels, 1);
}

void DialogTest::timersById() {
    TestDialog dlg;
    // Must precede the call it covers; the test also fails if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, "dialog 500: SetTimer(7) without a window");
    dlg.SetTimer(7, 1);  // no window yet: refused
    QVERIFY(!dlg.IsTimerActive(7));
    QVERIFY(dlg.Create());
    dlg.SetTimer(7, 1);
    dlg.SetTimer(8, 5);
    QTRY_VERIFY(std::count(dlg.ticks.begin(), dlg.ticks.end(), 7) >= 3 &&
                std::count(dlg.ticks.begin(), dlg.ticks.end(), 8) >= 1);
    dlg.KillTimer(7);
    const auto sevens = std::count(dlg.ticks.begin(), dlg.ticks.end(), 7);
    const auto eights = std::count(dlg.ticks.begin(), dlg.ticks.end(), 8);
    // Two more ticks of timer 8 prove that the loop was delivering timers, so an unchanged count
    // for timer 7 means it is stopped and not merely late.
    QTRY_VERIFY(std::count(dlg.ticks.begin(), dlg.ticks.end(), 8) >= eights + 2);
    QCOMPARE(std::count(dlg.ticks.begin(), dlg.ticks.end(), 7), sevens);
    dlg.KillTimer(99);  // unknown: nothing happens

    dlg.DestroyWindow();  // the window's timers go with it
    QVERIFY(!dlg.IsTimerActive(8));
}

// Even numbers go out as WM_USER + 4 and odd ones as WM_USER + 5. dlg.messages sees both kinds, in
// the order posted, and the registered handler just the 1000 odd ones, starting with 1.
void DialogTest::postedFromAnotherThread() {
    TestDialog dlg;
    std::vector<intptr_t> registered;
    dlg.OnPosted(win::WM_USER + 5, [&](intptr_t l) { registered.push_back(l); });
    QVERIFY(dlg.Create());

    constexpr int kCount = 2000;
    HostWindow& host = dlg;
    std::thread poster([&host] {
        for (int i = 0; i < kCount; ++i)
            host.PostMessage(win::WM_USER + (i % 2 ? 5 : 4), i);
    });
    // This thread waits here and handles no events, so all 2000 messages are posted before the
    // first is delivered.
    poster.join();
    QTRY_COMPARE(dlg.messages.size(), size_t{kCount});
    for (int i = 0; i < kCount; ++i)
        QCOMPARE(dlg.messages[static_cast<size_t>(i)], intptr_t{i});
    for (const auto& id : dlg.messageThreads)
        QCOMPARE(id, std::this_thread::get_id());
    QCOMPARE(registered.size(), size_t{kCount / 2});
    QCOMPARE(registered.front(), intptr_t{1});

    // A message still queued when the window goes is dropped with it.
    dlg.PostMessage(win::WM_USER + 4, -1);
    dlg.DestroyWindow();
    // Flushes the queue, so a message that outlived the window would show up as number 2001.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(dlg.messages.size(), size_t{kCount});
}

void DialogTest::comboOperations() {
    TestDialog dlg;
    QVERIFY(dlg.Create());
    CComboBox& c = dlg.m_combo;
    c.ResetContent();
    QCOMPARE(c.GetCurSel(), -1);
    QCOMPARE(c.AddString(QStringLiteral("x")), 0);
    QCOMPARE(c.AddString(QStringLiteral("y")), 1);
    QCOMPARE(c.AddString(QStringLiteral("z")), 2);
    QCOMPARE(c.GetCurSel(), -1);  // adding selects nothing
    QCOMPARE(c.SetCurSel(1), 1);
    QCOMPARE(c.GetLBText(c.GetCurSel()), QStringLiteral("y"));
    QCOMPARE(c.SetCurSel(3), -1);
    QCOMPARE(c.GetCurSel(), -1);
    c.SetCurSel(2);
    // Returns how many items are left. z was selected at 2 and moves to 1, and the selection must
    // move along.
    QCOMPARE(c.DeleteString(0), 2);  // before the selection: it follows its item
    QCOMPARE(c.GetLBText(c.GetCurSel()), QStringLiteral("z"));
    QCOMPARE(c.DeleteString(1), 1);  // the selection itself: none left
    QCOMPARE(c.GetCurSel(), -1);
    QCOMPARE(c.DeleteString(5), -1);
    dlg.DestroyWindow();
    // An object given to deleteLater() goes when such events are delivered; this forces it, so c
    // is asked after its control is gone. c itself belongs to dlg and stays valid.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(c.GetCurSel(), -1);  // an empty handle answers as for no control
    QCOMPARE(c.AddString(QStringLiteral("late")), -1);
}

void DialogTest::dialogFontReachesEveryDepth() {
    TestDialog dlg;
    const QFont mono(QStringLiteral("Liberation Mono"), 11);
    // Set before the window exists, so it has to be applied when the controls are made; the second
    // font is set with the window open and must reach the controls already there.
    dlg.SetDialogFont(mono);
    QVERIFY(dlg.Create());
    const auto children = dlg.findChildren<QWidget*>();
    // Guards the loop below, which would pass without checking anything if no children were found.
    QVERIFY(children.size() > 10);
    for (QWidget* w : children)
        QCOMPARE(w->font().family(), mono.family());
    QVERIFY(dlg.item<IpAddressEdit>(kAddress)->fieldEdit(3)->font() == mono);

    const QFont other(QStringLiteral("DejaVu Sans"), 9);
    dlg.SetDialogFont(other);
    for (QWidget* w : dlg.findChildren<QWidget*>())
        QCOMPARE(w->font().family(), other.family());
    dlg.DestroyWindow();
}

void DialogTest::idleHook() {
    TestDialog dlg;
    std::vector<int> counts;
    // The count starts at 0 and grows by one while the hook returns true; the fourth call, with 3,
    // ends the run.
    dlg.idle = [&](int count) {
        counts.push_back(count);
        if (count < 3)
            return true;  // asks for more calls with nothing else happening
        dlg.EndDialog(win::IDOK);
        return false;
    };
    const int result = RunModal(dlg, [] {});
    QCOMPARE(result, win::IDOK);
    QCOMPARE(counts, (std::vector<int>{0, 1, 2, 3}));
}

void DialogTest::quitMessageEndsTheModalRun() {
    TestDialog dlg;
    // The run gives -1, not the quit code. The 0 is held apart in QuitCode(), where the optional
    // tells a code of 0 from no code at all.
    const int result = RunModal(dlg, [] { PostQuitMessage(0); });
    QCOMPARE(result, -1);
    QCOMPARE(QuitCode(), std::optional<int>(0));
}

QTEST_MAIN(DialogTest)
#include "dialog_test.moc"
