#pragma once
// Helpers for the window tests: run a modal dialog with a scripted body, pick the interface
// language with its dialog font and Qt's own texts for one test, and look at windows as a
// window manager, a reader and an assistive tool do.

#include <QApplication>
#include <QFontMetrics>
#include <QRawFont>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "framework/dialog_fonts.h"
#include "app/qt_translations.h"
#include "config/string_table.h"
#include "framework/dialog.h"
#include "support/widget_driving.h"

// Runs `dialog` modally; `body` runs inside its loop once the window is up. A body that leaves
// the dialog running has it ended with -99, so a failing check never hangs the test.
inline int RunModal(CDialog& dialog, const std::function<void()>& body) {
    QTimer::singleShot(0, &dialog, [&dialog, body] {
        body();
        if (dialog.isVisible()) {  // an ended dialog hides at once
            dialog.EndDialog(-99);
        }
    });
    return dialog.DoModal();
}

inline QString Str(int id) {
    return QString::fromStdString(LoadString(id));
}

inline bool HasHangul(const QString& text) {
    static const QRegularExpression hangul(QStringLiteral("[\\x{AC00}-\\x{D7A3}]"));
    return text.contains(hangul);
}

Q_DECLARE_METATYPE(InterfaceLanguage)

// A "language" column with a row per interface language: Korean first, so that the English row
// after it also shows that nothing of the Korean interface stays behind.
inline void AddInterfaceLanguageRows() {
    QTest::addColumn<InterfaceLanguage>("language");
    QTest::newRow("korean") << InterfaceLanguage::kKorean;
    QTest::newRow("english") << InterfaceLanguage::kEnglish;
}

// The interface language, the dialog fonts and Qt's own texts for the time of one test.
class LanguageScope {
public:
    explicit LanguageScope(InterfaceLanguage language) : fonts_(std::make_unique<DialogFonts>()) {
        SetInterfaceLanguage(language);
        InstallQtTranslations(language);
    }
    ~LanguageScope() {
        SetInterfaceLanguage(InterfaceLanguage::kEnglish);
        InstallQtTranslations(InterfaceLanguage::kEnglish);
    }
    const DialogFonts& fonts() const { return *fonts_; }

private:
    std::unique_ptr<DialogFonts> fonts_;
};

// The family of the face the font system actually draws `font` with, by the name in its file
// (the same in every session language, unlike the names fontconfig lists).
inline QString DrawnFamily(const QFont& font) {
    return QRawFont::fromFont(font).familyName();
}

// Every Latin letter, digit and stop as wide as every other.
inline bool LatinIsFixedPitch(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char c : QByteArray("ilmMW.,:0123456789abcxyzABCXYZ")) {
        if (metrics.horizontalAdvance(QLatin1Char(c)) != width) {
            return false;
        }
    }
    return width > 0;
}

// What a window offers the window manager: a fixed size (no resizing, no maximising), no
// minimise box, and a close box only when `closeBox`.
inline bool OffersOnly(const QWidget& window, bool closeBox) {
    const Qt::WindowFlags flags = window.windowFlags();
    return window.minimumSize() == window.maximumSize() &&
           !(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) &&
           (flags & Qt::CustomizeWindowHint) && (flags & Qt::WindowTitleHint) &&
           bool(flags & Qt::WindowCloseButtonHint) == closeBox;
}
