#pragma once
// CStartOpt: what a WLAN device tries when it boots, a default ad-hoc connection, a default
// infrastructure connection, both or neither. The values live in the form (MainForm::
// m_startOptDlg) between openings; the decoder sets them from the image and the encoder
// writes them back with the next Write or Initialize ENV.

#include <memory>

#include "framework/dialog.h"

namespace Ui {
class StartOptDialog;
}
struct MainForm;

class CStartOpt : public CDialogWithUi<Ui::StartOptDialog> {
    Q_OBJECT
public:
    static constexpr int IDD = 136;
    static constexpr int kAdhocId = 1041;
    static constexpr int kInfraId = 1042;
    static constexpr int kNetworkLineId = 1099;

    explicit CStartOpt(QWidget* parent = nullptr);
    ~CStartOpt() override;

    int m_adhocStart = 0;
    int m_infraStart = 0;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
};

namespace command {

// The Start Option button (1032). Opens the start options dialog on `form`'s values and keeps
// the ticks on OK; anything else leaves them as they were. `owner` (the main window) owns
// the dialog; its form is neither read nor written.
void OnStartOption(CDialog& owner, MainForm& form);

}  // namespace command
