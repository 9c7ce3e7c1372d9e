#include "framework/dialog_fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>

#include "framework/dialog.h"

namespace {
const DialogFonts* g_current = nullptr;
}

DialogFontParams KoreanDialogFontParams() {
    return {12, 400, QStringLiteral("굴림체"), QStringLiteral("NanumGothicCoding")};
}

DialogFontParams DefaultDialogFontParams() {
    return {14, 400, QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")};
}

namespace {

// Both faces are fixed-pitch faces; a family of that name that is not (a font configuration can
// alias a missing face to a proportional one) is not the face asked for.
bool LatinIsFixedPitch(const QString& family) {
    QFont font(family);
    font.setPixelSize(32);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(QLatin1Char('i')) ==
               metrics.horizontalAdvance(QLatin1Char('W')) &&
           metrics.horizontalAdvance(QLatin1Char('i')) ==
               metrics.horizontalAdvance(QLatin1Char('0'));
}

bool Usable(const QString& family) {
    // hasFamily knows a family by each of its names: fontconfig lists families in the session's
    // language ("나눔고딕코딩" under a Korean locale), so families() alone misses
    // "NanumGothicCoding".
    return QFontDatabase::hasFamily(family) && LatinIsFixedPitch(family);
}

}  // namespace

QFont CreateDialogFont(const DialogFontParams& params) {
    QString family = params.face;
    if (!Usable(params.face) && Usable(params.substitute)) {
        family = params.substitute;
    }
    QFont font(family);
    // Where neither face exists, the font system's own choice is a fixed-pitch one too.
    font.setStyleHint(QFont::TypeWriter);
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

DialogFonts::DialogFonts() {
    g_current = this;
    SetMessageBoxFontSource(&CurrentDialogFont);
}

DialogFonts::~DialogFonts() {
    if (g_current == this) {
        g_current = nullptr;
        SetMessageBoxFontSource(nullptr);
    }
}

const QFont& DialogFonts::For(InterfaceLanguage language) const {
    return language == InterfaceLanguage::kKorean ? Korean() : Default();
}

const QFont& DialogFonts::Korean() const {
    if (!korean_)
        korean_ = CreateDialogFont(KoreanDialogFontParams());
    return *korean_;
}

const QFont& DialogFonts::Default() const {
    if (!default_)
        default_ = CreateDialogFont(DefaultDialogFontParams());
    return *default_;
}

const QFont* CurrentDialogFont() {
    return g_current != nullptr ? &g_current->For(GetInterfaceLanguage()) : nullptr;
}

void ApplyDialogFont(CDialog& dialog) {
    if (const QFont* font = CurrentDialogFont()) {
        dialog.SetDialogFont(*font);
    }
}
