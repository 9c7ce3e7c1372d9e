// The WEP key dialogs and their command: which dialog the WEP list opens, the texts, the
// HEX/ASCII switch per key, the length check at OK, and what the form keeps after OK and
// Cancel, up to the bytes and the key ID the encoder writes.
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include "command_script.h"
#include "config/env_image.h"
#include "config/form_model.h"
#include "config/image_codec.h"
#include "dialogs/wep_key_dlg.h"
#include "window_test_support.h"

namespace {

// The caption handed to OnWepKey. noKeyLength expects the same text back on the message box, so
// the command has to pass on what it gets.
constexpr const char* kTitle = "Rallyconf test title";

// Gives the WEP list index OnWepKey takes: 1 opens the 64-bit dialog, 2 the 128-bit one. Any value
// other than 64 counts as 128 here and in the two helpers below, so the three agree with each
// other.
int Selection(int bits) {
    return bits == 64 ? 1 : 2;
}

const CWepKeyDlg::Design& DesignFor(int bits) {
    return bits == 64 ? CWepKey64::kDesign : CWepKey128::kDesign;
}

// Returns a reference into the form, so assigning through it seeds what the dialog will show, and
// reading it after the command shows what OK or Cancel left there.
WepKeySet& KeysFor(MainForm& form, int bits) {
    return bits == 64 ? form.m_wep64Dlg : form.m_wep128Dlg;
}

// Four valid, different hex keys of the size.
WepKeySet SampleKeys(int bits) {
    WepKeySet keys;
    // Two hex digits make a byte: 10 digits are the 5 bytes of a 64-bit key, 26 the 13 bytes of a
    // 128-bit one.
    const int digits = bits == 64 ? 10 : 26;
    const char fill[4] = {'1', '2', '3', '4'};
    for (std::size_t i = 0; i < 4; ++i) {
        // Each slot gets its own digit, so slot 0 holds "1111111111" and slot 2 "3333333333" at 64
        // bits. Two keys swapped on the way in or out would then fail a comparison.
        keys.m_keyText[i] = CodePageText(std::string(static_cast<std::size_t>(digits), fill[i]));
    }
    // Index 2 differs from the 0 of an untouched set and has a neighbour on both sides, so tests
    // can press Up to reach 1 or Down to reach 3.
    keys.m_keyId = 2;
    return keys;
}

QString Q(const std::string& bytes) {
    return QString::fromStdString(bytes);
}

// `key` counts from 0, as in m_keyText, while the labels in the dialog count from 1.
QComboBox* FormatList(CDialog& dlg, int bits, int key) {
    return dlg.GetDlgItemAs<QComboBox>(DesignFor(bits).formatLists[static_cast<std::size_t>(key)]);
}

QLineEdit* KeyEdit(CDialog& dlg, int bits, int key) {
    return dlg.GetDlgItemAs<QLineEdit>(DesignFor(bits).keyEdits[static_cast<std::size_t>(key)]);
}

// Picks HEX (0) or ASCII (1) in a key's format list from the keyboard.
void PickFormat(CDialog& dlg, int bits, int key, int format) {
    QComboBox* list = FormatList(dlg, bits, key);
    QVERIFY(list != nullptr);
    list->setFocus();
    // With two entries, one key press reaches either end: Down from HEX lands on ASCII, and Up on
    // HEX stays put. Going through the keyboard makes the list act as it does for a user, which
    // setting the index in code would not.
    QTest::keyClick(list, format == 1 ? Qt::Key_Down : Qt::Key_Up);
    // A failing QCOMPARE or QVERIFY marks the test as failed but returns from this helper alone;
    // the caller's step carries on with its next line.
    QCOMPARE(list->currentIndex(), format);
}

// Runs the WEP Key command on `form` with one scripted run.
int RunWepKey(MainForm& form, int bits, const DialogScript::Step& step) {
    CDialog owner(9999);
    // The script has to exist before the command runs, because the command returns after the
    // dialog has closed and `step` does its work in between. The number of runs tells the caller
    // whether a dialog came up.
    DialogScript script({step});
    command::OnWepKey(owner, kTitle, Selection(bits), form);
    return script.runs();
}

}  // namespace

// Most tests share one path: seed the MainForm, run the command with a step that drives the open
// dialog, then compare the form once the command has returned. QtTest calls a slot once for each
// row of the slot with the same name plus "_data".
class WepKeyDlgTest : public QObject {
    Q_OBJECT
private slots:
    void opening_data();
    void opening();
    void noKeyLength_data();
    void noKeyLength();
    void formatRoundTrip_data();
    void formatRoundTrip();
    void pickingTheShownFormatDoesNothing();
    void aKeyTheCodePageCannotHoldStaysAsTyped();
    void lengthCheckAtOk_data();
    void lengthCheckAtOk();
    void cancelRestoresAndOkKeeps();
    void keyIdAtEncodeFollowsTheWepList();
};

void WepKeyDlgTest::opening_data() {
    QTest::addColumn<InterfaceLanguage>("language");
    QTest::addColumn<int>("bits");
    QTest::newRow("64, english") << InterfaceLanguage::kEnglish << 64;
    QTest::newRow("128, english") << InterfaceLanguage::kEnglish << 128;
    QTest::newRow("64, korean") << InterfaceLanguage::kKorean << 64;
    QTest::newRow("128, korean") << InterfaceLanguage::kKorean << 128;
}

void WepKeyDlgTest::opening() {
    QFETCH(InterfaceLanguage, language);
    QFETCH(int, bits);
    // Must come before the first Str() call, since Str() reads the table of the current language.
    // Its destructor puts English back, so one row's language does not reach the next.
    LanguageScope scope(language);
    ScriptedMessageBoxes boxes;
    MainForm form;
    KeysFor(form, bits) = SampleKeys(bits);
    const CWepKeyDlg::Design& design = DesignFor(bits);
    const int runs = RunWepKey(form, bits, [&](CDialog& dlg) {
        QCOMPARE(dlg.TemplateId(), design.templateId);
        QCOMPARE(dlg.windowTitle(), Str(bits == 64 ? 1072 : 1073));
        QCOMPARE(dlg.GetDlgItemText(CWepKeyDlg::kKeyIdLabelId), Str(1079));
        QCOMPARE(dlg.GetDlgItemText(win::IDOK), Str(1082));
        QCOMPARE(dlg.GetDlgItemText(win::IDCANCEL), Str(1083));
        auto* keyId = dlg.GetDlgItemAs<QComboBox>(design.keyIdList);
        QCOMPARE(keyId->count(), 4);
        // The index SampleKeys put in the form, shown as the third entry, whose text ends in 3.
        QCOMPARE(keyId->currentIndex(), 2);
        // On Linux a list's accessible name is its current item; the label goes by relation.
        QCOMPARE(keyId->accessibleName(), Str(1079));
        for (int key = 0; key < 4; ++key) {
            const QString name = Str(1078) + QString::number(key + 1);
            QCOMPARE(dlg.GetDlgItemText(CWepKeyDlg::kKeyLabelIds[static_cast<std::size_t>(key)]),
                     name);
            QCOMPARE(keyId->itemText(key), name);
            QComboBox* list = FormatList(dlg, bits, key);
            QCOMPARE(list->count(), 2);
            QCOMPARE(list->itemText(0), Str(1080));
            QCOMPARE(list->itemText(1), Str(1081));
            QCOMPARE(list->currentIndex(), 0);
            // The name starts with the key's label and goes on after a space, so the four format
            // lists, which have the same entries, can be told apart by ear.
            QVERIFY(list->accessibleName().startsWith(name + ' '));
            QCOMPARE(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Description),
                     list->accessibleName());  // what a screen reader on Linux hears of it
            QLineEdit* edit = KeyEdit(dlg, bits, key);
            QCOMPARE(edit->text(), Q(SampleKeys(bits).m_keyText[static_cast<std::size_t>(key)].str()));
            QCOMPARE(AccessibleName(edit), name);
            QCOMPARE(edit->echoMode(), QLineEdit::Normal);
            // No limit: a key of any length can be typed, the check comes at OK.
            TypeInto(edit, QString(40, 'A'));
            QCOMPARE(edit->text().size(), 40);
            // The whole key in hex form is in view.
            const QString hex(bits == 64 ? 10 : 26, '0');
            QVERIFY(edit->contentsRect().width() > edit->fontMetrics().horizontalAdvance(hex));
        }
        VerifyDialogFont(dlg, scope.fonts().For(language));
        // The dialog is modal: the command cannot return, and the count of runs below cannot be
        // checked, until something closes it.
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    QCOMPARE(runs, 1);
}

void WepKeyDlgTest::noKeyLength_data() {
    QTest::addColumn<int>("selection");
    // Both values go to the command directly because Selection() yields just 1 or 2. A combo box
    // reports -1 when it has no current item.
    QTest::newRow("None") << 0;
    QTest::newRow("no selection") << -1;
}

void WepKeyDlgTest::noKeyLength() {
    QFETCH(int, selection);
    LanguageScope scope(InterfaceLanguage::kKorean);
    ScriptedMessageBoxes boxes;
    CDialog owner(9999);
    MainForm form;
    // An empty script: the command must show its message and return without opening a dialog.
    DialogScript script({});
    command::OnWepKey(owner, kTitle, selection, form);
    QCOMPARE(script.runs(), 0);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, Str(1106));
    QCOMPARE(boxes.last().caption, QString(kTitle));
    QCOMPARE(boxes.last().icon(), MessageBoxRequest::Icon::Error);
    QCOMPARE(boxes.last().owner, &owner);
}

void WepKeyDlgTest::formatRoundTrip_data() {
    QTest::addColumn<InterfaceLanguage>("language");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("hex");    // the key as the form holds it
    QTest::addColumn<QString>("ascii");  // shown after switching to ASCII
    QTest::addColumn<QString>("back");   // shown after switching back to HEX
    const auto en = InterfaceLanguage::kEnglish;
    const auto ko = InterfaceLanguage::kKorean;
    QTest::newRow("letters") << en << 64 << "4142434445" << "ABCDE" << "4142434445";
    QTest::newRow("lower-case digits") << en << 64 << "4a4b4c4d4e" << "JKLMN" << "4A4B4C4D4E";
    // In English each byte is one character: E9 shows as é and FF as ÿ, so five bytes give five
    // characters.
    QTest::newRow("bytes from 128, english")
        << en << 64 << "E9414243FF" << QString::fromUtf8("éABCÿ") << "E9414243FF";
    // In Korean a character can take two bytes: B0A1 is 가, B3AA is 나 and 41 is A. Five bytes show
    // as three characters, so the length in characters says nothing about the length of the key.
    QTest::newRow("bytes from 128, korean")
        << ko << 64 << "B0A1B3AA41" << QString::fromUtf8("가나A") << "B0A1B3AA41";
    // A byte 949 has no character for comes back exactly all the same.
    QTest::newRow("no character in 949")
        << ko << 128 << "FF4142434445464748494A4B4C" << QString() << "FF4142434445464748494A4B4C";
    // The first zero byte already ends the text, so nothing is shown, and an empty text goes back
    // to HEX as a full key of zeros. The next row shows the same for 26 digits.
    QTest::newRow("zeros") << en << 64 << "0000000000" << "" << "0000000000";
    QTest::newRow("empty key") << en << 128 << "" << "" << QString(26, '0');
    // The bytes 41 42 00 43 44 show as "AB"; what follows the zero is lost, and switching back
    // gives 4 digits instead of 10.
    QTest::newRow("zero byte ends the text") << en << 64 << "4142004344" << "AB" << "4142";
}

void WepKeyDlgTest::formatRoundTrip() {
    QFETCH(InterfaceLanguage, language);
    QFETCH(int, bits);
    QFETCH(QString, hex);
    QFETCH(QString, ascii);
    QFETCH(QString, back);
    LanguageScope scope(language);
    ScriptedMessageBoxes boxes;
    MainForm form;
    // Key 1 is the one switched and the others stay empty, so a switch wired to the wrong edit
    // would show up in key 0.
    KeysFor(form, bits).m_keyText[1] = CodePageText(hex.toStdString());
    RunWepKey(form, bits, [&](CDialog& dlg) {
        PickFormat(dlg, bits, 1, 1);
        if (!ascii.isNull()) {
            QCOMPARE(KeyEdit(dlg, bits, 1)->text(), ascii);
        }
        PickFormat(dlg, bits, 1, 0);
        QCOMPARE(KeyEdit(dlg, bits, 1)->text(), back);
        QCOMPARE(KeyEdit(dlg, bits, 0)->text(), QString());  // the other keys stay
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    // Escape drops the conversions: the form still holds the key as seeded, lower-case digits
    // included.
    QCOMPARE(Q(KeysFor(form, bits).m_keyText[1].str()), hex);
}

void WepKeyDlgTest::pickingTheShownFormatDoesNothing() {
    LanguageScope scope(InterfaceLanguage::kEnglish);
    ScriptedMessageBoxes boxes;
    MainForm form;
    RunWepKey(form, 64, [&](CDialog& dlg) {
        // "xyz" is neither hex nor of the right length, so any conversion would be likely to alter
        // it.
        TypeInto(KeyEdit(dlg, 64, 0), "xyz");
        QComboBox* list = FormatList(dlg, 64, 0);
        list->setFocus();
        list->showPopup();
        // The popup opens on the current entry, so Return picks that one again. QComboBox reports
        // such a pick as activated although the index stays the same, and the dialog must not
        // convert the text a second time.
        QTest::keyClick(list->view(), Qt::Key_Return);  // "HEX" again
        QCOMPARE(KeyEdit(dlg, 64, 0)->text(), QString("xyz"));
        PickFormat(dlg, 64, 0, 1);
        TypeInto(KeyEdit(dlg, 64, 0), "Hello");
        list->showPopup();
        QTest::keyClick(list->view(), Qt::Key_Return);  // "ASCII" again
        QCOMPARE(KeyEdit(dlg, 64, 0)->text(), QString("Hello"));
        PickFormat(dlg, 64, 0, 0);
        // The real switch still converts: H e l l o are the bytes 48 65 6C 6C 6F.
        QCOMPARE(KeyEdit(dlg, 64, 0)->text(), QString("48656C6C6F"));
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
}

void WepKeyDlgTest::aKeyTheCodePageCannotHoldStaysAsTyped() {
    LanguageScope scope(InterfaceLanguage::kEnglish);
    ScriptedMessageBoxes boxes;
    MainForm form;
    form.m_wep64Dlg = SampleKeys(64);
    // The English code page has no byte for 가, so this text cannot be turned into key bytes.
    const QString typed = QString::fromUtf8("가1234");
    RunWepKey(form, 64, [&](CDialog& dlg) {
        TypeInto(KeyEdit(dlg, 64, 1), typed);
        QComboBox* list = FormatList(dlg, 64, 1);
        list->setFocus();
        // PickFormat is no use here: it checks that the list reaches the format asked for, and
        // this switch has to leave it on HEX.
        QTest::keyClick(list, Qt::Key_Down);  // to ASCII: refused
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().icon(), MessageBoxRequest::Icon::Warning);
        QCOMPARE(list->currentIndex(), 0);  // the list shows the form the text is in
        QCOMPARE(KeyEdit(dlg, 64, 1)->text(), typed);
        QTest::keyClick(&dlg, Qt::Key_Return);  // OK refuses it too
        QCOMPARE(boxes.count(), 2);
        QVERIFY(dlg.isVisible());
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    QCOMPARE(form.m_wep64Dlg.m_keyText, SampleKeys(64).m_keyText);
}

void WepKeyDlgTest::lengthCheckAtOk_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<QStringList>("typed");  // per key; "A:" types it in ASCII form
    QTest::addColumn<QString>("message");    // empty: OK closes
    QTest::addColumn<QStringList>("stored");
    const QString ok64(10, '5');
    const QString ok128(26, '5');
    // The message counts keys from 0 like the array, so "Key2" is the entry the dialog labels with
    // 3.
    QTest::newRow("nine digits in key 2")
        << 64 << QStringList{ok64, ok64, "123456789", ok64} << "The WEP Key2 length is wrong!"
        << QStringList{};
    // Entry 1 has one digit and entry 3 three characters, yet a single message names the lower
    // one: the check stops at the first wrong key.
    QTest::newRow("keys 1 and 3 wrong") << 64 << QStringList{ok64, "1", ok64, "A:abc"}
                                        << "The WEP Key1 length is wrong!" << QStringList{};
    QTest::newRow("ascii key too short")
        << 128 << QStringList{"A:twelve chars", ok128, ok128, ok128}
        << "The WEP Key0 length is wrong!" << QStringList{};
    QTest::newRow("ten hex digits are not five characters")
        << 64 << QStringList{ok64, ok64, ok64, "A:" + ok64} << "The WEP Key3 length is wrong!"
        << QStringList{};
    QTest::newRow("lower-case hex stays as typed")
        << 64 << QStringList{"abcdef0123", ok64, ok64, ok64} << ""
        << QStringList{"abcdef0123", ok64, ok64, ok64};
    QTest::newRow("ascii keys become hex")
        << 128 << QStringList{ok128, ok128, ok128, "A:Thirteen char"} << ""
        << QStringList{ok128, ok128, ok128, "546869727465656E2063686172"};
}

void WepKeyDlgTest::lengthCheckAtOk() {
    QFETCH(int, bits);
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    QFETCH(QStringList, stored);
    LanguageScope scope(InterfaceLanguage::kKorean);  // the messages are the same in both
    ScriptedMessageBoxes boxes;
    MainForm form;
    const WepKeySet before = SampleKeys(bits);
    KeysFor(form, bits) = before;
    RunWepKey(form, bits, [&](CDialog& dlg) {
        for (int key = 0; key < 4; ++key) {
            QString text = typed[key];
            if (text.startsWith("A:")) {
                // The switch comes before the typing, because changing the format converts
                // whatever the edit holds at that moment.
                PickFormat(dlg, bits, key, 1);
                text = text.mid(2);
            }
            TypeInto(KeyEdit(dlg, bits, key), text);
        }
        QTest::keyClick(&dlg, Qt::Key_Return);
        if (message.isEmpty()) {
            QVERIFY(!dlg.isVisible());
            return;
        }
        QVERIFY(dlg.isVisible());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, message);
        QCOMPARE(boxes.last().caption, AppName());
        QCOMPARE(boxes.last().icon(), MessageBoxRequest::Icon::Error);
        for (int key = 0; key < 4; ++key) {  // nothing converted
            QCOMPARE(KeyEdit(dlg, bits, key)->text(), typed[key].startsWith("A:")
                                                          ? typed[key].mid(2)
                                                          : typed[key]);
        }
        QTest::mouseClick(dlg.GetDlgItem(win::IDCANCEL), Qt::LeftButton);
    });
    const WepKeySet& after = KeysFor(form, bits);
    for (std::size_t i = 0; i < 4; ++i) {
        // An empty `stored` marks a refused row. The test then expects all four keys as seeded, so
        // the valid ones typed beside the wrong one must not have reached the form either.
        const std::string expected = stored.isEmpty() ? before.m_keyText[i].str()
                                                      : stored[static_cast<qsizetype>(i)]
                                                            .toStdString();
        QCOMPARE(after.m_keyText[i].str(), expected);
    }
}

void WepKeyDlgTest::cancelRestoresAndOkKeeps() {
    LanguageScope scope(InterfaceLanguage::kEnglish);
    ScriptedMessageBoxes boxes;
    MainForm form;
    form.m_wep128Dlg = SampleKeys(128);
    // Both runs make the same changes, so any difference in the form afterwards comes from the
    // button alone.
    auto changeKeyIdAndKey = [](CDialog& dlg) {
        auto* keyId = dlg.GetDlgItemAs<QComboBox>(CWepKey128::kDesign.keyIdList);
        keyId->setFocus();
        QTest::keyClick(keyId, Qt::Key_Down);
        QCOMPARE(keyId->currentIndex(), 3);
        PickFormat(dlg, 128, 0, 1);
        TypeInto(KeyEdit(dlg, 128, 0), "abcdefghijklm");
    };
    RunWepKey(form, 128, [&](CDialog& dlg) {
        changeKeyIdAndKey(dlg);
        QTest::mouseClick(dlg.GetDlgItem(win::IDCANCEL), Qt::LeftButton);
    });
    QCOMPARE(form.m_wep128Dlg.m_keyId, 2);
    QCOMPARE(form.m_wep128Dlg.m_keyText, SampleKeys(128).m_keyText);

    RunWepKey(form, 128, [&](CDialog& dlg) {
        changeKeyIdAndKey(dlg);
        AccessibleAction(dlg.GetDlgItem(win::IDOK), QAccessibleActionInterface::pressAction());
        // Polls until the dialog is hidden, since a press through the accessibility interface may
        // take effect after the call has returned.
        QTRY_VERIFY(!dlg.isVisible());
    });
    QCOMPARE(form.m_wep128Dlg.m_keyId, 3);
    // The letters a to m are the bytes 61 to 6D: OK stores an ASCII key as hex.
    QCOMPARE(form.m_wep128Dlg.m_keyText[0].str(), std::string("6162636465666768696A6B6C6D"));
    QCOMPARE(form.m_wep64Dlg.m_keyId, 0);  // the other set is not touched

    // The next opening shows what OK kept, in hex form.
    RunWepKey(form, 128, [&](CDialog& dlg) {
        QCOMPARE(dlg.GetDlgItemAs<QComboBox>(CWepKey128::kDesign.keyIdList)->currentIndex(), 3);
        QCOMPARE(KeyEdit(dlg, 128, 0)->text(), QString("6162636465666768696A6B6C6D"));
        QCOMPARE(FormatList(dlg, 128, 0)->currentIndex(), 0);
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
}

void WepKeyDlgTest::keyIdAtEncodeFollowsTheWepList() {
    LanguageScope scope(InterfaceLanguage::kEnglish);
    ScriptedMessageBoxes boxes;
    MainForm form;
    form.m_wep64Dlg = SampleKeys(64);
    form.m_wep128Dlg = SampleKeys(128);
    auto pickKeyId = [](int bits, Qt::Key key) {  // from key ID 2
        // Captures by value, because the returned step runs after pickKeyId has ended and its
        // parameters are gone.
        return [bits, key](CDialog& dlg) {
            auto* keyId = dlg.GetDlgItemAs<QComboBox>(DesignFor(bits).keyIdList);
            keyId->setFocus();
            QTest::keyClick(keyId, key);
            TypeInto(KeyEdit(dlg, bits, 0), bits == 64 ? "a1b2c3d4e5" : QString(26, 'f'));
            QTest::keyClick(&dlg, Qt::Key_Return);
        };
    };
    // Moves the two sets apart, 2 to 1 here and 2 to 3 in the next line, so the encoded key ID
    // shows which set it was read from.
    RunWepKey(form, 64, pickKeyId(64, Qt::Key_Up));
    RunWepKey(form, 128, pickKeyId(128, Qt::Key_Down));
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(form.m_wep64Dlg.m_keyId, 1);
    QCOMPARE(form.m_wep128Dlg.m_keyId, 3);

    // Pairs of WEP list index and expected key ID. Index 1 takes the ID of the 64-bit set; 2 takes
    // that of the 128-bit set, and so do 0 (None) and -1 (no selection).
    const std::pair<int, int> cases[] = {{1, 1}, {2, 3}, {0, 3}, {-1, 3}};
    for (auto [wepSel, keyId] : cases) {
        // A fresh image for each case, so that an ID written by the previous one cannot pass for
        // this one's.
        EnvImage image;
        form.m_wepSel = wepSel;
        QVERIFY(EncodeImage(image, form, nullptr));
        QCOMPARE(static_cast<int>(image.Get(env::kWepKeyId)), keyId);
        // The keys of both sizes are expected whatever the list says; the selection decides the
        // key ID and not which keys are written. The lower-case "a1b2c3d4e5" becomes the bytes A1
        // B2 C3 D4 E5.
        const auto key64 = image.Wep64Key(0);
        QCOMPARE(std::vector<uint8_t>(key64.begin(), key64.end()),
                 (std::vector<uint8_t>{0xA1, 0xB2, 0xC3, 0xD4, 0xE5}));
        const auto key128 = image.Wep128Key(0);
        QVERIFY(std::all_of(key128.begin(), key128.end(), [](uint8_t b) { return b == 0xFF; }));
    }
}

QTEST_MAIN(WepKeyDlgTest)
#include "wep_key_dlg_test.moc"
