#pragma once
// CPppoeDlg: the EAPoL/PPPoE account, an ID and a password typed twice. OnEapId opens it with
// the current account and keeps the new one in the form's account buffers when the two
// password entries agree; the encoder carries them to the image with the next Write or
// Initialize ENV. The device keeps the account password as plain bytes; the edits mask it.

#include <QString>
#include <memory>
#include <string>

#include "config/field_limits.h"
#include "framework/dialog.h"

namespace Ui {
class PppoeDialog;
}
struct MainForm;

class CPppoeDlg : public CDialogWithUi<Ui::PppoeDialog> {
    Q_OBJECT
public:
    static constexpr int IDD = 106;
    static constexpr int kIdLabelId = 1105;
    static constexpr int kPasswordLabelId = 1106;
    static constexpr int kRetypeLabelId = 1103;
    static constexpr int kIdId = 1110;
    static constexpr int kPasswordId = 1111;
    static constexpr int kRetypeId = 1112;
    // Bytes of the interface's code page, the sizes of the image's fields.
    static constexpr int kMaxIdBytes = limits::kMaxAccountNameBytes;
    static constexpr int kMaxPasswordBytes = limits::kMaxAccountPasswordBytes;

    explicit CPppoeDlg(QWidget* parent = nullptr);
    ~CPppoeDlg() override;

    CodePageText m_id;
    CodePageText m_password;
    CodePageText m_retype;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
};

namespace command {

// The EAP ID button (1035). Opens the account dialog with the ID and, in both password
// edits, the password of `form`'s account buffers; on OK with agreeing entries replaces both
// buffers, on a mismatch shows string 1107 (caption `title`) and reopens the dialog with the
// entries as typed. Cancel changes nothing. `owner` (the main window) owns the boxes and the
// dialog; its form is neither read nor written.
void OnEapId(CDialog& owner, const QString& title, MainForm& form);

}  // namespace command
