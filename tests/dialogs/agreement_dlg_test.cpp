// The agreement dialog in both interface languages: which disclaimers it offers and opens,
// the acceptance box, and the confirmation on leaving.
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "dialogs/agreement_dlg.h"
#include "framework/richtext/rich_text_view.h"
#include "window_test_support.h"

namespace {

// The values double as document numbers: the opening rows cast them to int and compare them with
// SelectedDocument, so Korean, English and French must stay 0, 1 and 2.
enum class Doc { Korean, English, French };

// What tells the documents apart in their text.
bool LooksLike(const QString& text, Doc doc) {
    // Hangul sets the Korean text apart, but English and French need a word that occurs in only
    // one of them. Empty text matches none of the three, so a view that failed to load is caught
    // too.
    switch (doc) {
        case Doc::Korean:
            return HasHangul(text) && text.contains("Quilmark");
        case Doc::English:
            return !HasHangul(text) && text.contains("liability");
        case Doc::French:
            return !HasHangul(text) && text.contains("appareils");
    }
    return false;
}

}  // namespace

// The first two tests work on the disclaimer pieces without a dialog. The others drive the dialog
// from a RunModal callback, which runs while it is open, and most of them check the returned code
// afterwards: 1 for accepted, 2 for left. A slot ending in _data supplies the rows of the slot it
// is named after. A failed check inside a callback returns from that callback only, so the steps
// after it are skipped while the test function itself goes on.
class AgreementDlgTest : public QObject {
    Q_OBJECT
private slots:
    void piecesJoinToTheDocument();
    void readerNeverOverrunsTheBuffer_data();
    void readerNeverOverrunsTheBuffer();
    void opening_data();
    void opening();
    void changingLanguageShowsTheNewDocumentFromTheTop_data();
    void changingLanguageShowsTheNewDocumentFromTheTop();
    void okOnlyWhileTicked();
    void leavingAsksFirst_data();
    void leavingAsksFirst();
    void confirmationSpeaksTheInterfaceLanguage_data();
    void confirmationSpeaksTheInterfaceLanguage();
    void acceptedThroughAccessibility();
};

void AgreementDlgTest::piecesJoinToTheDocument() {
    // In the order of the document numbers that Pieces takes. A further document needs its file
    // added here, since the loop runs to kDocumentCount.
    const char* files[] = {"disclaimer_ko.rtf", "disclaimer_en.rtf", "disclaimer_fr.rtf"};
    for (int i = 0; i < disclaimer::kDocumentCount; ++i) {
        // With the variable unset the path starts at /resources, and the open check below is what
        // fails.
        QFile file(qEnvironmentVariable("RALLYCONF_SOURCE_DIR") + "/resources/disclaimer/" +
                   files[i]);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto& pieces = disclaimer::Pieces(i);
        // At least two pieces, so that the comparison below really covers a join.
        QVERIFY(pieces.size() > 1);
        QByteArray joined;
        for (const QByteArray& piece : pieces) {
            // A read of zero bytes means the end of the document to a reading loop like the one in
            // the next test, so no piece may be empty.
            QVERIFY(!piece.isEmpty() && piece.size() <= disclaimer::kMaxPieceSize);
            joined += piece;
        }
        QCOMPARE(joined, file.readAll());
    }
    // The numbers just outside either end give an empty list.
    QVERIFY(disclaimer::Pieces(-1).empty());
    QVERIFY(disclaimer::Pieces(disclaimer::kDocumentCount).empty());
}

void AgreementDlgTest::readerNeverOverrunsTheBuffer_data() {
    QTest::addColumn<int>("bufferSize");
    // The casts give the values the column's exact type, which QTest checks for each value of a
    // row.
    QTest::newRow("view's buffer") << int(RichTextView::kStreamBufferSize);
    QTest::newRow("exactly a piece") << int(disclaimer::kMaxPieceSize);
    QTest::newRow("smaller than a piece") << 100;
    QTest::newRow("one byte") << 1;
}

void AgreementDlgTest::readerNeverOverrunsTheBuffer() {
    QFETCH(int, bufferSize);
    // Each piece has its own letter, so a lost, repeated or swapped piece shows in the result. The
    // 344-byte piece takes at least four reads with the 100-byte buffer, which tests resuming in
    // the middle of a piece.
    const std::vector<QByteArray> pieces = {QByteArray(344, 'a'), QByteArray(5, 'b'),
                                            QByteArray(200, 'c')};
    const QByteArray whole = pieces[0] + pieces[1] + pieces[2];
    // A guard zone after the buffer shows any write past its end.
    std::vector<char> buffer(static_cast<size_t>(bufferSize) + 16, '#');
    for (int round = 0; round < 2; ++round) {  // the reset starts the same document again
        disclaimer::ResetPosition();
        QByteArray out;
        // Starts at an impossible count, so a first read that leaves it unset fails the range
        // check.
        int got = -1;
        int calls = 0;
        do {
            QCOMPARE(disclaimer::ReadPiece(pieces, buffer.data(), bufferSize, &got), 0);
            QVERIFY(got >= 0 && got <= bufferSize);
            out.append(buffer.data(), got);
            QVERIFY(std::all_of(buffer.end() - 16, buffer.end(), [](char c) { return c == '#'; }));
            // Stops a reader that never reaches the end. The one-byte buffer needs the most calls:
            // 344 + 5 + 200 = 549 bytes, then one empty read, 550 in all.
            QVERIFY(++calls < 1000);
        } while (got > 0);
        QCOMPARE(out, whole);
        // At the end it keeps answering with nothing, never reading past the list.
        QCOMPARE(disclaimer::ReadPiece(pieces, buffer.data(), bufferSize, &got), 0);
        QCOMPARE(got, 0);
    }
}

void AgreementDlgTest::opening_data() {
    QTest::addColumn<InterfaceLanguage>("language");
    QTest::addColumn<QList<int>>("items");
    QTest::addColumn<QList<int>>("documents");  // per list item
    QTest::newRow("korean") << InterfaceLanguage::kKorean << QList<int>{1121, 1122, 1123}
                            << QList<int>{int(Doc::Korean), int(Doc::English), int(Doc::French)};
    // Without the Korean entry the list positions no longer equal the document numbers: position 0
    // is document 1 and position 1 is document 2. A dialog that used the position as the number
    // would pass in Korean and fail here.
    QTest::newRow("english") << InterfaceLanguage::kEnglish << QList<int>{1122, 1123}
                             << QList<int>{int(Doc::English), int(Doc::French)};
}

void AgreementDlgTest::opening() {
    QFETCH(InterfaceLanguage, language);
    QFETCH(QList<int>, items);
    QFETCH(QList<int>, documents);
    LanguageScope scope(language);
    CAgreementDlg dlg;
    RunModal(dlg, [&] {
        QCOMPARE(dlg.windowTitle(), Str(102));
        QCOMPARE(dlg.GetDlgItemText(CAgreementDlg::kAcceptId), Str(1119));
        QCOMPARE(dlg.GetDlgItemText(win::IDOK), Str(1082));
        QCOMPARE(dlg.GetDlgItemText(win::IDCANCEL), Str(1083));
        QCOMPARE(dlg.GetDlgItemText(CAgreementDlg::kLanguageLabelId), Str(1120));
        // The starting state: nothing accepted yet, so OK is disabled and the box is clear.
        QVERIFY(!dlg.IsControlEnabled(win::IDOK));
        QCOMPARE(dlg.IsDlgButtonChecked(CAgreementDlg::kAcceptId), 0);

        auto* list = dlg.GetDlgItemAs<QComboBox>(CAgreementDlg::kLanguageListId);
        QVERIFY(list != nullptr);
        QCOMPARE(list->count(), items.size());
        for (int i = 0; i < items.size(); ++i) {
            QCOMPARE(list->itemText(i), Str(items[i]));
        }
        QCOMPARE(list->currentIndex(), 0);

        // Every control wears the font of the interface language, a fixed-pitch one.
        const QFont& font = scope.fonts().For(language);
        for (QWidget* child : dlg.findChildren<QWidget*>()) {
            QCOMPARE(child->font().family(), font.family());
        }
        QVERIFY2(LatinIsFixedPitch(dlg.GetDlgItem(CAgreementDlg::kAcceptId)->font()),
                 qPrintable(DrawnFamily(dlg.GetDlgItem(CAgreementDlg::kAcceptId)->font())));

        // A modal frame: a close box (it asks before leaving), no resizing, no minimising.
        QVERIFY(OffersOnly(dlg, true));
        // What a screen reader says for the controls without a text of their own.
        // (On Linux a list's name is its current item; its label names it by relation.)
        QCOMPARE(Accessible(dlg.GetDlgItem(CAgreementDlg::kLanguageListId))
                     ->text(QAccessible::Description),
                 Str(2101));
        QCOMPARE(Accessible(dlg.richText())->text(QAccessible::Name), Str(2102));
        QCOMPARE(Accessible(dlg.GetDlgItem(CAgreementDlg::kAcceptId))->text(QAccessible::Name),
                 Str(1119));

        // The documents by list position, the first one already open.
        for (int i = 0; i < items.size(); ++i) {
            // Position 0 is checked as the dialog opened it. Each later one is reached with a
            // single Down key, so the dialog has to react to a selection made by a user, not to
            // one set by code.
            if (i > 0) {
                list->setFocus();
                QTest::keyClick(list, Qt::Key_Down);
            }
            QCOMPARE(list->currentIndex(), i);
            QCOMPARE(dlg.SelectedDocument(), documents[i]);
            // On failure the first 200 characters are printed, enough to tell which document was
            // shown instead.
            QVERIFY2(LooksLike(dlg.richText()->toPlainText(), Doc(documents[i])),
                     qPrintable(dlg.richText()->toPlainText().left(200)));
            // The texts around the document stay in the interface language.
            QCOMPARE(dlg.GetDlgItemText(CAgreementDlg::kAcceptId), Str(1119));
        }
    });
}

void AgreementDlgTest::changingLanguageShowsTheNewDocumentFromTheTop_data() {
    AddInterfaceLanguageRows();
}

void AgreementDlgTest::changingLanguageShowsTheNewDocumentFromTheTop() {
    QFETCH(InterfaceLanguage, language);
    LanguageScope scope(language);
    CAgreementDlg dlg;
    RunModal(dlg, [&] {
        RichTextView* view = dlg.richText();
        auto* list = dlg.GetDlgItemAs<QComboBox>(CAgreementDlg::kLanguageListId);
        list->setFocus();
        // Down through the list and back up: every change starts at the top.
        const QList<Qt::Key> keys = {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up};
        // With three items the positions run 0, 1, 2, 1, 0 and every key is a change. With two
        // they run 0, 1, 1, 0, 0, so the second Down and the second Up are skipped and two changes
        // are checked.
        for (Qt::Key key : keys) {
            view->LineScroll(8);
            QVERIFY(view->GetFirstVisibleLine() > 0);
            const int before = list->currentIndex();
            QTest::keyClick(list, key);
            if (list->currentIndex() == before) {
                continue;  // the two-item list has no further item
            }
            QCOMPARE(view->GetFirstVisibleLine(), 0);
        }
    });
}

// OK has to follow the box in both directions, and Enter must obey the same rule as the button.
void AgreementDlgTest::okOnlyWhileTicked() {
    LanguageScope scope(InterfaceLanguage::kEnglish);
    CAgreementDlg dlg;
    const int result = RunModal(dlg, [&] {
        auto* box = dlg.GetDlgItemAs<QCheckBox>(CAgreementDlg::kAcceptId);
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(dlg.IsControlEnabled(win::IDOK));
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!dlg.IsControlEnabled(win::IDOK));

        // Enter with the box cleared does not accept, wherever the focus is.
        QTest::keyClick(box, Qt::Key_Return);
        // Both Enter keys are tried, Return on the box and the keypad's Enter on the list.
        QTest::keyClick(dlg.GetDlgItem(CAgreementDlg::kLanguageListId), Qt::Key_Enter);
        QVERIFY(dlg.isVisible());

        QTest::mouseClick(box, Qt::LeftButton);
        // The same key on the same control as before; only the tick differs, and now it ends the
        // dialog with 1.
        QTest::keyClick(box, Qt::Key_Return);
    });
    QCOMPARE(result, 1);
}

void AgreementDlgTest::leavingAsksFirst_data() {
    QTest::addColumn<InterfaceLanguage>("language");
    QTest::addColumn<QString>("way");
    QTest::newRow("cancel button") << InterfaceLanguage::kEnglish << "cancel";
    QTest::newRow("escape, korean") << InterfaceLanguage::kKorean << "escape";
    QTest::newRow("close box") << InterfaceLanguage::kEnglish << "close";
}

void AgreementDlgTest::leavingAsksFirst() {
    QFETCH(InterfaceLanguage, language);
    QFETCH(QString, way);
    LanguageScope scope(language);
    ScriptedMessageBoxes boxes;
    // The answers are used in this order: the first attempt to leave gets No, the second gets Yes.
    boxes.Answer(win::IDNO);
    boxes.Answer(win::IDYES);
    CAgreementDlg dlg;
    // Both attempts use the same way out, so each row shows that its way asks every time and not
    // just once.
    auto leave = [&] {
        if (way == "cancel") {
            QTest::mouseClick(dlg.GetDlgItem(win::IDCANCEL), Qt::LeftButton);
        } else if (way == "escape") {
            QTest::keyClick(&dlg, Qt::Key_Escape);
        } else {
            dlg.close();
        }
    };
    const int result = RunModal(dlg, [&] {
        auto* list = dlg.GetDlgItemAs<QComboBox>(CAgreementDlg::kLanguageListId);
        list->setFocus();
        // The list and the box are moved off their starting values, to item 1 and ticked. If
        // answering No reset the dialog, the checks below would see it.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::mouseClick(dlg.GetDlgItem(CAgreementDlg::kAcceptId), Qt::LeftButton);

        leave();  // answered No: nothing changes
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, Str(1118));
        QCOMPARE(boxes.last().caption, Str(102));
        QCOMPARE(boxes.last().icon(), MessageBoxRequest::Icon::Warning);
        QVERIFY(boxes.last().isYesNo());
        QVERIFY(dlg.isVisible());
        QCOMPARE(list->currentIndex(), 1);
        QCOMPARE(dlg.IsDlgButtonChecked(CAgreementDlg::kAcceptId), 1);
        QVERIFY(dlg.IsControlEnabled(win::IDOK));

        leave();  // answered Yes
    });
    // Exactly two questions: closing after Yes does not ask a third time.
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(result, 2);
}

void AgreementDlgTest::confirmationSpeaksTheInterfaceLanguage_data() {
    AddInterfaceLanguageRows();
}

// The confirmation as a person sees it: Qt's own message box, whose Yes and No come from Qt's
// catalogue of the interface language.
void AgreementDlgTest::confirmationSpeaksTheInterfaceLanguage() {
    QFETCH(InterfaceLanguage, language);
    LanguageScope scope(language);
    CAgreementDlg dlg;
    // Copied out while the message box is open, because it is gone by the time the comparisons
    // run.
    QStringList buttons;
    QString text;
    const int result = RunModal(dlg, [&] {
        // Must be queued before the Escape key. That key opens a modal message box whose own event
        // loop keeps keyClick from returning, and the timer fires inside that loop to read the box
        // and click Yes. Set afterwards, it would never run and the test would hang.
        QTimer::singleShot(0, &dlg, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            text = box->text();
            for (auto which : {QMessageBox::Yes, QMessageBox::No}) {
                QVERIFY(box->button(which) != nullptr);
                buttons << box->button(which)->text();
            }
            box->button(QMessageBox::Yes)->click();
        });
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    QCOMPARE(result, 2);
    QCOMPARE(text, Str(1118));
    // Comes before the indexing below: if the timer found no message box the list is empty, and
    // this check ends the test.
    QCOMPARE(buttons.size(), 2);
    if (language == InterfaceLanguage::kKorean) {
        QVERIFY2(HasHangul(buttons[0]) && HasHangul(buttons[1]), qPrintable(buttons.join('|')));
    } else {
        // The ampersand marks the shortcut letter and is part of the button's text. Only the
        // English words are fixed here; for Korean it is enough that both buttons contain Hangul.
        QCOMPARE(buttons, QStringList({"&Yes", "&No"}));
    }
}

// As an assistive tool works it: tick the box and press OK by their accessibility actions.
void AgreementDlgTest::acceptedThroughAccessibility() {
    LanguageScope scope(InterfaceLanguage::kKorean);
    CAgreementDlg dlg;
    const int result = RunModal(dlg, [&] {
        QWidget* box = dlg.GetDlgItem(CAgreementDlg::kAcceptId);
        // An assistive tool must see OK as disabled before the tick, just as the eye does.
        QVERIFY(Accessible(dlg.GetDlgItem(win::IDOK))->state().disabled);
        QVERIFY(DoAccessibleAction(box, QAccessibleActionInterface::toggleAction()));
        QVERIFY(Accessible(box)->state().checked);
        // The accessible toggle has to reach the dialog's own handling of the box, not just change
        // the tick.
        QVERIFY(dlg.IsControlEnabled(win::IDOK));
        QVERIFY(DoAccessibleAction(dlg.GetDlgItem(win::IDOK),
                                   QAccessibleActionInterface::pressAction()));
        // Polls with events running, since the action returns before the press has taken effect.
        QTRY_VERIFY(!dlg.isVisible());  // the press is animated
    });
    QCOMPARE(result, 1);
}

QTEST_MAIN(AgreementDlgTest)
#include "agreement_dlg_test.moc"
