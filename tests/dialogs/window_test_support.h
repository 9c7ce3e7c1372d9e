#pragma once
// Helpers for the window tests: run a modal dialog with a scripted body, and pick the
// interface language with its dialog font for one test.

#include <QApplication>
#include <QRegularExpression>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/dialog_fonts.h"
#include "config/string_table.h"
#include "framework/dialog.h"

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

// The interface language and the dialog fonts for the time of one test.
class LanguageScope {
public:
    explicit LanguageScope(InterfaceLanguage language) : fonts_(std::make_unique<DialogFonts>()) {
        SetInterfaceLanguage(language);
    }
    ~LanguageScope() { SetInterfaceLanguage(InterfaceLanguage::English); }
    const DialogFonts& fonts() const { return *fonts_; }

private:
    std::unique_ptr<DialogFonts> fonts_;
};
