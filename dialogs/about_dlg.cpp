#include "dialogs/about_dlg.h"

#include "app/dialog_fonts.h"
#include "dialogs/window_frame.h"
#include "resources/app_icon.h"
#include "ui_about.h"

namespace {
constexpr int kTitleString = 102;
constexpr int kIconSize = 32;
constexpr int kIconNameString = 2103;
}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : CDialogWithUi(IDD, parent) {}

CAboutDlg::~CAboutDlg() = default;

bool CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ui()->icon->setPixmap(RallyconfIcon().pixmap(kIconSize, kIconSize));
    ui()->icon->setAccessibleName(LoadString(kIconNameString));
    const QString title = LoadString(kTitleString);
    SetWindowText(title);
    SetDlgItemText(kVersionId, title);
    ApplyDialogFont(*this);
    FixDialogFrame(*this, CloseBox::Offered);
    return true;
}
