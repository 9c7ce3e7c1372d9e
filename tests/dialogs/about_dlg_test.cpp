// The About box in both languages: title, version line, icon, font, and every way out.
#include <QLabel>
#include <QtTest>

#include "dialogs/about_dlg.h"
#include "window_test_support.h"

// One table-driven test. Each row opens the box modally in one language, checks it from the
// RunModal callback while it is open, leaves it in the row's way, and compares the code RunModal
// returns once the box has closed.
class AboutDlgTest : public QObject {
    Q_OBJECT
private slots:
    void showsAndEnds_data();
    void showsAndEnds();
};

void AboutDlgTest::showsAndEnds_data() {
    QTest::addColumn<InterfaceLanguage>("language");
    QTest::addColumn<QString>("way");
    // Accepting ends with 1 and dismissing with 2, the usual values of IDOK and IDCANCEL.
    QTest::addColumn<int>("result");
    QTest::newRow("ok button") << InterfaceLanguage::kEnglish << "ok" << 1;
    QTest::newRow("enter, korean") << InterfaceLanguage::kKorean << "enter" << 1;
    QTest::newRow("escape") << InterfaceLanguage::kEnglish << "escape" << 2;
    QTest::newRow("close box, korean") << InterfaceLanguage::kKorean << "close" << 2;
    QTest::newRow("press action, korean") << InterfaceLanguage::kKorean << "press action" << 1;
}

void AboutDlgTest::showsAndEnds() {
    QFETCH(InterfaceLanguage, language);
    QFETCH(QString, way);
    QFETCH(int, result);
    // Made before the dialog and destroyed after it, so the language holds for the dialog's whole
    // life.
    LanguageScope scope(language);
    CAboutDlg dlg;
    const int ended = RunModal(dlg, [&] {
        QCOMPARE(dlg.windowTitle(), Str(102));
        QCOMPARE(dlg.GetDlgItemText(CAboutDlg::kVersionId), Str(102));
        QVERIFY(!dlg.GetDlgItemText(CAboutDlg::kVersionId).isEmpty());
        // The line under it in the interface language.
        auto* tagline = dlg.findChild<QLabel*>(QStringLiteral("tagline"));
        QVERIFY(tagline != nullptr);
        QCOMPARE(tagline->text(), Str(2301));
        // Checked both ways: a Korean row needs Hangul and an English row must have none, so a
        // string table with the wrong language in it fails here even though label and table agree.
        QCOMPARE(HasHangul(tagline->text()), language == InterfaceLanguage::kKorean);
        const QList<QLabel*> labels = dlg.findChildren<QLabel*>();
        // The icon is found by its 32 by 32 pixmap; a label that only holds text has a null one.
        // The end check has to come before the iterator is dereferenced.
        const auto icon = std::find_if(labels.begin(), labels.end(), [](QLabel* l) {
            return l->pixmap().size() == QSize(32, 32) && !l->pixmap().isNull();
        });
        QVERIFY(icon != labels.end());
        QCOMPARE(Accessible(*icon)->text(QAccessible::Name), Str(2103));
        QCOMPARE(Accessible(dlg.GetDlgItem(CAboutDlg::kVersionId))->text(QAccessible::Name),
                 Str(102));
        for (QWidget* child : dlg.findChildren<QWidget*>()) {
            QCOMPARE(child->font().family(), scope.fonts().For(language).family());
        }
        QVERIFY(LatinIsFixedPitch(dlg.GetDlgItem(CAboutDlg::kVersionId)->font()));
        QVERIFY(OffersOnly(dlg, true));
        if (way == "ok") {
            QTest::mouseClick(dlg.GetDlgItem(win::IDOK), Qt::LeftButton);
        } else if (way == "enter") {
            QTest::keyClick(&dlg, Qt::Key_Return);
        } else if (way == "escape") {
            QTest::keyClick(&dlg, Qt::Key_Escape);
        } else if (way == "press action") {
            QVERIFY(DoAccessibleAction(dlg.GetDlgItem(win::IDOK),
                                       QAccessibleActionInterface::pressAction()));
            QTRY_VERIFY(!dlg.isVisible());  // the press is animated
        } else {
            // Any way not named above lands here, so a misspelt row would quietly test the close
            // box.
            dlg.close();
        }
    });
    QCOMPARE(ended, result);
}

QTEST_MAIN(AboutDlgTest)
#include "about_dlg_test.moc"
