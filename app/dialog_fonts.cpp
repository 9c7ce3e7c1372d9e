/*
 * Builds the Korean and the default dialog font when a DialogFonts object is constructed, then
 * hands them out by interface language. A file-wide pointer names the current object, so
 * CurrentDialogFont can serve message boxes and ApplyDialogFont without being passed one, and
 * gives null while there is none. The language is looked up on each call, so a later change of
 * language selects the other font.
 */
#include "app/dialog_fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

#include "framework/dialog.h"

namespace {
const DialogFonts* g_current = nullptr;
}

DialogFontSpec KoreanDialogFontSpec() {
    return {12, 400, QStringLiteral("굴림체"), QStringLiteral("NanumGothicCoding")};
}

DialogFontSpec DefaultDialogFontSpec() {
    return {14, 400, QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")};
}

QFont CreateDialogFont(const DialogFontSpec& params) {
    const QStringList installed = QFontDatabase::families();
    QString family = params.face;
    // The substitute is used only when it is installed and the face is not; with neither
    // installed, the face's name stays and Qt chooses a match.
    if (!installed.contains(params.face, Qt::CaseInsensitive) &&
        installed.contains(params.substitute, Qt::CaseInsensitive)) {
        family = params.substitute;
    }
    QFont font(family);
    font.setWeight(static_cast<QFont::Weight>(params.weight));
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    // The height counts the whole cell (internal leading included), while a pixel size is
    // the em height: shrink until the line fits the cell.
    int pixels = params.cellHeight;
    font.setPixelSize(pixels);
    while (pixels > 1 && QFontMetrics(font).height() > params.cellHeight) {
        font.setPixelSize(--pixels);
    }
    return font;
}

DialogFonts::DialogFonts()
    : korean_(CreateDialogFont(KoreanDialogFontSpec())),
      default_(CreateDialogFont(DefaultDialogFontSpec())) {
    g_current = this;
    SetMessageBoxFontSource(&CurrentDialogFont);
}

DialogFonts::~DialogFonts() {
    // A newer DialogFonts may have replaced this one, and its registration must then survive.
    if (g_current == this) {
        g_current = nullptr;
        SetMessageBoxFontSource(nullptr);
    }
}

const QFont& DialogFonts::For(InterfaceLanguage language) const {
    return language == InterfaceLanguage::Korean ? korean_ : default_;
}

const QFont* CurrentDialogFont() {
    return g_current != nullptr ? &g_current->For(GetInterfaceLanguage()) : nullptr;
}

void ApplyDialogFont(CDialog& dialog) {
    if (const QFont* font = CurrentDialogFont()) {
        dialog.SetDialogFont(*font);
    }
}
