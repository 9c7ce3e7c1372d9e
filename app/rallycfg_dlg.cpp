#include "app/rallycfg_dlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QSettings>
#include <QSocketNotifier>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStyle>
#include <algorithm>
#include <utility>

#include "framework/dialog_fonts.h"
#include "app/port_list.h"
#include "app/rallycfg_app.h"
#include "config/control_ids.h"
#include "config/field_limits.h"
#include "config/form_rules.h"
#include "config/image_codec.h"
#include "config/image_diff.h"
#include "config/image_file.h"
#include "config/string_ids.h"
#include "config/string_table.h"
#include "dialogs/about_dlg.h"
#include "dialogs/chg_pwd_dlg.h"
#include "dialogs/device_log_dlg.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/msg_dlg.h"
#include "dialogs/pppoe_dlg.h"
#include "dialogs/progress_host.h"
#include "dialogs/start_opt_dlg.h"
#include "dialogs/wep_key_dlg.h"
#include "dialogs/window_frame.h"
#include "framework/ip_address_edit.h"
#include "platform/port_paths.h"
#include "platform/port_watch.h"
#include "resources/app_icon.h"
#include "serial/comm.h"
#include "serial/port_list.h"
#include "ui_main.h"

namespace {

// The progress bar's pace: a paint of the style's bar costs about half a millisecond of CPU
// (more than a Write's step), and a bar moved 25 times a second moves smoothly.
constexpr int kProgressPaceMs = 40;
// The longest the progress bar waits for a paint while an operation keeps the thread busy.
constexpr int kProgressPaintGapMs = 100;

// The recent image files, in the settings store beside the acceptance.
constexpr char kRecentImagesKey[] = "SETTINGS/RECENT_IMAGES";
constexpr char kVerifyAfterWriteKey[] = "SETTINGS/VERIFY_AFTER_WRITE";
constexpr int kRecentImagesKept = 6;

CRallycfgDlg::FileChooser& FileChooserHook() {
    static CRallycfgDlg::FileChooser chooser;
    return chooser;
}

// What the opening puts in place of the template's texts, in this order: a control's text, or
// an item added to a list.
struct TextStep {
    enum Kind { Text, Item } kind;
    int control;
    int string;
};

constexpr TextStep kTextSteps[] = {
    {TextStep::Text, ctl::kLabelLocalIp, ids::kLocalIpLabel},
    {TextStep::Text, ctl::kLabelSubnetMask, ids::kSubnetMaskLabel},
    {TextStep::Text, ctl::kLabelGatewayIp, ids::kGatewayIpLabel},
    {TextStep::Text, ctl::kLabelMode, ids::kCommModeLabel},
    {TextStep::Text, ctl::kLabelLocalPort, ids::kLocalPortLabel},
    {TextStep::Text, ctl::kLabelPeerPort, ids::kPeerPortLabel},
    {TextStep::Item, ctl::kMode, ids::kModeT2s},
    {TextStep::Item, ctl::kMode, ids::kModeAtc},
    {TextStep::Item, ctl::kMode, ids::kModeCod},
    {TextStep::Item, ctl::kMode, ids::kModeU2s},
    {TextStep::Text, ctl::kLabelSerialType, ids::kSerialTypeLabel},
    {TextStep::Text, ctl::kLabelBaudrate, ids::kBaudrateLabel},
    {TextStep::Text, ctl::kLabelParity, ids::kParityLabel},
    {TextStep::Text, ctl::kLabelDataBits, ids::kDataBitsLabel},
    {TextStep::Text, ctl::kLabelStopBit, ids::kStopBitLabel},
    {TextStep::Text, ctl::kLabelFlowControl, ids::kFlowControlLabel},
    {TextStep::Text, ctl::kLabelWlanMode, ids::kWlanTopologyLabel},
    {TextStep::Item, ctl::kWlanMode, ids::kAdhoc},
    {TextStep::Item, ctl::kWlanMode, ids::kInfrastructure},
    {TextStep::Text, ctl::kLabelSsid, ids::kSsidLabel},
    {TextStep::Text, ctl::kLabelChannel, ids::kChannelLabel},
    {TextStep::Text, ctl::kLabelWep, ids::kWepLabel},
    {TextStep::Item, ctl::kWep, ids::kWepNone},
    {TextStep::Item, ctl::kWep, ids::kWep64},
    {TextStep::Item, ctl::kWep, ids::kWep128},
    {TextStep::Text, ctl::kWepKey, ids::kWepKeyButton},
    {TextStep::Text, ctl::kLabelAuthentication, ids::kAuthenticationLabel},
    {TextStep::Item, ctl::kAuthentication, ids::kOpenSystem},
    {TextStep::Item, ctl::kAuthentication, ids::kSharedKey},
    {TextStep::Text, ctl::kStartOption, ids::kStartOption},
    {TextStep::Text, ctl::kLabelOptions, ids::kOptionLabel},
    {TextStep::Text, ctl::kLabelComment, ids::kCommentLabel},
    {TextStep::Text, ctl::kArp, ids::kArpCheck},
    {TextStep::Text, ctl::kDhcp, ids::kDhcpCheck},
    {TextStep::Text, ctl::kPppoe, ids::kPppoeCheck},
    {TextStep::Text, ctl::kRemoteSearch, ids::kRemoteSearchCheck},
    {TextStep::Text, ctl::kWlanCfg, ids::kWlanCfgCheck},
    {TextStep::Text, ctl::kTavcfg, ids::kTavcfgCheck},
    {TextStep::Text, ctl::kTelnet, ids::kTelnetCheck},
    {TextStep::Text, ctl::kMultiConn, ids::kMultiConnCheck},
    {TextStep::Text, ctl::kSecure, ids::kSecureCheck},
    {TextStep::Text, ctl::kOpen, ids::kOpenButton},
    {TextStep::Text, ctl::kClose, ids::kCloseButton},
    {TextStep::Text, ctl::kRead, ids::kReadButton},
    {TextStep::Text, ctl::kWrite, ids::kWriteButton},
    {TextStep::Text, ctl::kExit, ids::kExitButton},
    {TextStep::Text, ctl::kInitEnv, ids::kFactoryResetButton},
    {TextStep::Text, ctl::kEapId, ids::kEapIdButton},
    {TextStep::Text, ctl::kChangePwd, ids::kSetPassword},
};

// Edits, lists and address controls, each named for screen readers by the label beside it.
struct LabelledControl {
    int control;
    int label;
};

constexpr LabelledControl kLabelledControls[] = {
    {ctl::kLocalIp, ctl::kLabelLocalIp},
    {ctl::kSubnetMask, ctl::kLabelSubnetMask},
    {ctl::kGatewayIp, ctl::kLabelGatewayIp},
    {ctl::kPeerIp, ctl::kLabelPeerIp},
    {ctl::kMode, ctl::kLabelMode},
    {ctl::kLocalPort, ctl::kLabelLocalPort},
    {ctl::kTimeout, ctl::kLabelTimeout},
    {ctl::kWaterMark, ctl::kLabelWaterMark},
    {ctl::kPeerPort, ctl::kLabelPeerPort},
    {ctl::kSerialType, ctl::kLabelSerialType},
    {ctl::kBaudrate, ctl::kLabelBaudrate},
    {ctl::kParity, ctl::kLabelParity},
    {ctl::kDataBits, ctl::kLabelDataBits},
    {ctl::kStopBit, ctl::kLabelStopBit},
    {ctl::kFlowControl, ctl::kLabelFlowControl},
    {ctl::kWlanMode, ctl::kLabelWlanMode},
    {ctl::kSsid, ctl::kLabelSsid},
    {ctl::kChannel, ctl::kLabelChannel},
    {ctl::kWep, ctl::kLabelWep},
    {ctl::kAuthentication, ctl::kLabelAuthentication},
    {ctl::kComment, ctl::kLabelComment},
};

}  // namespace

CRallycfgDlg::CRallycfgDlg(QWidget* parent, const DeviceSession::PortOpsWrap& wrap)
    : CDialogWithUi(IDD, parent),
      m_icon(RallyconfIcon()),
      m_progressDlg(std::make_unique<ProgressWindowOwner>(this)),
      session_(*this, *this, this, wrap) {
    progressFrame_.setSingleShot(true);
    progressFrame_.callOnTimeout(this, [this] { ShowPendingProgress(); });
    aboutAction_ = new QAction(this);
    aboutAction_->setShortcut(QKeySequence::HelpContents);
    aboutAction_->setShortcutContext(Qt::WindowShortcut);
    connect(aboutAction_, &QAction::triggered, this, [this] { OnAboutCommand(); });
    addAction(aboutAction_);
    // The menu bar's commands live with the window; each run builds the bar that shows them.
    openImageAction_ = new QAction(this);
    openImageAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(openImageAction_, &QAction::triggered, this, [this] { OnOpenImage(); });
    saveImageAction_ = new QAction(this);
    saveImageAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(saveImageAction_, &QAction::triggered, this, [this] { OnSaveImage(); });
    compareImageAction_ = new QAction(this);
    connect(compareImageAction_, &QAction::triggered, this, [this] { OnCompareImage(); });
    verifyAction_ = new QAction(this);
    verifyAction_->setEnabled(false);
    connect(verifyAction_, &QAction::triggered, this, [this] { session_.Verify(); });
    verifyAfterWriteAction_ = new QAction(this);
    verifyAfterWriteAction_->setCheckable(true);
    verifyAfterWriteAction_->setChecked(
        CRallycfgApp::OpenSettings()->value(QLatin1String(kVerifyAfterWriteKey), true).toBool());
    session_.SetVerifyAfterWrite(verifyAfterWriteAction_->isChecked());
    connect(verifyAfterWriteAction_, &QAction::toggled, this, [this](bool on) {
        session_.SetVerifyAfterWrite(on);
        const std::unique_ptr<QSettings> settings = CRallycfgApp::OpenSettings();
        settings->setValue(QLatin1String(kVerifyAfterWriteKey), on);
        settings->sync();
    });
    deviceLogAction_ = new QAction(this);
    connect(deviceLogAction_, &QAction::triggered, this, [this] { OnDeviceLog(); });
    quitAction_ = new QAction(this);
    quitAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quitAction_, &QAction::triggered, this, [this] { OnExit(); });
    // The device commands press their buttons, so they run exactly what the buttons run.
    const std::pair<QAction**, int> deviceCommands[] = {
        {&readAction_, ctl::kRead}, {&writeAction_, ctl::kWrite}, {&resetAction_, ctl::kInitEnv}};
    for (const auto& [action, id] : deviceCommands) {
        *action = new QAction(this);
        (*action)->setEnabled(false);
        connect(*action, &QAction::triggered, this, [this, id = id] {
            if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
                button != nullptr && button->isEnabled())
                button->click();
        });
    }

    OnClicked(ctl::kOpen, [this] { OnOpenCommand(); });
    OnClicked(ctl::kClose, [this] { session_.ClosePort(); });
    OnClicked(ctl::kRead, [this] { session_.Read(); });
    OnClicked(ctl::kWrite, [this] { session_.Write(); });
    OnClicked(ctl::kInitEnv, [this] { session_.InitializeEnv(); });
    OnClicked(ctl::kExit, [this] { OnExit(); });
    OnClicked(ctl::kChangePwd,
              [this] { command::OnChangePassword(*this, m_title, session_.Image()); });
    OnClicked(ctl::kWepKey,
              [this] { command::OnWepKey(*this, m_title, m_wepCombo.GetCurSel(), Form()); });
    OnClicked(ctl::kEapId, [this] { command::OnEapId(*this, m_title, Form()); });
    OnClicked(ctl::kStartOption, [this] { command::OnStartOption(*this, Form()); });
    OnClicked(ctl::kDhcp, [this] { session_.ApplyFormRules(); });
    OnClicked(ctl::kEapol, [this] { session_.ApplyFormRules(); });
    OnClicked(ctl::kTavcfg, [this] { OnTavcfgClicked(); });
    OnClicked(ctl::kMultiConn, [this] { OnMultiConnClicked(); });
    OnKillFocus(ctl::kLocalPort, [this] { OnPortLimit(&MainForm::m_localPort); });
    OnKillFocus(ctl::kPeerPort, [this] { OnPortLimit(&MainForm::m_peerPort); });
    OnKillFocus(ctl::kTimeout, [this] { OnTimeoutLimit(); });
    OnKillFocus(ctl::kWaterMark, [this] { OnWaterMarkLimit(); });
    OnKillFocus(ctl::kComment, [this] { OnCommentLimit(); });
    OnSelChange(ctl::kMode, [this] { session_.ApplyFormRules(); });
    OnSelChange(ctl::kWlanMode, [this] { session_.ApplyFormRules(); });
    OnSelChange(ctl::kSerialType, [this] { OnSerialTypeChanged(); });
    OnSelChange(ctl::kComPort, [this] { Form().m_portSel = m_portCombo.GetCurSel(); });
    // The WEP list does nothing when it changes: the WEP Key button reads it when pressed.
    // The controls are made in the dialog font, not first in the application's (the opening
    // gives it again, to the menus and for a language changed meanwhile).
    ApplyDialogFont(*this);
}

CRallycfgDlg::~CRallycfgDlg() = default;

void CRallycfgDlg::DoDataExchange(CDataExchange& dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, ctl::kAuthentication, m_authCombo);
    DDX_Control(dx, ctl::kSerialType, m_serialTypeCombo);
    DDX_Control(dx, ctl::kStopBit, m_stopBitCombo);
    DDX_Control(dx, ctl::kChannel, m_channelCombo);
    DDX_Control(dx, ctl::kWep, m_wepCombo);
    DDX_Control(dx, ctl::kWlanMode, m_wlanModeCombo);
    DDX_Control(dx, ctl::kComPort, m_portCombo);
    DDX_Control(dx, ctl::kSubnetMask, m_subnetIp);
    DDX_Control(dx, ctl::kFlowControl, m_flowCombo);
    DDX_Control(dx, ctl::kPeerIp, m_peerIp);
    DDX_Control(dx, ctl::kParity, m_parityCombo);
    DDX_Control(dx, ctl::kMode, m_modeCombo);
    DDX_Control(dx, ctl::kLocalIp, m_localIp);
    DDX_Control(dx, ctl::kGatewayIp, m_gatewayIp);
    DDX_Control(dx, ctl::kDataBits, m_dataBitsCombo);
    DDX_Control(dx, ctl::kBaudrate, m_baudCombo);
    // The lists and addresses keep their state in the controls the whole time: they go first,
    // so they are read even when a field after them refuses. The COM port list is not among
    // them: it is the port's, and no form refresh moves it off the port the user opened.
    ExchangeLists(dx);

    MainForm& f = Form();
    DDX_Check(dx, ctl::kArp, f.m_arp);
    DDX_Check(dx, ctl::kDhcp, f.m_dhcp);
    DDX_Check(dx, ctl::kEapol, f.m_eapol);
    DDX_Check(dx, ctl::kTavcfg, f.m_tavcfg);
    DDX_Check(dx, ctl::kTelnet, f.m_telnet);
    DDX_Text(dx, ctl::kLocalPort, f.m_localPort);
    DDX_Text(dx, ctl::kPeerPort, f.m_peerPort);
    DDX_Text(dx, ctl::kTimeout, f.m_timeout);
    DDX_Text(dx, ctl::kWaterMark, f.m_waterMark);
    DDX_Text(dx, ctl::kMacText, f.m_macText);
    DDX_Text(dx, ctl::kSsid, f.m_ssid);
    DDV_MaxChars(dx, f.m_ssid, limits::kMaxSsidBytes);
    DDX_Check(dx, ctl::kPowerDown, f.m_powerDown);
    DDX_Check(dx, ctl::kWlanCfg, f.m_wlanCfg);
    DDX_Text(dx, ctl::kComment, f.m_comment);
    DDV_MaxChars(dx, f.m_comment, limits::kMaxCommentBytes);
    DDX_Check(dx, ctl::kRemoteSearch, f.m_remoteSearch);
    DDX_Check(dx, ctl::kMultiConn, f.m_multiConn);
    DDX_Check(dx, ctl::kSecure, f.m_secure);
    DDX_Text(dx, ctl::kVersionText, f.m_versionText);
}

void CRallycfgDlg::ExchangeLists(CDataExchange& dx) {
    MainForm& f = Form();
    if (!dx.m_bSaveAndValidate && !dx.auditing()) {
        // The Flow Control list carries "XON/XOFF" only on devices that have it.
        while (m_flowCombo.GetCount() > f.FlowItems())
            m_flowCombo.DeleteString(m_flowCombo.GetCount() - 1);
        if (m_flowCombo.GetCount() < f.FlowItems())
            m_flowCombo.AddString(QString::fromLatin1(form::kXonXoffItem));
    }
    DDX_CBIndex(dx, ctl::kMode, f.m_modeSel);
    DDX_CBIndex(dx, ctl::kSerialType, f.m_serialTypeSel);
    DDX_CBIndex(dx, ctl::kBaudrate, f.m_baudSel);
    DDX_CBIndex(dx, ctl::kParity, f.m_paritySel);
    DDX_CBIndex(dx, ctl::kDataBits, f.m_dataBitsSel);
    DDX_CBIndex(dx, ctl::kStopBit, f.m_stopBitSel);
    DDX_CBIndex(dx, ctl::kFlowControl, f.m_flowSel);
    DDX_CBIndex(dx, ctl::kWlanMode, f.m_wlanModeSel);
    DDX_CBIndex(dx, ctl::kChannel, f.m_channelSel);
    DDX_CBIndex(dx, ctl::kWep, f.m_wepSel);
    DDX_CBIndex(dx, ctl::kAuthentication, f.m_authSel);
    DDX_IPAddress(dx, ctl::kLocalIp, f.m_localIp);
    DDX_IPAddress(dx, ctl::kSubnetMask, f.m_subnetIp);
    DDX_IPAddress(dx, ctl::kGatewayIp, f.m_gatewayIp);
    DDX_IPAddress(dx, ctl::kPeerIp, f.m_peerIp);
}

bool CRallycfgDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    setWindowIcon(m_icon);
    FillPortList();
    WatchPorts();
    m_title = LoadString(ids::kTitle);
    SetWindowText(m_title);
    PlaceTexts();
    aboutAction_->setText(LoadString(ids::kAboutCommand));
    BuildMenuBar();

    // The start-up image into the form, the form rules, Close disabled, the line settings.
    session_.Initialize();
    FollowButton(ctl::kRead, readAction_);
    FollowButton(ctl::kWrite, writeAction_);
    FollowButton(ctl::kWrite, verifyAction_);  // a Verify reads back what a Write would send
    FollowButton(ctl::kInitEnv, resetAction_);
    marked_.clear();
    WatchEdits();

    ApplyDialogFont(*this);
    ReserveTextRoom();
    FixDialogFrame(*this, CloseBox::Offered);  // title and close box; no resizing, no minimising
    return true;
}

void CRallycfgDlg::BuildMenuBar() {
    followers_.clear();
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menuBar"));
    // A menu's own About item carries its mnemonic; the context menu's keeps the plain name.
    auto* about = new QAction(LoadString(ids::kMenuAbout), bar);
    about->setShortcut(aboutAction_->shortcut());
    about->setShortcutContext(Qt::WidgetShortcut);  // F1 itself is the window's action
    connect(about, &QAction::triggered, this, [this] { OnAboutCommand(); });

    openImageAction_->setText(LoadString(ids::kMenuOpenImage));
    saveImageAction_->setText(LoadString(ids::kMenuSaveImage));
    compareImageAction_->setText(LoadString(ids::kMenuCompareImage));
    quitAction_->setText(LoadString(ids::kMenuQuit));
    readAction_->setText(LoadString(ids::kMenuRead));
    writeAction_->setText(LoadString(ids::kMenuWrite));
    resetAction_->setText(LoadString(ids::kMenuFactoryReset));
    verifyAction_->setText(LoadString(ids::kMenuVerify));
    verifyAfterWriteAction_->setText(LoadString(ids::kMenuVerifyAfterWrite));
    deviceLogAction_->setText(LoadString(ids::kMenuDeviceLog));

    QMenu* file = bar->addMenu(LoadString(ids::kMenuFile));
    file->addAction(openImageAction_);
    file->addAction(saveImageAction_);
    file->addAction(compareImageAction_);
    file->addSeparator();
    recentMenu_ = file->addMenu(LoadString(ids::kMenuRecentImages));
    recentMenu_->setObjectName(QStringLiteral("menuRecentImages"));
    FillRecentMenu();
    file->addSeparator();
    file->addAction(quitAction_);
    QMenu* device = bar->addMenu(LoadString(ids::kMenuDevice));
    device->addAction(readAction_);
    device->addAction(writeAction_);
    device->addAction(verifyAction_);
    device->addSeparator();
    device->addAction(resetAction_);
    device->addSeparator();
    device->addAction(verifyAfterWriteAction_);
    QMenu* view = bar->addMenu(LoadString(ids::kMenuView));
    view->addAction(deviceLogAction_);
    QMenu* help = bar->addMenu(LoadString(ids::kMenuHelp));
    help->addAction(about);
    file->setObjectName(QStringLiteral("menuFile"));
    device->setObjectName(QStringLiteral("menuDevice"));
    view->setObjectName(QStringLiteral("menuView"));
    help->setObjectName(QStringLiteral("menuHelp"));
    layout()->setMenuBar(bar);
}

void CRallycfgDlg::FillRecentMenu() {
    if (recentMenu_ == nullptr)
        return;
    recentMenu_->clear();
    const QStringList recent = RecentImages();
    for (int i = 0; i < recent.size(); ++i) {
        // "&1 /path/file.img": a digit to pick it by; a path's own "&" shows as written.
        QString shown = recent[i];
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        connect(item, &QAction::triggered, this, [this, path = recent[i]] { OnOpenImage(path); });
    }
    if (recent.isEmpty())
        recentMenu_->addAction(LoadString(ids::kMenuNoRecentImages))->setEnabled(false);
}

QStringList CRallycfgDlg::RecentImages() {
    return CRallycfgApp::OpenSettings()->value(QLatin1String(kRecentImagesKey)).toStringList();
}

void CRallycfgDlg::RememberImage(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList recent = RecentImages();
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > kRecentImagesKept)
        recent.removeLast();
    const std::unique_ptr<QSettings> settings = CRallycfgApp::OpenSettings();
    settings->setValue(QLatin1String(kRecentImagesKey), recent);
    settings->sync();
    FillRecentMenu();
}

void CRallycfgDlg::SetFileChooser(FileChooser chooser) {
    FileChooserHook() = std::move(chooser);
}

QString CRallycfgDlg::ChooseFile(const FileRequest& request) {
    if (FileChooserHook())
        return FileChooserHook()(request);
    const QString filter = LoadString(ids::kImageFilter);
    return request.save
               ? QFileDialog::getSaveFileName(this, request.title, request.suggested, filter)
               : QFileDialog::getOpenFileName(this, request.title, request.suggested, filter);
}

void CRallycfgDlg::FollowButton(int id, QAction* action) {
    QWidget* button = GetDlgItem(id);
    if (button == nullptr)
        return;
    followers_.emplace_back(button, action);
    button->installEventFilter(this);
    action->setEnabled(button->isEnabled());
}

bool CRallycfgDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        for (const auto& [button, action] : followers_)
            if (button == watched)
                action->setEnabled(button->isEnabled());
    }
    return CDialogWithUi::eventFilter(watched, event);
}

QMenuBar* CRallycfgDlg::menuBar() const {
    return findChild<QMenuBar*>(QStringLiteral("menuBar"), Qt::FindDirectChildrenOnly);
}

void CRallycfgDlg::FillPortList() {
    CCommLib enumerator;  // the list of lines is the process's: Open resolves against it
    const std::vector<PortListEntry> ports = ListComPorts(enumerator);
    MainForm& f = Form();
    m_portCombo.ResetContent();
    f.m_portCount = static_cast<int>(ports.size());
    f.m_portSel = form::kNoSelection;
    if (ports.empty()) {
        // Nothing to offer (none found, or only numbers above COM30): an empty list is of no
        // use, so it is disabled; Open stays, and says it cannot open COM0.
        EnableControl(ctl::kComPort, false);
        return;
    }
    QComboBox* list = m_portCombo.combo();
    for (const PortListEntry& port : ports) {
        const int index = m_portCombo.AddString(port.text);
        if (!port.canOpen && list != nullptr) {
            // Still offered (the user may fix it and retry), but marked, with the reason.
            list->setItemIcon(index, style()->standardIcon(QStyle::SP_MessageBoxWarning));
            list->setItemData(index, port.accessHint, Qt::ToolTipRole);
        }
    }
    f.m_portSel = m_portCombo.SetCurSel(0);
}

void CRallycfgDlg::WatchPorts() {
    delete portNotifier_;
    portNotifier_ = nullptr;
    portWatch_ = std::make_unique<PortWatch>(CurrentSerialPortRoots());
    if (portWatch_->fd() < 0)
        return;
    portNotifier_ = new QSocketNotifier(portWatch_->fd(), QSocketNotifier::Read, this);
    connect(portNotifier_, &QSocketNotifier::activated, this, [this] {
        if (portWatch_ && portWatch_->TakeEvents())
            OnPortsChanged();
    });
}

void CRallycfgDlg::OnPortsChanged() {
    if (GetDlgItem(ctl::kComPort) == nullptr)
        return;
    // The list is the open port's while one is open: it is filled again once it closes.
    if (session_.Port().isOpen || session_.Busy()) {
        portsChangedMeanwhile_ = true;
        return;
    }
    portsChangedMeanwhile_ = false;
    const std::optional<uint16_t> selected =
        PortNumberFromName(m_portCombo.GetWindowText().toStdString());
    FillPortList();
    if (Form().m_portCount > 0) {
        EnableControl(ctl::kComPort, true);
        // The selected port stays selected while it is there; else the first is.
        QComboBox* list = m_portCombo.combo();
        for (int i = 0; selected && list != nullptr && i < list->count(); ++i) {
            if (PortNumberFromName(list->itemText(i).toStdString()) == selected) {
                Form().m_portSel = m_portCombo.SetCurSel(i);
                break;
            }
        }
    }
    SyncAccessibleNames();
}

void CRallycfgDlg::PlaceTexts() {
    for (const TextStep& step : kTextSteps) {
        const QString text = LoadString(step.string);
        if (step.kind == TextStep::Text) {
            SetDlgItemText(step.control, text);
        } else if (CComboBox list; list.Attach(GetDlgItem(step.control))) {
            list.AddString(text);
        }
    }
    SyncAccessibleNames();
}

void CRallycfgDlg::SyncAccessibleNames() {
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (ControlId(button) != -1)
            button->setAccessibleName(dialog_texts::WithoutMnemonic(button->text()));
    }
    for (const LabelledControl& pair : kLabelledControls) {
        dialog_texts::NameAfterLabel(*this, pair.control, pair.label);
        // "Local IP Address, Octet 1 of 4": which address, and which of its fields.
        if (auto* ip = GetDlgItemAs<IpAddressEdit>(pair.control))
            ip->nameFieldsAfter(ip->accessibleName());
    }
    // The COM list has no label.
    dialog_texts::NameUnlabelledList(*this, ctl::kComPort, LoadString(ids::kSpokenComPortList));
    // The frames show no title: a screen reader entering one says what it holds.
    static constexpr std::pair<const char*, int> kFrames[] = {
        {"networkFrame", ids::kSpokenNetworkFrame}, {"identityFrame", ids::kSpokenIdentityFrame},
        {"modeFrame", ids::kSpokenModeFrame},       {"serialFrame", ids::kSpokenSerialFrame},
        {"wlanFrame", ids::kSpokenWlanFrame},       {"optionsFrame", ids::kSpokenOptionsFrame},
        {"commentFrame", ids::kSpokenCommentFrame}, {"portFrame", ids::kSpokenPortFrame},
        {"commandFrame", ids::kSpokenCommandFrame}};
    for (const auto& [objectName, text] : kFrames) {
        if (auto* frame = findChild<QFrame*>(QLatin1String(objectName)))
            frame->setAccessibleName(LoadString(text));
    }
    // The MAC line shows the address alone; its name says what it is, and its text (the
    // label's text interface) the address.
    if (QWidget* mac = GetDlgItem(ctl::kMacText))
        mac->setAccessibleName(LoadString(ids::kSpokenMacAddress));
}

void CRallycfgDlg::ReserveTextRoom() {
    // The labels whose text the form rules change get the width of their longer text, so the
    // window does not change size under the user.
    for (const RuleLabel& rule : kRuleLabels) {
        auto* label = GetDlgItemAs<QLabel>(rule.label);
        if (label == nullptr)
            continue;
        const QFontMetrics metrics(label->font());
        label->setMinimumWidth(std::max(metrics.horizontalAdvance(LoadString(rule.usual)),
                                        metrics.horizontalAdvance(LoadString(rule.alternative))));
    }
    // The Flow Control list gets "XON/XOFF" for some devices: its room too.
    if (QComboBox* flow = m_flowCombo.combo(); flow != nullptr && flow->count() < 3) {
        flow->addItem(QString::fromLatin1(form::kXonXoffItem));
        const int width = flow->sizeHint().width();
        flow->removeItem(flow->count() - 1);
        flow->setMinimumWidth(width);
    }
    // The MAC and version lines are empty until a device has been read: keep their room, as
    // the label itself measures (a glyph's overhang can add a pixel to the advance widths).
    const QString version = LoadString(ids::kVersion);
    const std::pair<int, QStringList> identity[] = {
        {ctl::kMacText,
         {QStringLiteral("00:00:00:00:00:00"), QStringLiteral("FE:DC:BA:98:76:5E"),
          QStringLiteral("AF:AF:AF:AF:AF:AF")}},
        {ctl::kVersionText,
         {version + QStringLiteral(":7.15W"), version + QStringLiteral(":0.0M")}}};
    for (const auto& [id, samples] : identity) {
        auto* label = GetDlgItemAs<QLabel>(id);
        if (label == nullptr)
            continue;
        const QString shown = label->text();
        QSize room(0, 0);
        for (const QString& sample : samples) {
            label->setText(sample);
            room = room.expandedTo(label->sizeHint());
        }
        label->setText(shown);
        label->setMinimumSize(room);
    }
}

// ---- rules the window applies itself

void CRallycfgDlg::OnTavcfgClicked() {
    UpdateData(true);
    if (Form().m_tavcfg == 0) {
        const int answer = MessageBoxA(LoadString(ids::kTavcfgWarning), m_title,
                                       win::MB_ICONWARNING | win::MB_YESNO);
        if (answer == win::IDNO)
            Form().m_tavcfg = 1;
    }
    UpdateData(false);
}

void CRallycfgDlg::OnSerialTypeChanged() {
    const FlowControlRule rule = FlowControlRuleFor(m_serialTypeCombo.GetCurSel());
    if (rule.selectNone)
        m_flowCombo.SetCurSel(0);
    m_flowCombo.EnableWindow(rule.enabled);
}

void CRallycfgDlg::OnMultiConnClicked() {
    UpdateData(true);
    ApplyMultiConnRule(Form());
    UpdateData(false);
    session_.ApplyFormRules();
}

void CRallycfgDlg::OnPortLimit(int MainForm::*member) {
    UpdateData(true);
    Form().*member = LimitPort(Form().*member);
    UpdateData(false);
}

void CRallycfgDlg::OnTimeoutLimit() {
    UpdateData(true);
    Form().m_timeout = LimitTimeout(Form().m_timeout, Device().extendedRange);
    UpdateData(false);
}

void CRallycfgDlg::OnWaterMarkLimit() {
    UpdateData(true);
    Form().m_waterMark =
        LimitWaterMark(Form().m_waterMark, Device().extendedRange, Device().productCode);
    UpdateData(false);
}

void CRallycfgDlg::OnCommentLimit() {
    UpdateData(true);
    const CommentLimit limit =
        LimitComment(Form().m_comment, codepage::Interface() == codepage::CodePage::Korean);
    if (limit.warn) {
        MessageBoxA(QString::fromLatin1(kCommentTooLongMessage), QString(),
                    win::MB_ICONWARNING | win::MB_OK);
        Form().m_comment = limit.text;
    }
    UpdateData(false);
}

// ---- the port and the device

void CRallycfgDlg::OnOpenCommand() {
    const std::optional<uint16_t> number =
        PortNumberFromName(m_portCombo.GetWindowText().toStdString());
    session_.OpenPort(number.value_or(0));
}

void CRallycfgDlg::OnMessage(uint32_t message, intptr_t lParam) {
    if (!session_.OnMessage(message, lParam))
        CDialog::OnMessage(message, lParam);
}

void CRallycfgDlg::OnTimer(int id) {
    if (!session_.OnTimer(id))
        CDialog::OnTimer(id);
}

// ---- image files

namespace {

QString FolderOfRecent() {
    const QStringList recent = CRallycfgDlg::RecentImages();
    return recent.isEmpty() ? QDir::homePath() : QFileInfo(recent.front()).absolutePath();
}

}  // namespace

bool CRallycfgDlg::LoadChosenImage(QString& path, const QString& title, EnvImage& image) {
    if (path.isEmpty())
        path = ChooseFile({false, title, FolderOfRecent()});
    if (path.isEmpty())
        return false;
    std::string error;
    if (!LoadImageFile(path.toStdString(), image, error)) {
        MessageBoxA(LoadString(ids::kImageNotOpened).arg(QString::fromStdString(error)), m_title,
                    win::MB_ICONERROR);
        return false;
    }
    return true;
}

void CRallycfgDlg::OnOpenImage(QString path) {
    if (session_.Busy())
        return;
    EnvImage image;
    if (!LoadChosenImage(path, LoadString(ids::kOpenImageTitle), image))
        return;
    if (session_.OtherProduct(image)) {
        const QString question = LoadString(ids::kImageOtherProduct)
                                     .arg(image.ProductCode())
                                     .arg(session_.DeviceImage()->ProductCode());
        if (MessageBoxA(question, m_title, win::MB_ICONWARNING | win::MB_YESNO) != win::IDYES)
            return;
    }
    session_.OpenImage(image);
    ScheduleMarks();
    RememberImage(path);
}

void CRallycfgDlg::OnSaveImage() {
    if (session_.Busy())
        return;
    // What was read, while the form still shows it; else what a Write would send.
    const std::optional<EnvImage>& device = session_.DeviceImage();
    const bool asRead = device.has_value() && session_.FormChanges().empty();
    const EnvImage image = asRead ? *device : session_.ImageOfForm();
    const QString name = QString::fromStdString(MacAddressText(image, "")) + QStringLiteral(".img");
    const QString path = ChooseFile(
        {true, LoadString(asRead ? ids::kSaveReadImageTitle : ids::kSaveFormImageTitle),
         QDir(FolderOfRecent()).filePath(name)});
    if (path.isEmpty())
        return;
    std::string error;
    if (!SaveImageFile(path.toStdString(), image, error)) {
        MessageBoxA(LoadString(ids::kImageNotSaved).arg(QString::fromStdString(error)), m_title,
                    win::MB_ICONERROR);
        return;
    }
    RememberImage(path);
}

void CRallycfgDlg::OnCompareImage(QString path) {
    if (session_.Busy())
        return;
    const QString title = LoadString(ids::kCompareImageTitle);
    EnvImage image;
    if (!LoadChosenImage(path, title, image))
        return;
    const image_diff::Difference difference =
        image_diff::CompareImages(image, session_.ImageOfForm());
    QString text = QFileInfo(path).fileName() + QStringLiteral("\n\n");
    if (difference.empty()) {
        text += LoadString(ids::kImageSameSettings);
    } else {
        text += LoadString(ids::kImageDiffersIn) + FieldLines(difference);
    }
    MessageBoxA(text, title, win::MB_OK);
}

QString CRallycfgDlg::FieldLines(const image_diff::Difference& difference) const {
    QStringList names;
    for (std::string_view field : difference.fields) {
        const QString name = FormName(field);
        if (!names.contains(name))
            names << name;
    }
    for (const auto& [first, last] : difference.unnamed)
        names << LoadString(ids::kImageOtherBytes)
                     .arg(first == last ? QString::number(first)
                                        : QStringLiteral("%1-%2").arg(first).arg(last));
    QString text;
    for (const QString& name : names)
        text += QStringLiteral("\n- ") + name;
    return text;
}

void CRallycfgDlg::SetVerifyAfterWrite(bool on) {
    verifyAfterWriteAction_->setChecked(on);
}

bool CRallycfgDlg::VerifyAfterWrite() const {
    return verifyAfterWriteAction_->isChecked();
}

void CRallycfgDlg::VerifyEnded(bool afterWrite, const image_diff::Difference& difference) {
    ScheduleMarks();
    if (difference.empty()) {
        MessageBoxA(LoadString(afterWrite ? ids::kWrittenAndVerified : ids::kDeviceHoldsForm),
                    m_title, win::MB_OK);
        return;
    }
    MessageBoxA(LoadString(afterWrite ? ids::kWrittenNotVerified : ids::kDeviceDiffersIn) +
                    FieldLines(difference),
                m_title, win::MB_ICONERROR);
}

QString CRallycfgDlg::FormName(std::string_view field) const {
    if (field == "mac")
        return LoadString(ids::kMacAddressName);
    const image_diff::FormName name = image_diff::FormNameOf(field);
    if (name.stringId == 0 && name.control != 0)
        return dialog_texts::WithoutMnemonic(GetDlgItemText(name.control));
    if (name.stringId == 0)
        return QString::fromLatin1(field.data(), static_cast<qsizetype>(field.size()));
    QString text = dialog_texts::WithoutMnemonic(LoadString(name.stringId));
    if (name.keyNumber != 0)
        text += QStringLiteral(" ") + LoadString(ids::kKey) + QString::number(name.keyNumber);
    return text;
}

// ---- what the session shows

CMsgDlg* CRallycfgDlg::progressDlg() const {
    return m_progressDlg->progressDlg();
}

void CRallycfgDlg::ShowProgress(const std::string* text) {
    if (text != nullptr)
        m_progressDlg->ShowProgress(QString::fromStdString(*text));
    else
        m_progressDlg->ShowProgress();
    progressPainted_.start();  // the window paints itself as it comes up
}

void CRallycfgDlg::SetProgressText(const std::string& text) {
    m_progressDlg->SetProgressText(QString::fromStdString(text));
}

void CRallycfgDlg::CloseProgress() {
    CMsgDlg* dialog = m_progressDlg->progressDlg();
    const bool hadFocus = dialog != nullptr && dialog->isActiveWindow();
    progressFrame_.stop();  // a position still waiting goes with the window
    m_progressDlg->CloseProgress();
    // The focus goes back where the user left it, as it would from an owned window.
    if (hadFocus && isVisible())
        activateWindow();
}

void CRallycfgDlg::SetProgressRange(int minimum, int maximum) {
    m_progressDlg->SetProgressRange(minimum, maximum);
}

void CRallycfgDlg::SetProgressPos(int position) {
    // The engine sets a position as a reply is accepted, just before it sends the next command,
    // and a Write moves the bar hundreds of times: the bar (its value, its paint, its accessible
    // value) takes the last position at its pace, on a turn of the event loop of its own.
    pendingProgressPos_ = position;
    if (progressFrame_.isActive())
        return;
    const qint64 since = progressPainted_.isValid() ? progressPainted_.elapsed() : kProgressPaceMs;
    progressFrame_.start(static_cast<int>(std::max<qint64>(0, kProgressPaceMs - since)));
}

void CRallycfgDlg::RepaintProgress() {
    // Only a long stretch of work without a turn of the event loop (a slow parse of the whole
    // image) needs the bar painted from here; otherwise the frame timer paints it.
    if (progressFrame_.isActive() && progressPainted_.isValid() &&
        progressPainted_.elapsed() >= kProgressPaintGapMs) {
        progressFrame_.stop();
        ShowPendingProgress();
        m_progressDlg->PaintNow();
    }
}

void CRallycfgDlg::ShowPendingProgress() {
    CMsgDlg* dialog = m_progressDlg->progressDlg();
    const QProgressBar* bar = dialog != nullptr ? dialog->m_progress.bar() : nullptr;
    if (bar == nullptr || bar->value() == pendingProgressPos_)
        return;  // nothing new to show
    progressPainted_.start();
    m_progressDlg->SetProgressPos(pendingProgressPos_);
    m_progressDlg->PaintNow();  // on this turn, not on one more wake-up of its own
}

void CRallycfgDlg::ApplyControls(const ControlDecisions& decisions) {
    for (const ControlEnable& e : decisions.enables)
        EnableControl(e.id, e.enabled);
    // The port has closed: what was plugged or unplugged meanwhile shows now.
    if (portsChangedMeanwhile_ && !session_.Port().isOpen)
        QMetaObject::invokeMethod(
            this, [this] { OnPortsChanged(); }, Qt::QueuedConnection);
    // The rules give every label its text each time they run; most of the time it is the one
    // shown, and then the names screen readers hear stay as they are too.
    bool relabelled = false;
    for (const ControlLabel& l : decisions.labels) {
        const QString text = LoadString(l.stringId);
        if (GetDlgItemText(l.id) != text) {
            SetDlgItemText(l.id, text);
            relabelled = true;
        }
    }
    if (relabelled)
        SyncAccessibleNames();
}

void CRallycfgDlg::FocusControl(int id) {
    GotoDlgCtrl(id);
}

std::string CRallycfgDlg::Title() {
    return m_title.toStdString();
}

void CRallycfgDlg::ReportEncoderMessage(const std::string& message) {
    MessageBoxA(QString::fromStdString(message), AppName(), win::MB_ICONERROR);
}

void CRallycfgDlg::OperationEnded(bool complete) {
    ScheduleMarks();
    const int end = std::exchange(endAfterWrite_, 0);
    emit operationEnded(complete);
    // The Write asked for on leaving has stored the edits: now the window ends.
    if (end != 0 && complete && !HasUnwrittenEdits()) {
        if (end == 1)
            PostQuitMessage(0);
        else
            EndDialog(0);
    }
}

// ---- changed fields

void CRallycfgDlg::WatchEdits() {
    for (QWidget* w : findChildren<QWidget*>()) {
        if (ControlId(w) == -1)
            continue;
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            connect(edit, &QLineEdit::textChanged, this, [this] { ScheduleMarks(); });
        else if (auto* list = qobject_cast<QComboBox*>(w))
            connect(list, &QComboBox::currentIndexChanged, this, [this] { ScheduleMarks(); });
        else if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isCheckable())
            connect(button, &QAbstractButton::toggled, this, [this] { ScheduleMarks(); });
        else if (auto* ip = qobject_cast<IpAddressEdit*>(w))
            connect(ip, &IpAddressEdit::addressChanged, this, [this] { ScheduleMarks(); });
    }
}

void CRallycfgDlg::ScheduleMarks() {
    if (marksQueued_)
        return;
    marksQueued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { RefreshMarks(); }, Qt::QueuedConnection);
}

void CRallycfgDlg::RefreshMarks() {
    marksQueued_ = false;
    if (GetDlgItem(ctl::kLocalIp) == nullptr)
        return;  // the window is not built
    if (session_.Busy())
        return;  // the operation's end looks again
    std::vector<int> marked;
    if (session_.ImageValid()) {
        // While the user types, a field that does not convert yet keeps its last value.
        ReadQuietly();
        for (std::string_view field : session_.ModelChanges().fields)
            if (const int id = image_diff::FormNameOf(field).control; id != 0)
                marked.push_back(id);
        std::sort(marked.begin(), marked.end());
        marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
    }
    const QString spoken = LoadString(ids::kSpokenChanged);
    auto mark = [&](int id, bool on) {
        QWidget* w = GetDlgItem(id);
        if (w == nullptr)
            return;
        QFont font = w->font();
        font.setBold(on);
        w->setFont(font);
        QString description = w->accessibleDescription();
        if (description.endsWith(spoken))
            description.chop(spoken.size());
        while (description.endsWith(QLatin1Char(' ')))
            description.chop(1);
        if (on)
            description = description.isEmpty() ? spoken : description + QLatin1Char(' ') + spoken;
        w->setAccessibleDescription(description);
    };
    for (int id : marked_)
        if (!std::binary_search(marked.begin(), marked.end(), id))
            mark(id, false);
    for (int id : marked)
        if (!std::binary_search(marked_.begin(), marked_.end(), id))
            mark(id, true);
    marked_ = marked;
    // The title says it too, as editors do: "*" before the name.
    SetWindowText(marked_.empty() ? m_title : QStringLiteral("*") + m_title);
}

std::vector<int> CRallycfgDlg::MarkedControls() const {
    return marked_;
}

bool CRallycfgDlg::HasUnwrittenEdits() {
    if (!session_.ImageValid() || session_.Busy())
        return false;
    ReadQuietly();
    return !session_.ModelChanges().empty();
}

bool CRallycfgDlg::MayEnd(bool quit) {
    if (!HasUnwrittenEdits())
        return true;
    const int answer = ::MessageBoxA(
        this, LoadString(ids::kUnwrittenEdits), m_title, win::MB_ICONWARNING | win::MB_YESNOCANCEL,
        {LoadString(ids::kMenuWrite), LoadString(ids::kDiscardEdits), LoadString(ids::kCancel)});
    if (answer == win::IDNO)
        return true;
    if (answer == win::IDYES && session_.Write())
        endAfterWrite_ = quit ? 1 : 2;
    return false;
}

// ---- ending

void CRallycfgDlg::OnExit() {
    if (MayEnd(true))
        PostQuitMessage(0);
}

void CRallycfgDlg::OnClose() {
    if (MayEnd(false))
        EndDialog(0);
}

void CRallycfgDlg::OnDestroy() {
    CDialog::OnDestroy();
    delete portNotifier_;
    portNotifier_ = nullptr;
    portWatch_.reset();
    // The buttons go with the window: so do the commands that follow them.
    for (const auto& [button, action] : followers_)
        action->setEnabled(false);
    followers_.clear();
    session_.Log().SetListener(nullptr);
    if (deviceLog_ != nullptr)
        deviceLog_->hide();
    session_.Shutdown();  // the port closed, the watcher joined, the timers stopped
    m_progressDlg->CloseProgress();
}

void CRallycfgDlg::OnDeviceLog() {
    if (deviceLog_ == nullptr) {
        deviceLog_ = new CDeviceLogDlg(this);
        // Fed only while it shows: a hidden log window costs the exchanges nothing.
        connect(deviceLog_, &QDialog::finished, this,
                [this] { session_.Log().SetListener(nullptr); });
    }
    QStringList lines;
    for (const std::string& line : session_.Log().Tail(session_.Log().Entries().size() + 1))
        lines << QString::fromStdString(line);
    deviceLog_->SetLines(lines);
    session_.Log().SetListener([this](const std::string& line) {
        if (deviceLog_ != nullptr)
            deviceLog_->AppendLine(QString::fromStdString(line));
    });
    deviceLog_->show();
    deviceLog_->raise();
    deviceLog_->activateWindow();
}

void CRallycfgDlg::OnAboutCommand() {
    CAboutDlg about(this);
    about.DoModal();
}

void CRallycfgDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(aboutAction_);
    menu.exec(event->globalPos());
}
