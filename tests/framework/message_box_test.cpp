// Message boxes: scripted answers for tests, and the real box: its caption fits, its font and
// its buttons follow the interface language.

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "framework/dialog_fonts.h"
#include "platform/app_identity.h"
#include "config/string_ids.h"
#include "config/string_table.h"
#include "framework/dialog.h"

namespace {
// What a real box showed, read while it was open.
struct Shown {
    int width = 0;
    QFont font;
    QFont labelFont;
    QStringList buttons;
};

// Shows a real box and answers it with its last button.
Shown ShowReal(const QString& text, const QString& caption, unsigned flags) {
    Shown shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        QTRY_VERIFY(box->isVisible());
        shown.width = box->width();
        shown.font = box->font();
        for (QLabel* label : box->findChildren<QLabel*>())
            if (label->text() == text)
                shown.labelFont = label->font();
        for (QAbstractButton* b : box->buttons())
            shown.buttons << b->text();
        box->buttons().back()->click();
    });
    ::MessageBoxA(nullptr, text, caption, flags);
    return shown;
}
}  // namespace

class MessageBoxTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { SetInterfaceLanguage(InterfaceLanguage::kEnglish); }

    void scriptedBoxes();
    void realBoxAnswers();
    void realBoxSpeaksTheInterfaceLanguage_data();
    void realBoxSpeaksTheInterfaceLanguage();
};

void MessageBoxTest::scriptedBoxes() {
    ScriptedMessageBoxes boxes;
    boxes.Answer(win::IDNO);
    QCOMPARE(AfxMessageBox(QStringLiteral("Sure?"), win::MB_YESNO | win::MB_ICONWARNING),
             win::IDNO);
    QCOMPARE(boxes.last().caption, QString::fromUtf8(kAppName));
    QVERIFY(boxes.last().isYesNo());
    QCOMPARE(boxes.last().icon(), MessageBoxRequest::Icon::Warning);

    // Through the logic's interface: UTF-8 texts, owned by the window.
    CDialog dlg(503);
    HostWindow& host = dlg;
    QCOMPARE(host.MessageBox("응답이 없습니다", "Error", win::MB_OK | win::MB_ICONERROR),
             win::IDOK);
    QCOMPARE(boxes.last().text, QString::fromUtf8("응답이 없습니다"));
    QCOMPARE(boxes.last().caption, QStringLiteral("Error"));
    QCOMPARE(boxes.last().icon(), MessageBoxRequest::Icon::Error);
    QCOMPARE(boxes.last().owner, static_cast<QWidget*>(&dlg));
    boxes.Answer(win::IDYES);
    QCOMPARE(host.MessageBox("?", "", win::MB_YESNO), win::IDYES);
    QCOMPARE(boxes.count(), 3);
}

void MessageBoxTest::realBoxAnswers() {
    QString shownText;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        shownText = box->text();
        box->button(QMessageBox::No)->click();
    });
    QCOMPARE(AfxMessageBox(QStringLiteral("Real?"), win::MB_YESNO), win::IDNO);
    QCOMPARE(shownText, QStringLiteral("Real?"));
}

void MessageBoxTest::realBoxSpeaksTheInterfaceLanguage_data() {
    QTest::addColumn<InterfaceLanguage>("language");
    QTest::newRow("English") << InterfaceLanguage::kEnglish;
    QTest::newRow("Korean") << InterfaceLanguage::kKorean;
}

void MessageBoxTest::realBoxSpeaksTheInterfaceLanguage() {
    QFETCH(InterfaceLanguage, language);
    SetInterfaceLanguage(language);
    const QString caption = LoadQString(ids::kTitle);
    const QString question = LoadQString(ids::kExitQuestion);
    const unsigned flags = win::MB_YESNO | win::MB_ICONWARNING;

    {
        const DialogFonts fonts;
        const Shown shown = ShowReal(question, caption, flags);
        // The confirmation is short and its caption long: the box is as wide as the caption
        // needs on a title bar, not as its text.
        QVERIFY2(
            shown.width >= MessageBoxCaptionWidth(caption),
            qPrintable(
                QStringLiteral("%1 < %2").arg(shown.width).arg(MessageBoxCaptionWidth(caption))));
        QCOMPARE(shown.font, fonts.For(language));
        QCOMPARE(shown.labelFont, fonts.For(language));
        QCOMPARE(shown.buttons.size(), 2);
        QVERIFY(shown.buttons.contains(LoadQString(ids::kYes)));
        QVERIFY(shown.buttons.contains(LoadQString(ids::kNo)));

        const Shown ok = ShowReal(question, QString(), win::MB_OK);
        QCOMPARE(ok.buttons, QStringList{LoadQString(ids::kOk)});
    }
    // Without the application's fonts the box keeps the platform's.
    const Shown plain = ShowReal(question, caption, flags);
    QCOMPARE(plain.font, QApplication::font("QMessageBox"));
}

QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
