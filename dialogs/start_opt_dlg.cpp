/*
 * Edits a form's two start flags in a modal dialog. OnStartOption copies them into a fresh
 * CStartOpt, DoDataExchange ties them to the check boxes, and after IDOK they are copied back.
 */
#include "dialogs/start_opt_dlg.h"

#include "framework/dialog_fonts.h"
#include "config/form_model.h"
#include "config/string_ids.h"
#include "dialogs/dialog_texts.h"
#include "ui_start_opt.h"

CStartOpt::CStartOpt(QWidget* parent) : CDialogWithUi(IDD, parent) {}

CStartOpt::~CStartOpt() = default;

void CStartOpt::DoDataExchange(CDataExchange& dx) {
    // One exchange serves both directions, flag to box and box to flag, as dx directs; a flag
    // without a line here would not follow its box.
    DDX_Check(dx, kAdhocId, m_adhocStart);
    DDX_Check(dx, kInfraId, m_infraStart);
}

bool CStartOpt::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LoadString(ids::kStartOption));
    dialog_texts::SetTexts(*this, {{kAdhocId, ids::kAdhocStart},
                                   {kInfraId, ids::kInfraStart},
                                   {kNetworkLineId, ids::kDefaultNetwork}});
    ApplyDialogFont(*this);
    return true;
}

namespace command {

void OnStartOption(CDialog& owner, MainForm& form) {
    CStartOpt dlg(&owner);
    dlg.m_adhocStart = form.m_startOptDlg.m_adhocStart;
    dlg.m_infraStart = form.m_startOptDlg.m_infraStart;
    if (dlg.DoModal() == win::IDOK) {
        form.m_startOptDlg.m_adhocStart = dlg.m_adhocStart;
        form.m_startOptDlg.m_infraStart = dlg.m_infraStart;
    }
}

}  // namespace command
