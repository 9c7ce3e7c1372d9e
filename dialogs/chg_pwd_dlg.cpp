/*
 * Shows the password dialog and passes its entries on to be stored in the image. DoDataExchange
 * moves values between the controls and the public members, which OnChangePassword reads after OK.
 * One dialog object serves the whole loop, so typed entries survive a mismatch, and the state of
 * the two edits follows m_delete both at opening and on a click.
 */
#include "dialogs/chg_pwd_dlg.h"

#include "framework/dialog_fonts.h"
#include "config/scramble.h"
#include "config/string_ids.h"
#include "dialogs/dialog_texts.h"
#include "ui_chg_pwd.h"

CChgPwd::CChgPwd(QWidget* parent) : CDialogWithUi(IDD, parent) {
    OnClicked(kDeleteId, [this] { OnDeleteClicked(); });
}

CChgPwd::~CChgPwd() = default;

void CChgPwd::DoDataExchange(CDataExchange& dx) {
    DDX_Check(dx, kDeleteId, m_delete);
    DDX_Text(dx, kNewPasswordId, m_newPassword);
    // Checks the value exchanged just above, so each pair has to stay together and in this order.
    DDV_MaxChars(dx, m_newPassword, kMaxPasswordBytes);
    DDX_Text(dx, kRetypePasswordId, m_retypePassword);
    DDV_MaxChars(dx, m_retypePassword, kMaxPasswordBytes);
}

bool CChgPwd::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LoadString(ids::kSetPassword));
    dialog_texts::SetTexts(*this, {{kNewLabelId, ids::kNewPasswordLabel},
                                   {kRetypeLabelId, ids::kRetypeLabel},
                                   {kDeleteId, ids::kDeleteCheck}});
    dialog_texts::NameAfterLabel(*this, kNewPasswordId, kNewLabelId);
    dialog_texts::NameAfterLabel(*this, kRetypePasswordId, kRetypeLabelId);
    EnablePasswordEdits();
    ApplyDialogFont(*this);
    return true;
}

void CChgPwd::OnDeleteClicked() {
    // The box comes first in the exchange, so m_delete is read even if an entry is refused.
    UpdateData(true);
    EnablePasswordEdits();
}

void CChgPwd::EnablePasswordEdits() {
    // Looks at the member, not at the box, so m_delete must be current: a tick makes it nonzero
    // and disables both edits.
    EnableControl(kNewPasswordId, m_delete == 0);
    EnableControl(kRetypePasswordId, m_delete == 0);
}

namespace command {

void OnChangePassword(CDialog& owner, const QString& title, EnvImage& image) {
    CChgPwd dlg(&owner);
    const bool formRead = owner.UpdateData(true);
    while (dlg.DoModal() == win::IDOK) {
        const PasswordOutcome outcome =
            ChangePasswordOutcome(dlg.m_delete != 0, dlg.m_newPassword.str(), dlg.m_retypePassword.str());
        if (StorePasswordOutcome(image, outcome)) {
            break;
        }
        dialog_texts::ShowPasswordMismatch(owner, title);
        // The next round opens with DELETE clear, so both edits are enabled for correcting the
        // entries.
        dlg.m_delete = 0;
    }
    if (formRead) {
        owner.UpdateData(false);
    }
}

}  // namespace command
