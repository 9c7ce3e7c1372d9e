/*
 * Lets the user edit the account held in the form's buffers. OnEapId copies the buffers into the
 * dialog's members, DoDataExchange carries them to the edits and back, and only an OK with equal
 * passwords writes them to the form. The dialog object outlives each round, so a mismatch loses
 * nothing typed.
 */
#include "dialogs/pppoe_dlg.h"

#include "framework/dialog_fonts.h"
#include "config/form_model.h"
#include "config/string_ids.h"
#include "dialogs/dialog_texts.h"
#include "ui_pppoe.h"

CPppoeDlg::CPppoeDlg(QWidget* parent) : CDialogWithUi(IDD, parent) {}

CPppoeDlg::~CPppoeDlg() = default;

void CPppoeDlg::DoDataExchange(CDataExchange& dx) {
    DDX_Text(dx, kIdId, m_id);
    DDV_MaxChars(dx, m_id, kMaxIdBytes);
    DDX_Text(dx, kPasswordId, m_password);
    DDV_MaxChars(dx, m_password, kMaxPasswordBytes);
    DDX_Text(dx, kRetypeId, m_retype);
    DDV_MaxChars(dx, m_retype, kMaxPasswordBytes);
}

bool CPppoeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LoadString(ids::kAccountTitle));
    dialog_texts::SetTexts(*this, {{kIdLabelId, ids::kIdLabel},
                                   {kPasswordLabelId, ids::kPasswordLabel},
                                   {kRetypeLabelId, ids::kRetypeLabel}});
    dialog_texts::NameAfterLabel(*this, kIdId, kIdLabelId);
    dialog_texts::NameAfterLabel(*this, kPasswordId, kPasswordLabelId);
    dialog_texts::NameAfterLabel(*this, kRetypeId, kRetypeLabelId);
    // Has to come before the two calls below: both measure with the font the controls have at that
    // moment.
    ApplyDialogFont(*this);
    dialog_texts::FitEditTo(*this, kIdId, kMaxIdBytes);
    // The ID row and the password rows sit in two frames; one label width keeps the edits
    // in line.
    dialog_texts::EqualWidths(*this, {kIdLabelId, kPasswordLabelId, kRetypeLabelId});
    return true;
}

namespace command {

void OnEapId(CDialog& owner, const QString& title, MainForm& form) {
    CPppoeDlg dlg(&owner);
    dlg.m_id = form.AccountNameText();
    dlg.m_password = form.AccountPasswordText();
    // Filling both edits alike lets OK pass when the user changes only the ID.
    dlg.m_retype = dlg.m_password;
    while (dlg.DoModal() == win::IDOK) {
        // Two empty entries agree as well and store an empty password. The ID is held back
        // together with a mismatched password, so the form never gets half of an account.
        if (dlg.m_password == dlg.m_retype) {
            form.SetAccountNameText(dlg.m_id);
            form.SetAccountPasswordText(dlg.m_password);
            return;
        }
        dialog_texts::ShowPasswordMismatch(owner, title);
    }
}

}  // namespace command
