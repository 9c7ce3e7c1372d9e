#pragma once
// CRallycfgDlg: the main window. One form shows every setting of a device; beside it the COM
// port and the commands. The window is thin: its controls are bound to the device session's
// form model, clicks and notifications go to the session and the form rules, and it applies
// what they decide (one ControlDecisions value at a time). It runs modally for the program's
// whole working life; Enter and Escape do nothing, the close box ends it with 0 and Exit ends
// the program. A menu bar above the form offers the commands with their shortcuts; About is
// also F1 and the window's context menu.

#include <QElapsedTimer>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "config/form_model.h"
#include "console/device_session.h"
#include "console/session_view.h"
#include "framework/dialog.h"

namespace Ui {
class MainDialog;
}
class CDeviceLogDlg;
class CMsgDlg;
class ProgressWindowOwner;
class QAction;
class QContextMenuEvent;
class QMenuBar;
class QSocketNotifier;
class PortWatch;

class CRallycfgDlg : public CDialogWithUi<Ui::MainDialog>, public SessionView, public FormControls {
    Q_OBJECT
public:
    static constexpr int IDD = 102;

    // `wrap`: port operations around the session's own (a bench counting the wire); the
    // program passes none.
    explicit CRallycfgDlg(QWidget* parent = nullptr,
                          const DeviceSession::PortOpsWrap& wrap = nullptr);
    ~CRallycfgDlg() override;

    DeviceSession& Session() { return session_; }
    const DeviceSession& Session() const { return session_; }
    // The form model and the device state decoded with it (the session's).
    MainForm& Form() { return session_.Form(); }
    const MainForm& Form() const { return session_.Form(); }
    const DeviceState& Device() const { return session_.Device(); }
    // The open progress window, null when none.
    CMsgDlg* progressDlg() const;

    // The About command (F1, Help > About and the window's context menu).
    void OnAboutCommand();
    // The menu bar of the current run, null while the window is not built.
    QMenuBar* menuBar() const;
    // View > Device Log: the session's log in a window of its own beside this one, growing as
    // the exchanges go; the window of this run, null until first shown.
    void OnDeviceLog();
    CDeviceLogDlg* deviceLogWindow() const { return deviceLog_; }

    // Image files (File menu). The file is the raw 480-byte image, as the command line reads
    // and writes it. An empty `path` asks for one.
    void OnOpenImage(QString path = {});
    void OnSaveImage();
    void OnCompareImage(QString path = {});
    // How the window asks for a file: the file dialog, unless a test answers instead (an empty
    // answer is Cancel).
    struct FileRequest {
        bool save = false;
        QString title;
        QString suggested;  // a folder, or for Save a path with the default name
    };
    using FileChooser = std::function<QString(const FileRequest&)>;
    static void SetFileChooser(FileChooser chooser);
    // Verify after write (Device menu; kept in the settings store, on unless turned off).
    void SetVerifyAfterWrite(bool on);
    bool VerifyAfterWrite() const;
    // The controls marked as changed since the last Read, Open Image or Write (bold, and
    // said by screen readers in their description), in ID order.
    std::vector<int> MarkedControls() const;
    // The form holds edits the device does not (once a device or an image is loaded).
    bool HasUnwrittenEdits();
    // The image files opened or saved last, newest first (kept in the settings store).
    static QStringList RecentImages();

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

    // SessionView and FormControls: what the session and its engine show through the window.
    void ShowProgress(const std::string* text) override;
    void SetProgressText(const std::string& text) override;
    void CloseProgress() override;
    void SetProgressRange(int minimum, int maximum) override;
    void SetProgressPos(int position) override;
    void RepaintProgress() override;
    bool UpdateData(bool saveAndValidate = true) override {
        return CDialog::UpdateData(saveAndValidate);
    }
    void ApplyControls(const ControlDecisions& decisions) override;
    void FocusControl(int id) override;
    std::string Title() override;
    void ReportEncoderMessage(const std::string& message) override;
    void OperationEnded(bool complete) override;
    void VerifyEnded(bool afterWrite, const image_diff::Difference& difference) override;

signals:
    // A Read, Write or Initialize ENV that started has ended (after its last message).
    void operationEnded(bool complete);

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
    // Enter and Escape leave the window open.
    void OnOK() override {}
    void OnCancel() override {}
    // The close box (and Alt+F4) end the run with 0.
    void OnClose() override;
    void OnDestroy() override;
    void OnMessage(uint32_t message, intptr_t lParam) override;
    void OnTimer(int id) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillPortList();
    // While no port is open, the COM list follows lines and links that come and go.
    void WatchPorts();
    void OnPortsChanged();
    void PlaceTexts();
    void SyncAccessibleNames();
    void ReserveTextRoom();
    void ExchangeLists(CDataExchange& dx);

    void BuildMenuBar();
    void FillRecentMenu();
    void RememberImage(const QString& path);
    QString ChooseFile(const FileRequest& request);
    // An image file: `path`, or one the user chooses (then `path` names it); false, with any
    // message shown, when none was chosen or it does not load.
    bool LoadChosenImage(QString& path, const QString& title, EnvImage& image);
    // A setting's name as the form shows it.
    QString FormName(std::string_view field) const;
    // "- name" a line, the settings of `difference` as the form names them.
    QString FieldLines(const image_diff::Difference& difference) const;
    void WatchEdits();
    void ScheduleMarks();
    void RefreshMarks();
    // Exit and the close box: false when the user keeps the window (Cancel, or a Write first).
    bool MayEnd(bool quit);
    // A device command of the menu follows its button's enabled state.
    void FollowButton(int id, QAction* action);

    void OnOpenCommand();
    void ShowPendingProgress();

    // What the window decides itself.
    void OnTavcfgClicked();
    void OnSerialTypeChanged();
    void OnMultiConnClicked();
    void OnPortLimit(int MainForm::*member);
    void OnTimeoutLimit();
    void OnWaterMarkLimit();
    void OnCommentLimit();
    void OnExit();

    QAction* aboutAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    QAction* readAction_ = nullptr;
    QAction* writeAction_ = nullptr;
    QAction* resetAction_ = nullptr;
    QAction* verifyAction_ = nullptr;
    QAction* verifyAfterWriteAction_ = nullptr;
    QAction* openImageAction_ = nullptr;
    QAction* saveImageAction_ = nullptr;
    QAction* compareImageAction_ = nullptr;
    QAction* deviceLogAction_ = nullptr;
    CDeviceLogDlg* deviceLog_ = nullptr;  // a child: goes with the window
    QMenu* recentMenu_ = nullptr;  // of the current run's menu bar
    std::unique_ptr<PortWatch> portWatch_;
    QSocketNotifier* portNotifier_ = nullptr;
    bool portsChangedMeanwhile_ = false;  // while a port was open
    std::vector<int> marked_;
    bool marksQueued_ = false;
    // After a Write the user asked for on leaving: 0 none, 1 quit, 2 close.
    int endAfterWrite_ = 0;
    // Button -> the menu command that follows it.
    std::vector<std::pair<QWidget*, QAction*>> followers_;
    std::unique_ptr<ProgressWindowOwner> m_progressDlg;
    // The position for the progress bar: it goes to the bar at the bar's pace, on a turn of the
    // event loop of its own, while the next command is on the line.
    int pendingProgressPos_ = 0;
    QTimer progressFrame_;         // armed while a position waits for the bar
    QElapsedTimer progressPainted_;  // since a position last went to the bar
    // Last: it goes first, while the window it talks to is still whole.
    DeviceSession session_;
};
