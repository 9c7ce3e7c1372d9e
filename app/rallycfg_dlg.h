#pragma once
// CRallycfgDlg: the main window. One form shows every setting of a device; beside it the COM
// port and the commands. The window is thin: its controls are bound to the form model, clicks
// and notifications go to the device session and the form rules, and it applies what they
// decide. It runs modally for the program's whole working life; Enter and Escape do nothing,
// the close box ends it with 0 and Exit ends the program.

#include <QIcon>
#include <QString>
#include <memory>

#include "config/env_image.h"
#include "config/form_model.h"
#include "framework/dialog.h"
#include "serial/comm.h"

namespace Ui {
class MainDialog;
}
class QAction;
class QContextMenuEvent;

class CRallycfgDlg : public CDialogWithUi<Ui::MainDialog> {
    Q_OBJECT
public:
    static constexpr int IDD = 102;

    explicit CRallycfgDlg(QWidget* parent = nullptr);
    ~CRallycfgDlg() override;

    // The form model and the device state decoded with it.
    MainForm& Form() { return form_; }
    const MainForm& Form() const { return form_; }
    const DeviceState& Device() const { return device_; }

    // The About command (F1 and the window's context menu).
    void OnAboutCommand();
    QAction* aboutAction() const { return aboutAction_; }

    // Control objects, in binding order.
    CComboBox m_authCombo;
    CComboBox m_serialTypeCombo;
    CComboBox m_stopBitCombo;
    CComboBox m_channelCombo;
    CComboBox m_wepCombo;
    CComboBox m_wlanModeCombo;
    CComboBox m_portCombo;
    CIPAddressCtrl m_subnetIp;
    CComboBox m_flowCombo;
    CIPAddressCtrl m_peerIp;
    CComboBox m_parityCombo;
    CComboBox m_modeCombo;
    CIPAddressCtrl m_localIp;
    CIPAddressCtrl m_gatewayIp;
    CComboBox m_dataBitsCombo;
    CComboBox m_baudCombo;

    QIcon m_icon;
    QString m_title;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
    // Enter and Escape leave the window open.
    void OnOK() override {}
    void OnCancel() override {}
    // The close box (and Alt+F4) end the run with 0.
    void OnClose() override;
    void OnDestroy() override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void FillPortList();
    void PlaceTexts();
    void SyncAccessibleNames();
    void ReserveTextRoom();
    void ExchangeLists(CDataExchange& dx);

    // What the window decides itself.
    void ApplyFormRules();
    void OnTavcfgClicked();
    void OnSerialTypeChanged();
    void OnMultiConnClicked();
    void OnPortLimit(int id, int MainForm::*member);
    void OnTimeoutLimit();
    void OnWaterMarkLimit();
    void OnCommentLimit();
    void OnExit();

    QAction* aboutAction_ = nullptr;

    // Until the device session owns them.
    CCommLib m_port;
    MainForm form_;
    DeviceState device_;
    EnvImage image_;
    int imageValid_ = 0;
    int monitorDialect_ = 0;
};
