#pragma once
// CChgPwd: a new device password typed twice, or DELETE. The dialog only collects the
// entries; OnChangePassword decides and changes the image's password field, which travels to
// the device with the next Write. The stored password is never shown or turned back into text.

#include <QString>
#include <memory>
#include <string>

#include "config/field_limits.h"
#include "framework/dialog.h"

namespace Ui {
class ChgPwdDialog;
}
struct EnvImage;

class CChgPwd : public CDialogWithUi<Ui::ChgPwdDialog> {
    Q_OBJECT
public:
    static constexpr int IDD = 107;
    static constexpr int kNewLabelId = 1102;
    static constexpr int kRetypeLabelId = 1103;
    static constexpr int kNewPasswordId = 1120;
    static constexpr int kRetypePasswordId = 1121;
    static constexpr int kDeleteId = 1122;
    // Bytes of the interface's code page: the scramble takes no more.
    static constexpr int kMaxPasswordBytes = limits::kMaxPasswordBytes;

    explicit CChgPwd(QWidget* parent = nullptr);
    ~CChgPwd() override;

    int m_delete = 0;
    CodePageText m_newPassword;
    CodePageText m_retypePassword;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void OnDeleteClicked();
    void EnablePasswordEdits();
};

namespace command {

// The Change PWD button (1031). Runs the password dialog until it is cancelled, DELETE is
// ticked or the two entries agree (a mismatch shows string 1107 with `title` as caption and
// reopens the dialog with the entries as typed); then stores 12 zero bytes (DELETE, or two
// empty entries) or the scrambled password in `image`'s password field. Nothing is sent.
// `owner` (the main window) owns the boxes and the dialog; its form is read before the
// dialog opens and written back after it, unless the read refused a field, so what the user
// typed there stays.
void OnChangePassword(CDialog& owner, const QString& title, EnvImage& image);

}  // namespace command
