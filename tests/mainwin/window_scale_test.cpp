// Every window at the scale factor the session asks for (QT_SCALE_FACTOR; ctest runs this at
// 1, 1.5 and 2, in English and in Korean): each label's and each button's text fits the room
// its control gives it, and no control reaches past its window. At a fractional factor text
// is laid out at a pixel size that is not a multiple of the one it was made at, so a text
// that just fits at 1 can lose its last letter.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QtTest>
#include <cmath>
#include <functional>
#include <memory>

#include "app/rallycfg_dlg.h"
#include "config/control_ids.h"
#include "config/form_model.h"
#include "config/string_ids.h"
#include "dialogs/about_dlg.h"
#include "dialogs/agreement_dlg.h"
#include "dialogs/chg_pwd_dlg.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/msg_dlg.h"
#include "dialogs/pppoe_dlg.h"
#include "dialogs/progress_host.h"
#include "dialogs/start_opt_dlg.h"
#include "dialogs/wep_key_dlg.h"
#include "dialogs/window_test_support.h"
#include "framework/controls.h"

namespace {

// The widest line of `text` in `font`, in the window's units, as drawn (not rounded down).
qreal WidestLine(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// Why the text of `w` (a label or a button) does not fit its control; empty when it does.
QString TextOverflow(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text().isEmpty())
            return {};
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            return label->height() >= needed
                       ? QString()
                       : QStringLiteral("wrapped text needs %1 px height, has %2")
                             .arg(needed)
                             .arg(label->height());
        }
        const QSize hint = label->sizeHint();
        if (label->width() < hint.width() || label->height() < hint.height())
            return QStringLiteral("needs %1x%2, has %3x%4")
                .arg(hint.width())
                .arg(hint.height())
                .arg(label->width())
                .arg(label->height());
        if (label->textFormat() == Qt::RichText)
            return {};
        const qreal room = label->contentsRect().width() - 2 * label->margin() -
                           std::max(0, label->indent());
        const qreal text = WidestLine(label->font(), label->text());
        return text <= room ? QString()
                            : QStringLiteral("text %1 px wide, room %2").arg(text).arg(room);
    }
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (button == nullptr || button->text().isEmpty())
        return {};
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox*>(button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<QRadioButton*>(button))
        contents = QStyle::SE_RadioButtonContents;
    const QRect room = button->style()->subElementRect(contents, &option, button);
    qreal text = WidestLine(button->font(), dialog_texts::WithoutMnemonic(button->text()));
    if (!button->icon().isNull() && contents == QStyle::SE_PushButtonContents)
        text += button->iconSize().width() + 4;
    const qreal height = QFontMetricsF(button->font()).height();
    if (text > room.width() || height > room.height())
        return QStringLiteral("text %1x%2 px, room %3x%4")
            .arg(text)
            .arg(height)
            .arg(room.width())
            .arg(room.height());
    return {};
}

// Checks every shown label and button of `window`, and that each control lies inside it.
void CheckWindow(QWidget& window, const QString& name) {
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect inside = window.rect();
    int checked = 0;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window))
            continue;
        const QString what = name + ": " + w->metaObject()->className() + " " + w->objectName() +
                             " \"" + ControlText(w) + "\"";
        const QRect placed(w->mapTo(&window, QPoint(0, 0)), w->size());
        QVERIFY2(inside.contains(placed), qPrintable(what + " reaches outside the window"));
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) {
            const QString overflow = TextOverflow(w);
            QVERIFY2(overflow.isEmpty(), qPrintable(what + ": " + overflow));
            ++checked;
        }
    }
    QVERIFY2(checked > 0, qPrintable(name + " shows no label or button"));
}

struct WindowCase {
    const char* name;
    std::function<std::unique_ptr<CDialog>()> make;
};

template <typename Dialog>
std::unique_ptr<CDialog> Made(std::unique_ptr<Dialog> dialog) {
    dialog->Create();
    return dialog;
}

std::unique_ptr<CWepKeyDlg> WepKeys(int bits) {
    std::unique_ptr<CWepKeyDlg> wep;
    if (bits == 64)
        wep = std::make_unique<CWepKey64>();
    else
        wep = std::make_unique<CWepKey128>();
    WepKeySet keys;
    const std::size_t digits = bits == 64 ? 10 : 26;
    // The widest digit in every field.
    keys.m_keyText = {CodePageText(std::string(digits, 'W')), CodePageText(std::string(digits, 'D')),
                      CodePageText(std::string(digits, '0')), CodePageText(std::string(digits, 'F'))};
    wep->Load(keys);
    wep->Create();
    return wep;
}

const WindowCase kWindows[] = {
    {"main window",
     [] {
         auto main = std::make_unique<CRallycfgDlg>();
         main->Create();
         // The identity lines as after a Read.
         main->SetDlgItemText(ctl::kMacText, QStringLiteral("FE:DC:BA:98:76:5E"));
         main->SetDlgItemText(ctl::kVersionText, Str(ids::kVersion) + QStringLiteral(":7.15W"));
         return std::unique_ptr<CDialog>(std::move(main));
     }},
    {"agreement", [] { return Made(std::make_unique<CAgreementDlg>()); }},
    {"about", [] { return Made(std::make_unique<CAboutDlg>()); }},
    {"password", [] { return Made(std::make_unique<CChgPwd>()); }},
    {"account",
     [] {
         auto account = std::make_unique<CPppoeDlg>();
         account->m_id = CodePageText("installer@example.net");
         return Made(std::move(account));
     }},
    {"start options", [] { return Made(std::make_unique<CStartOpt>()); }},
    {"wep64", [] { return std::unique_ptr<CDialog>(WepKeys(64)); }},
    {"wep128", [] { return std::unique_ptr<CDialog>(WepKeys(128)); }},
};

}  // namespace

class WindowScaleTest : public QObject {
    Q_OBJECT
private slots:
    void theScaleFactorIsInEffect();
    void everyTextFits_data();
    void everyTextFits();
    void progressTextFits_data();
    void progressTextFits();
};

void WindowScaleTest::theScaleFactorIsInEffect() {
    // Without it the rows below would pass at 1 whatever ctest asked for.
    const QByteArray asked = qgetenv("QT_SCALE_FACTOR");
    const qreal factor = asked.isEmpty() ? 1.0 : asked.toDouble();
    QWidget probe;
    probe.show();
    QVERIFY(QTest::qWaitForWindowExposed(&probe));
    QCOMPARE(probe.devicePixelRatioF(), factor);
}

void WindowScaleTest::everyTextFits_data() {
    QTest::addColumn<InterfaceLanguage>("language");
    QTest::addColumn<int>("window");
    for (const auto& [language, suffix] :
         {std::pair{InterfaceLanguage::kKorean, "korean"},
          std::pair{InterfaceLanguage::kEnglish, "english"}}) {
        for (std::size_t i = 0; i < std::size(kWindows); ++i)
            QTest::newRow(qPrintable(QString("%1, %2").arg(kWindows[i].name, suffix)))
                << language << static_cast<int>(i);
    }
}

void WindowScaleTest::everyTextFits() {
    QFETCH(InterfaceLanguage, language);
    QFETCH(int, window);
    LanguageScope scope(language);
    std::unique_ptr<CDialog> dialog = kWindows[window].make();
    CheckWindow(*dialog, QString::fromLatin1(kWindows[window].name));
    dialog->DestroyWindow();
}

void WindowScaleTest::progressTextFits_data() {
    AddInterfaceLanguageRows();
}

void WindowScaleTest::progressTextFits() {
    QFETCH(InterfaceLanguage, language);
    LanguageScope scope(language);
    QWidget owner;
    owner.setGeometry(100, 100, 640, 480);
    owner.show();
    ProgressWindowOwner progress(&owner);
    // The longest message it shows: a Write's, with the device's MAC on the second line.
    progress.ShowProgress(Str(1111) + "\r\nMAC address FE:DC:BA:98:76:5E");
    progress.SetProgressRange(32, 512);
    progress.SetProgressPos(300);
    CheckWindow(*progress.progressDlg(), QStringLiteral("progress"));
    progress.CloseProgress();
}

QTEST_MAIN(WindowScaleTest)
#include "window_scale_test.moc"
