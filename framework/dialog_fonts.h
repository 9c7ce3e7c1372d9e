#pragma once
// The two dialog fonts: the Korean dialog font for the Korean interface, the default dialog
// font for every other. The application object owns one DialogFonts for the whole run; every
// dialog that opens meanwhile gives its controls the font of the interface language.

#include <QFont>
#include <QString>
#include <optional>

#include "config/string_table.h"

struct DialogFontParams {
    int cellHeight;      // pixels from the top of the tallest glyph to the bottom of the lowest
    int weight;          // 100..900, 400 normal
    QString face;        // the face asked for
    QString substitute;  // used when `face` is not installed
};

// Height 12, weight 400, "굴림체" (NanumGothicCoding where it is missing).
DialogFontParams KoreanDialogFontParams();
// Height 14, weight 400, "Courier New" (Liberation Mono where it is missing).
DialogFontParams DefaultDialogFontParams();

// The face when installed, else the substitute when installed, else the face (the font system
// then falls back on a fixed-pitch face of its own). Either counts as installed only when its
// Latin letters are all of one width, whatever name the font system lists it under in the
// session's language. The pixel size is the largest whose line height (ascent plus
// descent) does not exceed the cell height. Needs a QGuiApplication.
QFont CreateDialogFont(const DialogFontParams& params);

class DialogFonts {
public:
    // Makes this set the one CurrentDialogFont() answers from. One set at a time. Each font is
    // made the first time it is asked for: a start in one language does not look up (and load)
    // the other language's faces before its first window shows.
    DialogFonts();
    ~DialogFonts();
    DialogFonts(const DialogFonts&) = delete;
    DialogFonts& operator=(const DialogFonts&) = delete;

    const QFont& Korean() const;
    const QFont& Default() const;
    const QFont& For(InterfaceLanguage language) const;

private:
    mutable std::optional<QFont> korean_;
    mutable std::optional<QFont> default_;
};

// The font of the current interface language from the live DialogFonts; null when none
// exists, in which case dialogs leave their controls' fonts alone.
const QFont* CurrentDialogFont();

class CDialog;
// What every dialog does at the end of its opening: gives CurrentDialogFont() to each of its
// controls at every depth (nothing when there is no font).
void ApplyDialogFont(CDialog& dialog);
