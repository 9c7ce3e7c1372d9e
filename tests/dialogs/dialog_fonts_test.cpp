// The two dialog fonts: face or substitute, sized to the cell height, and the one a dialog
// gets for the interface language. Runs in an English and in a Korean session, where fontconfig
// lists the Nanum families under their Korean names.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QtTest>

#include "framework/dialog_fonts.h"
#include "app/interface_language.h"
#include "window_test_support.h"

class DialogFontsTest : public QObject {
    Q_OBJECT
private slots:
    void createdFont_data();
    void createdFont();
    void faceMissingEverywhereKeepsTheFace();
    void currentFontFollowsTheLanguage();
    void languageFromTheEnvironment_data();
    void languageFromTheEnvironment();
};

void DialogFontsTest::createdFont_data() {
    QTest::addColumn<bool>("korean");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("cellHeight");
    QTest::newRow("korean") << true << "NanumGothicCoding" << 12;
    QTest::newRow("default") << false << "Liberation Mono" << 14;
}

void DialogFontsTest::createdFont() {
    QFETCH(bool, korean);
    QFETCH(QString, family);
    QFETCH(int, cellHeight);
    const DialogFontParams params = korean ? KoreanDialogFontParams() : DefaultDialogFontParams();
    QCOMPARE(params.cellHeight, cellHeight);
    QCOMPARE(params.weight, 400);
    QCOMPARE(params.face, korean ? QStringLiteral("굴림체") : QStringLiteral("Courier New"));

    const QFont font = CreateDialogFont(params);
    // The machines carry the substitutes, not the original faces.
    QVERIFY(QFontDatabase::hasFamily(family));
    QCOMPARE(DrawnFamily(font), family);
    QVERIFY2(LatinIsFixedPitch(font), qPrintable(QFontInfo(font).family()));
    QCOMPARE(font.weight(), QFont::Normal);
    QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
    // The largest size whose whole line fits the cell.
    QVERIFY(QFontMetrics(font).height() <= cellHeight);
    QFont bigger = font;
    bigger.setPixelSize(font.pixelSize() + 1);
    QVERIFY(QFontMetrics(bigger).height() > cellHeight);
    // Hangul must come out as glyphs, not boxes, in the Korean font.
    if (korean) {
        QVERIFY(QFontMetrics(font).inFont(QChar(0xD55C)));  // 한
    }
}

void DialogFontsTest::faceMissingEverywhereKeepsTheFace() {
    const QFont font = CreateDialogFont({14, 400, "No Such Face 1", "No Such Face 2"});
    QCOMPARE(font.family(), QStringLiteral("No Such Face 1"));
    QVERIFY(QFontMetrics(font).height() <= 14);
    // The font system's stand-in is fixed-pitch as well.
    QVERIFY2(LatinIsFixedPitch(font), qPrintable(QFontInfo(font).family()));
}

void DialogFontsTest::currentFontFollowsTheLanguage() {
    QVERIFY(CurrentDialogFont() == nullptr);
    {
        DialogFonts fonts;
        SetInterfaceLanguage(InterfaceLanguage::kKorean);
        QCOMPARE(CurrentDialogFont(), &fonts.Korean());
        QCOMPARE(DrawnFamily(*CurrentDialogFont()), QStringLiteral("NanumGothicCoding"));
        SetInterfaceLanguage(InterfaceLanguage::kEnglish);
        QCOMPARE(CurrentDialogFont(), &fonts.Default());
    }
    QVERIFY(CurrentDialogFont() == nullptr);
}

void DialogFontsTest::languageFromTheEnvironment_data() {
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<int>("byte");
    QTest::addColumn<bool>("korean");
    QTest::newRow("korean") << QByteArray("ko_KR.UTF-8") << 0x12 << true;
    QTest::newRow("english") << QByteArray("en_US.UTF-8") << 0x09 << false;
    // Neither English nor Korean: the interface is English all the same.
    QTest::newRow("japanese") << QByteArray("ja_JP.UTF-8") << 0x11 << false;
    QTest::newRow("c") << QByteArray("C") << 0x09 << false;
}

void DialogFontsTest::languageFromTheEnvironment() {
    QFETCH(QByteArray, lang);
    QFETCH(int, byte);
    QFETCH(bool, korean);
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", lang);
    QCOMPARE(int(DecideInterfaceLanguage()), byte);
    QCOMPARE(GetInterfaceLanguage() == InterfaceLanguage::kKorean, korean);
}

QTEST_MAIN(DialogFontsTest)
#include "dialog_fonts_test.moc"
