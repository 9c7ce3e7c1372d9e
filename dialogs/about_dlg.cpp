/*
 * Fills the About dialog with its icon, title and tagline as it opens, and applies the font and
 * fixed frame once the texts are in place.
 */
#include "dialogs/about_dlg.h"

#include "framework/dialog_fonts.h"
#include "config/string_ids.h"
#include "dialogs/window_frame.h"
#include "resources/app_icon.h"
#include "ui_about.h"

namespace {
constexpr int kIconSize = 32;
}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : CDialogWithUi(IDD, parent) {}

CAboutDlg::~CAboutDlg() = default;

bool CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ui()->icon->setPixmap(RallyconfIcon().pixmap(kIconSize, kIconSize));
    ui()->icon->setAccessibleName(LoadString(ids::kSpokenAppIcon));
    const QString title = LoadString(ids::kTitle);
    SetWindowText(title);
    // The version line shows the same string as the window caption.
    SetDlgItemText(kVersionId, title);
    ui()->tagline->setText(LoadString(ids::kAboutTagline));
    ApplyDialogFont(*this);
    FixDialogFrame(*this, CloseBox::Offered);
    return true;
}
