#include "dialogs/about_dlg.h"

#include "app/dialog_fonts.h"
#include "resources/app_icon.h"
#include "ui_about.h"

namespace {
constexpr int kTitleString = 102;
constexpr int kIconSize = 32;
}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : CDialogWithUi(IDD, parent) {}

CAboutDlg::~CAboutDlg() = default;

bool CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ui()->icon->setPixmap(RallyconfIcon().pixmap(kIconSize, kIconSize));
    const QString title = LoadString(kTitleString);
    SetWindowText(title);
    SetDlgItemText(kVersionId, title);
    ApplyDialogFont(*this);
    return true;
}
