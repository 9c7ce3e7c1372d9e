// The whole main window against the device simulator over a pseudo-terminal, in both console
// dialects and both interface languages: Open, Read, edits, Write, Initialize ENV, Close, the
// window's own rules on a loaded device, and a device that goes away mid-read.
#include <QAccessible>
#include <QCheckBox>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QtTest>

#include "config/field_limits.h"
#include "config/string_ids.h"
#include "dialogs/msg_dlg.h"
#include "framework/ip_address_edit.h"
#include "framework/prompts.h"
#include "config/image_diff.h"
#include "config/image_file.h"
#include "config/string_ids.h"
#include "modal_driver.h"
#include "qt/qt_codepage.h"
#include "scripted_files.h"
#include "sim_window.h"

namespace {

// The name goes to the simulator as it stands, as the value of its --dialect option, so it has to
// match a spelling the simulator accepts.
struct Dialect {
    const char* name;
    bool monitor;
};
const Dialect kMonitor{"monitor", true};
const Dialect kShell{"shell", false};

// The option and its value are two separate arguments, the way a command line would split them.
// Callers may append more options to the returned vector.
std::vector<std::string> DialectArgs(const Dialect& d) {
    return {"--dialect", d.name};
}

// The full cross of two dialects and two languages, shared by the _data slots that need it. The
// order of the << values must follow the order of the columns, and a test fetches them with QFETCH
// under exactly the names "language" and "monitor".
void AddDialectLanguageRows() {
    QTest::addColumn<InterfaceLanguage>("language");
    QTest::addColumn<bool>("monitor");
    QTest::newRow("monitor, korean") << InterfaceLanguage::kKorean << true;
    QTest::newRow("shell, english") << InterfaceLanguage::kEnglish << false;
    QTest::newRow("shell, korean") << InterfaceLanguage::kKorean << false;
    QTest::newRow("monitor, english") << InterfaceLanguage::kEnglish << true;
}

// Turns the bool of a data row into simulator arguments. It returns a fresh vector, so a test can
// add options such as --die-after or --keep-old to its own copy.
std::vector<std::string> Args(bool monitor) {
    return DialectArgs(monitor ? kMonitor : kShell);
}

QString Ip(uint32_t a) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(a >> 24)
        .arg((a >> 16) & 255)
        .arg((a >> 8) & 255)
        .arg(a & 255);
}

// Sets `hidden` when `window` is hidden.
class HideWatch : public QObject {
public:
    // The filter object is given no parent and lives on the caller's stack. Qt drops an event
    // filter by itself when the filter object is destroyed, so no removal is needed.
    HideWatch(QWidget* window, bool& hidden) : hidden_(hidden) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide)
            hidden_ = true;
        // Returning false passes the event on, so the watched window behaves as if nobody were
        // looking. True would swallow its events.
        return false;
    }

private:
    // A reference to the caller's flag, which therefore has to outlive this object: declare the
    // flag before the watch. The flag is set and never cleared here, so a hide followed by a new
    // show still counts.
    bool& hidden_;
};

}  // namespace

// QtTest runs each private slot as a test, once for each row of the slot with the same name plus
// _data, if there is one. The tests build their own SimWindow on the stack, so each row gets its
// own simulator and window, and the QVERIFY and QCOMPARE macros can leave a test early with both
// torn down by scope.
class MainWindowSimTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every row, so box counts start from zero and an answer scripted for one row
    // cannot be taken by the next.
    void init() { boxes_ = std::make_unique<ScriptedMessageBoxes>(); }
    // Runs after a failed row too. Dropping the old object here also means that two never exist
    // together: the assignment in init() would build the new one before destroying the old.
    void cleanup() { boxes_.reset(); }

    void readShowsTheDevice_data() { AddDialectLanguageRows(); }
    void readShowsTheDevice();
    void progressWhileReadingAndWriting();
    void editsThenWriteReachTheDevice_data() { AddDialectLanguageRows(); }
    void editsThenWriteReachTheDevice();
    void initializeEnvWritesTheFactoryValues();
    void closeDisablesTheDeviceCommands();
    void fieldLimitsWhenLeavingAField_data();
    void fieldLimitsWhenLeavingAField();
    void tavcfgWarning_data();
    void tavcfgWarning();
    void serialTypeGovernsFlowControl();
    void multipleConnectionResetsTheLists();
    void overLongKoreanComment();
    void deviceThatDiesMidRead();
    void deviceThatDiesMidWrite_data() { AddDialectLanguageRows(); }
    void deviceThatDiesMidWrite();
    void workedThroughAccessibilityActions();
    void deviceMenuFollowsTheButtons_data() { AddDialectLanguageRows(); }
    void deviceMenuFollowsTheButtons();
    void imageFilesSaveEditOpenWrite_data();
    void imageFilesSaveEditOpenWrite();
    void verifyAfterWrite_data();
    void verifyAfterWrite();
    void verifyCommandLeavesTheForm();
    void changedFieldsAreMarked_data();
    void changedFieldsAreMarked();
    void endingWithUnwrittenEdits_data();
    void endingWithUnwrittenEdits();

private:
    // Stands in for the user at message boxes: answers are queued with Answer() before the step
    // that raises the box, and the requests are kept for inspection. Tests that expect no box
    // check that count() is 0.
    std::unique_ptr<ScriptedMessageBoxes> boxes_;
};

// Reads an unmodified simulated device and checks the whole form: values, then labels, then which
// controls are enabled, and last the changes a new mode brings.
void MainWindowSimTest::readShowsTheDevice() {
    QFETCH(InterfaceLanguage, language);
    QFETCH(bool, monitor);
    SimWindow w(language, Args(monitor));
    QVERIFY2(w.started(), w.sim().error().c_str());
    // Taken before anything is loaded and compared at the very end, after the texts, lists and
    // labels have all changed.
    const QSize size = w.dlg.size();
    QVERIFY(w.Open());
    QVERIFY(!w.Enabled(ctl::kOpen));
    QVERIFY(!w.Enabled(ctl::kComPort));
    QVERIFY(w.Enabled(ctl::kClose));
    QVERIFY(w.Read());
    QCOMPARE(boxes_->count(), 0);
    QVERIFY(w.dlg.progressDlg() == nullptr);

    // The simulator's own starting image supplies the expected addresses, while most other
    // expectations are written out. Changing the default image therefore means changing the
    // literals below as well.
    const EnvImage device = sim::DefaultImage();
    QCOMPARE(w.Text(ctl::kMacText), QString("00:1A:2B:3C:4D:5E"));
    QCOMPARE(w.Text(ctl::kVersionText), Str(1054) + ":1.2B");
    // The COM list still shows the port that is open.
    QVERIFY(w.Text(ctl::kComPort).startsWith(QStringLiteral("COM%1 ").arg(w.sim().comNumber())));
    QCOMPARE(w.Text(ctl::kLocalIp), Ip(device.LocalIp()));
    QCOMPARE(w.Text(ctl::kSubnetMask), Ip(device.SubnetMask()));
    QCOMPARE(w.Text(ctl::kGatewayIp), QString("10.0.0.254"));
    QCOMPARE(w.Text(ctl::kMode), Str(1050));
    QCOMPARE(w.Text(ctl::kBaudrate), QString("19200"));
    QCOMPARE(w.Text(ctl::kParity), QString("NONE"));
    QCOMPARE(w.Text(ctl::kDataBits), QString("8"));
    QCOMPARE(w.Text(ctl::kStopBit), QString("1Bit"));
    QCOMPARE(w.Text(ctl::kSerialType), QString("RS-232"));
    // The number of entries is itself a device property here, so it is checked apart from the
    // selected text.
    QCOMPARE(w.List(ctl::kFlowControl)->count(), 3);  // the device has XON/XOFF
    QCOMPARE(w.Text(ctl::kFlowControl), QString("NONE"));
    QCOMPARE(w.Text(ctl::kTimeout), QString("5"));
    QCOMPARE(w.Text(ctl::kWaterMark), QString("512"));
    QCOMPARE(w.Text(ctl::kLocalPort), QString("1470"));
    QCOMPARE(w.Text(ctl::kPeerPort), QString("0"));
    QCOMPARE(w.Text(ctl::kSsid), QString("TavlinkNet"));
    QCOMPARE(w.Text(ctl::kComment), QString("Simulated Tavlink"));
    QCOMPARE(w.Text(ctl::kWlanMode), Str(1063));
    QCOMPARE(w.Text(ctl::kChannel), QString("6"));
    QCOMPARE(w.Text(ctl::kWep), Str(1071));
    QCOMPARE(w.Text(ctl::kAuthentication), Str(1069));
    QCOMPARE(w.Checked(ctl::kTavcfg), 1);
    QCOMPARE(w.Checked(ctl::kArp), 0);
    QCOMPARE(w.Checked(ctl::kDhcp), 0);
    QCOMPARE(w.Checked(ctl::kTelnet), 0);

    // Labels for mode T2S on a device without the allowed-IP flag.
    QCOMPARE(w.Text(ctl::kLabelPeerIp), Str(106));
    QCOMPARE(w.Text(ctl::kLabelTimeout), Str(1046));
    QCOMPARE(w.Text(ctl::kLabelWaterMark), Str(1045));
    // What a product 9 device in T2S offers; the dialect decides EAPoL and Power Down.
    for (int id : {ctl::kWrite, ctl::kInitEnv, ctl::kChangePwd, ctl::kWepKey, ctl::kTelnet,
                   ctl::kStopBit, ctl::kSerialType, ctl::kMultiConn, ctl::kDhcp, ctl::kComment,
                   ctl::kRemoteSearch, ctl::kLocalIp, ctl::kLocalPort, ctl::kTimeout})
        QVERIFY2(w.Enabled(id), qPrintable(QString::number(id)));
    // The other half of the rule: these must be disabled in T2S. Water Mark and Peer IP become
    // available further down, once the mode is U2S, which shows that the mode is what holds them
    // back.
    for (int id : {ctl::kWaterMark, ctl::kPeerIp, ctl::kPeerPort, ctl::kPppoe, ctl::kSecure,
                   ctl::kWlanCfg, ctl::kEapId})
        QVERIFY2(!w.Enabled(id), qPrintable(QString::number(id)));
    // The dialects are opposites here: a shell device offers EAPoL but neither Power Down nor the
    // start option, a monitor device the other way round.
    QCOMPARE(w.Enabled(ctl::kEapol), !monitor);
    QCOMPARE(w.Enabled(ctl::kPowerDown), monitor);
    QCOMPARE(w.Enabled(ctl::kStartOption), monitor);

    // Mode U2S relabels Timeout and Water Mark, and their names for screen readers follow.
    w.Choose(ctl::kMode, 3);
    QCOMPARE(w.Text(ctl::kLabelTimeout), Str(1049));
    QCOMPARE(w.Text(ctl::kLabelWaterMark), Str(1048));
    QCOMPARE(w.Item(ctl::kTimeout)->accessibleName(), Str(1049));
    QVERIFY(w.Enabled(ctl::kWaterMark));
    QVERIFY(w.Enabled(ctl::kPeerIp));
    // Back to index 0, T2S. The labels and accessible names have to return to their first texts,
    // so the relabelling must work in both directions.
    w.Choose(ctl::kMode, 0);
    QCOMPARE(w.Text(ctl::kLabelTimeout), Str(1046));
    QCOMPARE(w.Item(ctl::kWaterMark)->accessibleName(), Str(1045));
    // Nothing of the device's made the window change size under the user.
    QApplication::processEvents();
    QCOMPARE(w.dlg.size(), size);
}

// Runs Read and then Write in one session. The order matters, because Write needs the image that
// Read brought in.
void MainWindowSimTest::progressWhileReadingAndWriting() {
    SimWindow w(InterfaceLanguage::kEnglish, Args(true));
    QVERIFY(w.Open());
    for (int command : {ctl::kRead, ctl::kWrite}) {
        // Created before the click, so the end of the operation cannot be missed, and anew for
        // each command, so the Read's signal is not counted for the Write.
        QSignalSpy ended(&w.dlg, &CRallycfgDlg::operationEnded);
        std::vector<int> shown;
        QString text;
        w.Click(command);
        // Checked straight after the click, without running the event loop: the progress window
        // must be up as soon as the command has started.
        QVERIFY(w.dlg.progressDlg() != nullptr);
        QProgressBar* bar = w.dlg.progressDlg()->m_progress.bar();
        // Copied now because the window is gone from the dialog once the operation ends, and the
        // comparison comes after that.
        text = w.dlg.progressDlg()->Message();
        QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { shown.push_back(v); });
        QVERIFY(ended.wait(15000));
        QVERIFY(w.dlg.progressDlg() == nullptr);
        // The bar moved forward while the image crossed the line.
        QVERIFY2(shown.size() >= 3, qPrintable(QString::number(shown.size())));
        // Equal neighbours would pass; a step backwards would not.
        QVERIFY(std::is_sorted(shown.begin(), shown.end()));
        if (command == ctl::kRead) {
            QCOMPARE(text, Str(1110));
        } else {
            // The write names the device it goes to, by the MAC address that the Read before it
            // delivered.
            QCOMPARE(text, Str(1111) + "\r\nMAC address 00:1A:2B:3C:4D:5E");
        }
    }
}

// Changes one setting of each kind of control (number, text, check box, list, address), writes,
// and then compares the image the simulator saved with both the typed values and the session's
// encoded image.
void MainWindowSimTest::editsThenWriteReachTheDevice() {
    QFETCH(InterfaceLanguage, language);
    QFETCH(bool, monitor);
    SimWindow w(language, Args(monitor));
    QVERIFY(w.Open());
    QVERIFY(w.Read());

    // Hangul is typed only with the Korean interface, since the comment is stored in the code page
    // of the interface language. The expected bytes below are made with that same code page.
    const QString comment = language == InterfaceLanguage::kKorean ? QString::fromUtf8("새 설명")
                                                                  : QString("New comment");
    w.Type(ctl::kLocalPort, "1234");
    w.Type(ctl::kComment, comment);
    w.ClickCheck(ctl::kTelnet);
    // Index 8 of the list is 115200, as the saved baud rate confirms below.
    w.Choose(ctl::kBaudrate, 8);
    auto* ip = w.dlg.GetDlgItemAs<IpAddressEdit>(ctl::kLocalIp);
    ip->setFieldFocus(3);
    QTest::keyClicks(ip->fieldEdit(3), "7");
    QVERIFY(w.Run(ctl::kWrite));
    QCOMPARE(boxes_->count(), 0);

    // The simulator is stopped first and must exit with 0; its saved image is read after that.
    QCOMPARE(w.sim().Stop(), 0);
    const std::optional<EnvImage> saved = w.sim().SavedImage();
    QVERIFY(saved.has_value());
    // The device holds exactly the encoded form (offsets 0-31 are its own, never written).
    const EnvImage& encoded = w.dlg.Session().Image();
    // Compares from the first written offset to the end of the image. The part before it is left
    // out because a difference there says nothing about the write.
    QVERIFY(std::equal(saved->bytes.begin() + env::kFirstWritten, saved->bytes.end(),
                       encoded.bytes.begin() + env::kFirstWritten));
    QCOMPARE(saved->U16(env::kLocalPort), 1234);
    QCOMPARE(saved->BaudRate(), 115200u);
    QCOMPARE(saved->Get(env::kTelnet), 1u);
    QCOMPARE(saved->LocalIp(), 0x0A010007u);
    QCOMPARE(saved->Text(env::kComment, env::kCommentSize),
             codepage::Encode(comment, codepage::Interface()));
    // Untouched settings travel unchanged.
    const EnvImage before = sim::DefaultImage();
    QCOMPARE(saved->Text(env::kSsid, env::kSsidSize), before.Text(env::kSsid, env::kSsidSize));
    QCOMPARE(saved->bytes[95], before.bytes[95]);
}

// The factory values must reach both places: the form, checked while the device is still
// connected, and the simulator's saved image, checked after it has stopped.
void MainWindowSimTest::initializeEnvWritesTheFactoryValues() {
    SimWindow w(InterfaceLanguage::kEnglish, Args(true));
    QVERIFY(w.Open());
    QVERIFY(w.Read());
    // Gives the form a value that has to be replaced. Without this edit Local Port would show 1470
    // from the Read already, and the check after the command would prove nothing.
    w.Type(ctl::kLocalPort, "999");
    QVERIFY(w.Run(ctl::kInitEnv));
    // The monitor write refreshes the form from what was written.
    QCOMPARE(w.Text(ctl::kLocalPort), QString("1470"));
    QCOMPARE(w.Text(ctl::kComment), QString());
    QCOMPARE(w.sim().Stop(), 0);
    const std::optional<EnvImage> saved = w.sim().SavedImage();
    QVERIFY(saved.has_value());
    QCOMPARE(saved->U16(env::kLocalPort), 1470);
    QCOMPARE(saved->U8(env::kCommMode), 0);
    QCOMPARE(saved->BaudRate(), 19200u);
    QCOMPARE(saved->Get(env::kTelnet), 1u);  // product 9
    QCOMPARE(saved->Text(env::kComment, env::kCommentSize), std::string());
    QCOMPARE(saved->LocalIp(), 0x0A010001u);
}

// Closing must undo what Open and Read enabled and drop the image, yet leave the window fit for
// another session on the same port.
void MainWindowSimTest::closeDisablesTheDeviceCommands() {
    SimWindow w(InterfaceLanguage::kKorean, Args(false));
    QVERIFY(w.Open());
    QVERIFY(w.Read());
    QVERIFY(w.Close());
    // Polled, because the buttons may change only after the event loop has run. The checks after
    // it rely on this wait and look once.
    QTRY_VERIFY(w.Enabled(ctl::kOpen));
    QVERIFY(w.Enabled(ctl::kComPort));
    for (int id : {ctl::kClose, ctl::kRead, ctl::kWrite, ctl::kChangePwd, ctl::kInitEnv})
        QVERIFY2(!w.Enabled(id), qPrintable(QString::number(id)));
    // With the image kept, values of the closed device could pass for those of the next one.
    QVERIFY(!w.dlg.Session().ImageValid());
    // And it opens again.
    QVERIFY(w.Open());
    QVERIFY(w.Read());
}

// Each row loads a device of the given product and extended flag, types into one field and states
// what the field shows afterwards. The upper limits the rows pin down are 65535 for ports, 3600
// for Timeout or 30000 on an extended device, and for Water Mark 512 or 2048, depending on product
// and flag.
void MainWindowSimTest::fieldLimitsWhenLeavingAField_data() {
    QTest::addColumn<int>("product");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // The cast makes the value an int like the column: QtTest requires a row's values to have
    // exactly the declared types.
    QTest::newRow("local port 70000") << 9 << false << int(ctl::kLocalPort) << "70000"
                                      << "65535";
    QTest::newRow("local port 65535") << 9 << false << int(ctl::kLocalPort) << "65535"
                                      << "65535";
    // There is no lower limit at this point: a negative port stays as typed when the field is
    // left.
    QTest::newRow("local port -5") << 9 << false << int(ctl::kLocalPort) << "-5"
                                   << "-5";
    QTest::newRow("peer port 70000") << 9 << false << int(ctl::kPeerPort) << "70000"
                                     << "65535";
    QTest::newRow("timeout 5000") << 9 << false << int(ctl::kTimeout) << "5000"
                                  << "3600";
    // The same 5000 that is cut to 3600 without the extended flag passes here, and the next row
    // finds the higher limit: 40000 becomes 30000.
    QTest::newRow("timeout 5000, extended") << 3 << true << int(ctl::kTimeout) << "5000"
                                            << "5000";
    QTest::newRow("timeout 40000, extended") << 3 << true << int(ctl::kTimeout) << "40000"
                                             << "30000";
    QTest::newRow("water mark 1000, product 9") << 9 << false << int(ctl::kWaterMark) << "1000"
                                                << "1000";
    // Product 3 without the flag stops at 512, so 1000 is cut. The rows around it show that either
    // product 9 or the flag is enough to let 1000 through.
    QTest::newRow("water mark 1000, product 3") << 3 << false << int(ctl::kWaterMark) << "1000"
                                                << "512";
    QTest::newRow("water mark 1000, extended") << 3 << true << int(ctl::kWaterMark) << "1000"
                                               << "1000";
    QTest::newRow("water mark 3000, extended") << 9 << true << int(ctl::kWaterMark) << "3000"
                                               << "2048";
    // Text that is no number is not clamped but refused: the field goes back to 5, the Timeout
    // read from the device, and this is the one row that raises a message box.
    QTest::newRow("not a number") << 9 << false << int(ctl::kTimeout) << "12x"
                                  << "5";
}

void MainWindowSimTest::fieldLimitsWhenLeavingAField() {
    QFETCH(int, product);
    QFETCH(bool, extended);
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    // Mode U2S: all four numeric fields can be edited.
    SimWindow w(InterfaceLanguage::kEnglish, Args(true),
                DeviceImage(static_cast<uint8_t>(product), extended, 3));
    QVERIFY(w.Open());
    QVERIFY(w.Read());
    // Guards the row itself: a disabled field would take no typing, and the text check would then
    // fail for a misleading reason.
    QVERIFY(w.Enabled(field));
    // Nothing here moves the focus separately, so the limit must have been applied by the time
    // Type returns.
    w.Type(field, typed);
    QCOMPARE(w.Text(field), shown);
    // Cutting a number down to its limit happens silently; the prompt is for text that cannot be
    // read as a number.
    QCOMPARE(boxes_->count(), typed == "12x" ? 1 : 0);  // the standard prompt
}

// The box starts ticked, so the click tries to clear it. Yes lets that happen (0); No leaves the
// tick in place (1).
void MainWindowSimTest::tavcfgWarning_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("ticked");
    QTest::newRow("yes") << int(win::IDYES) << 0;
    QTest::newRow("no") << int(win::IDNO) << 1;
}

void MainWindowSimTest::tavcfgWarning() {
    QFETCH(int, answer);
    QFETCH(int, ticked);
    SimWindow w(InterfaceLanguage::kKorean, Args(true));
    QVERIFY(w.Open());
    QVERIFY(w.Read());
    QCOMPARE(w.Checked(ctl::kTavcfg), 1);
    // Queued before the click, because the warning comes up while the click is being handled.
    boxes_->Answer(answer);
    w.ClickCheck(ctl::kTavcfg);
    QCOMPARE(boxes_->count(), 1);
    QCOMPARE(boxes_->last().text, Str(1108));
    QCOMPARE(boxes_->last().caption, Str(102));
    QCOMPARE(boxes_->last().icon(), MessageBoxRequest::Icon::Warning);
    QVERIFY(boxes_->last().isYesNo());
    QCOMPARE(w.Checked(ctl::kTavcfg), ticked);
    // The form's own member must agree with the check box: after No, neither may keep the cleared
    // state.
    QCOMPARE(w.dlg.Form().m_tavcfg, ticked);
    // Applies to the Yes row alone, where the box is now clear. The count stays at 1, so the
    // warning belongs to clearing the box, not to every click.
    if (ticked == 0) {
        w.ClickCheck(ctl::kTavcfg);  // ticking it again asks nothing
        QCOMPARE(boxes_->count(), 1);
        QCOMPARE(w.Checked(ctl::kTavcfg), 1);
    }
}

void MainWindowSimTest::serialTypeGovernsFlowControl() {
    SimWindow w(InterfaceLanguage::kEnglish, Args(true));
    QVERIFY(w.Open());
    QVERIFY(w.Read());
    // Moves Flow Control away from NONE first, so that the reset by the serial type can be seen.
    w.Choose(ctl::kFlowControl, 1);
    QCOMPARE(w.Text(ctl::kFlowControl), QString("RTS/CTS"));
    w.Choose(ctl::kSerialType, 1);  // RS-422
    QCOMPARE(w.Text(ctl::kFlowControl), QString("NONE"));
    QVERIFY(!w.Enabled(ctl::kFlowControl));
    w.Choose(ctl::kSerialType, 2);  // RS-485
    QVERIFY(!w.Enabled(ctl::kFlowControl));
    w.Choose(ctl::kSerialType, 0);  // RS-232
    QVERIFY(w.Enabled(ctl::kFlowControl));
    // RS-232 makes the list usable again but does not bring the earlier RTS/CTS back; the reset is
    // final.
    QCOMPARE(w.Text(ctl::kFlowControl), QString("NONE"));
}

void MainWindowSimTest::multipleConnectionResetsTheLists() {
    SimWindow w(InterfaceLanguage::kEnglish, Args(true));
    QVERIFY(w.Open());
    QVERIFY(w.Read());
    // Flow Control comes before Serial Type, since RS-485 disables the Flow Control list.
    w.Choose(ctl::kFlowControl, 1);
    w.Choose(ctl::kSerialType, 2);
    QVERIFY(w.Enabled(ctl::kMultiConn));
    w.ClickCheck(ctl::kMultiConn);
    QCOMPARE(w.Checked(ctl::kMultiConn), 1);
    QCOMPARE(w.dlg.m_modeCombo.GetCurSel(), 0);
    QCOMPARE(w.Text(ctl::kFlowControl), QString("NONE"));
    QCOMPARE(w.Text(ctl::kSerialType), QString("RS-232"));
    // Product 9 with Multi Conn.: mode, Flow Control and Serial Type are not to be touched.
    QVERIFY(!w.Enabled(ctl::kMode));
    QVERIFY(!w.Enabled(ctl::kFlowControl));
    QVERIFY(!w.Enabled(ctl::kSerialType));
    // Stop Bit stays open under Multi Conn., and the next step uses that to plant a value that
    // clearing the box must leave alone.
    QVERIFY(w.Enabled(ctl::kStopBit));
    // Clearing it changes no list.
    w.Choose(ctl::kStopBit, 1);
    w.ClickCheck(ctl::kMultiConn);
    QCOMPARE(w.Checked(ctl::kMultiConn), 0);
    QVERIFY(w.Enabled(ctl::kSerialType));
    QCOMPARE(w.Text(ctl::kStopBit), QString("2Bit"));
    QCOMPARE(w.dlg.m_modeCombo.GetCurSel(), 0);
}

// The limit counts encoded bytes, not characters. In the Korean code page a syllable takes two
// bytes, so 16 syllables fill the 32 and a 17th would make 34.
void MainWindowSimTest::overLongKoreanComment() {
    SimWindow w(InterfaceLanguage::kKorean, Args(true));
    QVERIFY(w.Open());
    QVERIFY(w.Read());
    QLineEdit* edit = w.Edit(ctl::kComment);

    // Exactly 32 bytes: 16 syllables. Typed, it passes without a word.
    const QString sixteen = QString::fromUtf8("가나다라마바사아자차카타파하거너");
    w.Type(ctl::kComment, sixteen + QString::fromUtf8("더"));  // the 17th does not fit
    QCOMPARE(edit->text(), sixteen);
    QCOMPARE(boxes_->count(), 0);

    // 17 syllables (34 bytes) reaching the edit another way: the standard prompt of the
    // refused field, then the comment's own warning, and the text is cut.
    edit->setFocus(Qt::MouseFocusReason);
    // Puts the text in without key presses, past the check that refuses the 17th syllable while
    // typing, so the rule for leaving the field has to deal with it.
    SetControlText(edit, sixteen + QString::fromUtf8("더"));
    QTest::keyClick(edit, Qt::Key_Tab);
    // Both the number of boxes and their order are fixed: the general length prompt is the first,
    // the comment's own warning the last.
    QCOMPARE(boxes_->count(), 2);
    QCOMPARE(boxes_->shown().front().text, prompt::TooLong(32));
    QCOMPARE(boxes_->last().text, QString::fromLatin1(kCommentTooLongMessage));
    QCOMPARE(boxes_->last().caption, QString());
    QCOMPARE(boxes_->last().icon(), MessageBoxRequest::Icon::Warning);
    QCOMPARE(edit->text(), sixteen);
    // The form keeps the encoded text, so its size is 32 bytes although the edit shows 16
    // characters.
    QCOMPARE(w.dlg.Form().m_comment.size(), std::size_t{32});
}

// A read that breaks off must leave no partial image behind: one error box, no progress window, no
// valid image, and no command that could write such an image back.
void MainWindowSimTest::deviceThatDiesMidRead() {
    // The probe and the first chunk are answered, then the line hangs up.
    SimWindow w(InterfaceLanguage::kEnglish, {"--dialect", "monitor", "--die-after", "2"});
    QVERIFY(w.Open());
    QVERIFY(!w.Read());
    QCOMPARE(boxes_->count(), 1);
    QCOMPARE(boxes_->last().text, Str(1104));
    QCOMPARE(boxes_->last().caption, Str(102));
    QCOMPARE(boxes_->last().icon(), MessageBoxRequest::Icon::Error);
    QVERIFY(w.dlg.progressDlg() == nullptr);
    QVERIFY(!w.dlg.Session().ImageValid());
    QVERIFY(!w.Enabled(ctl::kWrite));
    QVERIFY(!w.Enabled(ctl::kInitEnv));
    // Polled, since closing the lost port may finish after Read has returned.
    QTRY_VERIFY(w.Enabled(ctl::kOpen));  // the port that went away is closed
    QCOMPARE(w.Text(ctl::kMacText), QString());
}

// The device hangs up during a write: the no-response message as ever, and on a second line
// what the device now holds. A monitor write stores each acknowledged chunk (the read's five
// answers, the probe, both write enables, then four chunks: offsets 32-95); a shell write
// stores nothing before its commit.
void MainWindowSimTest::deviceThatDiesMidWrite() {
    QFETCH(InterfaceLanguage, language);
    QFETCH(bool, monitor);
    std::vector<std::string> args = Args(monitor);
    // The number counts the simulator's answers from the start of the session, the read included.
    // For the monitor, 5 for the read, 1 for the probe, 2 for the write enables and 4 for chunks
    // make 12. A change in how many exchanges a read or write takes moves the point of failure,
    // and this number must move with it.
    args.insert(args.end(), {"--die-after", monitor ? "12" : "13"});
    SimWindow w(language, args);
    QVERIFY2(w.started(), w.sim().error().c_str());
    QVERIFY(w.Open());
    QVERIFY(w.Read());
    // Makes sure the read went through quietly, so the single box counted below belongs to the
    // write.
    QCOMPARE(boxes_->count(), 0);
    QVERIFY(!w.Run(ctl::kWrite));
    QCOMPARE(boxes_->count(), 1);
    // The two numbers are the last offset stored and the first one not stored. Four chunks
    // covering offsets 32-95 are 64 bytes, 16 in each, so the break falls between 95 and 96.
    const QString left = monitor ? Str(ids::kWriteLeftPart).arg(95).arg(96)
                                 : Str(ids::kWriteLeftNothing);
    QCOMPARE(boxes_->last().text, Str(1104) + "\r\n" + left);
    QCOMPARE(boxes_->last().caption, Str(102));
    QCOMPARE(boxes_->last().icon(), MessageBoxRequest::Icon::Error);
}

// Drives the window through the actions a screen reader would call instead of mouse and keys, to
// show that the same commands and rules run behind them.
void MainWindowSimTest::workedThroughAccessibilityActions() {
    SimWindow w(InterfaceLanguage::kKorean, Args(true));
    QVERIFY(w.started());
    QComboBox* ports = w.List(ctl::kComPort);
    // The Open button is pressed directly below, so the test picks the simulator's port in the
    // list itself.
    for (int i = 0; i < ports->count(); ++i) {
        // The space ends the number: "COM1 " must not match "COM12". One is added to the entry as
        // well, so that an entry made of the port name alone still matches.
        if ((ports->itemText(i) + ' ')
                .startsWith(QStringLiteral("COM%1 ").arg(w.sim().comNumber())))
            ports->setCurrentIndex(i);
    }
    QVERIFY(DoAccessibleAction(w.Item(ctl::kOpen), QAccessibleActionInterface::pressAction()));
    QTRY_VERIFY(w.Enabled(ctl::kRead));
    QSignalSpy ended(&w.dlg, &CRallycfgDlg::operationEnded);
    QVERIFY(DoAccessibleAction(w.Item(ctl::kRead), QAccessibleActionInterface::pressAction()));
    QVERIFY(ended.wait(15000));
    QCOMPARE(w.Text(ctl::kMacText), QString("00:1A:2B:3C:4D:5E"));
    // A check box toggled by a screen reader runs its rule like a click: the Tavcfg warning.
    boxes_->Answer(win::IDNO);
    QVERIFY(DoAccessibleAction(w.Item(ctl::kTavcfg), QAccessibleActionInterface::toggleAction()));
    // Polled, because the rule behind an accessibility action may run only once events are
    // processed.
    QTRY_COMPARE(boxes_->count(), 1);
    QCOMPARE(w.Checked(ctl::kTavcfg), 1);
    // A list changed by a screen reader runs its rule too: RS-422 puts Flow Control on NONE.
    w.Choose(ctl::kFlowControl, 1);
    // The combo box offers its list as child 0, and the entries are the children of that list.
    // Entry 1 is RS-422. Both levels are checked before they are used, so a different
    // accessibility tree fails the test instead of crashing it.
    QAccessibleInterface* serial = QAccessible::queryAccessibleInterface(w.Item(ctl::kSerialType));
    QAccessibleInterface* list = serial->childCount() > 0 ? serial->child(0) : nullptr;
    QVERIFY(list != nullptr && list->childCount() >= 2);
    QAccessibleActionInterface* item = list->child(1)->actionInterface();
    QVERIFY(item != nullptr);
    // Prefers the press action and otherwise takes the first action the entry offers, since not
    // every item needs to have one called press. value(0) copes with an empty list, where indexing
    // would not.
    item->doAction(item->actionNames().contains(QAccessibleActionInterface::pressAction())
                       ? QAccessibleActionInterface::pressAction()
                       : item->actionNames().value(0));
    QTRY_COMPARE(w.Text(ctl::kSerialType), QString("RS-422"));
    QCOMPARE(w.Text(ctl::kFlowControl), QString("NONE"));
    QVERIFY(!w.Enabled(ctl::kFlowControl));
}

void MainWindowSimTest::deviceMenuFollowsTheButtons() {
    QFETCH(InterfaceLanguage, language);
    QFETCH(bool, monitor);
    SimWindow w(language, Args(monitor));
    QVERIFY2(w.started(), w.sim().error().c_str());
    auto* device = w.dlg.findChild<QMenu*>("menuDevice");
    QVERIFY(device != nullptr);
    // Separators are dropped so that the positions below count commands only.
    QList<QAction*> commands;
    for (QAction* a : device->actions())
        if (!a->isSeparator())
            commands << a;
    QCOMPARE(commands.size(), 5);  // and Verify after Write, a setting
    // The button each of the first four commands must match. Write stands twice because the third
    // command, Verify, is available exactly when Write is. The fifth is a setting, has no button
    // and is not compared.
    const int buttons[] = {ctl::kRead, ctl::kWrite, ctl::kWrite, ctl::kInitEnv};
    // True when all four commands agree with their buttons at this moment. It is called before
    // Open, after Open, after Read and after Close, the points where availability changes.
    auto follow = [&] {
        for (int c = 0; c < 4; ++c)
            if (commands[c]->isEnabled() != w.Enabled(buttons[c]))
                return false;
        return true;
    };
    QVERIFY(follow());
    QVERIFY(w.Open());
    QVERIFY(follow());
    QVERIFY(commands[0]->isEnabled());

    // Device > Read, pressed as a screen reader does, reads the device like the button.
    QSignalSpy ended(&w.dlg, &CRallycfgDlg::operationEnded);
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(device);
    QAccessibleInterface* read = menu->child(0);
    // Confirms that child 0 really is Read before pressing it. The ampersand marks the menu's
    // access key and is not part of the spoken name.
    QCOMPARE(read->text(QAccessible::Name), commands[0]->text().remove('&'));
    read->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Counts signals instead of using wait(), which would miss one emitted before the waiting
    // began.
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 15000);
    // The first argument of the first signal tells whether the operation succeeded.
    QVERIFY(ended.front().front().toBool());
    QCOMPARE(w.Text(ctl::kMacText), QString("00:1A:2B:3C:4D:5E"));
    QVERIFY(follow());
    QVERIFY(commands[1]->isEnabled());
    QVERIFY(commands[2]->isEnabled());
    QVERIFY(commands[3]->isEnabled());

    QVERIFY(w.Close());
    QTRY_VERIFY(!commands[0]->isEnabled());
    QVERIFY(follow());
    QCOMPARE(boxes_->count(), 0);
}

void MainWindowSimTest::imageFilesSaveEditOpenWrite_data() {
    QTest::addColumn<InterfaceLanguage>("language");
    QTest::addColumn<bool>("monitor");
    QTest::newRow("monitor, korean") << InterfaceLanguage::kKorean << true;
    QTest::newRow("shell, english") << InterfaceLanguage::kEnglish << false;
}

// Follows one device image through files: saved as read, saved with an edit, opened again, written
// to the device, and finally replaced by an image of another product. The file dialogs are
// answered from a queue, so each OnSaveImage or OnOpenImage below uses up one queued path.
void MainWindowSimTest::imageFilesSaveEditOpenWrite() {
    QFETCH(InterfaceLanguage, language);
    QFETCH(bool, monitor);
    QTemporaryDir dir;
    ScriptedFiles files;
    SimWindow w(language, Args(monitor));
    QVERIFY2(w.started(), w.sim().error().c_str());
    QVERIFY(w.Open());
    QVERIFY(w.Read());
    std::string error;

    // Saved right after the Read: the device's image, named after its MAC.
    const QString read = dir.filePath("read.img");
    files.answers << read;
    w.dlg.OnSaveImage();
    // The title tells the user which image is being saved: the device's own here, the edited
    // form's in the second save.
    QCOMPARE(files.requests.back().title, Str(ids::kSaveReadImageTitle));
    QVERIFY(files.requests.back().suggested.endsWith("001A2B3C4D5E.img"));
    EnvImage saved;
    QVERIFY(LoadImageFile(read.toStdString(), saved, error));
    // Compares all bytes, including those a Write leaves out.
    QVERIFY(saved.bytes == w.dlg.Session().DeviceImage()->bytes);

    // Edited: what Write would send, and the dialog says so; it differs in the edit alone.
    w.Type(ctl::kLocalPort, "4100");
    const QString edited = dir.filePath("edited.img");
    files.answers << edited;
    w.dlg.OnSaveImage();
    QCOMPARE(files.requests.back().title, Str(ids::kSaveFormImageTitle));
    EnvImage editedImage;
    QVERIFY(LoadImageFile(edited.toStdString(), editedImage, error));
    QCOMPARE(editedImage.LocalPort(), uint16_t(4100));
    // The edit must be the sole difference: one changed field, and nothing disturbed by encoding
    // the form again.
    QCOMPARE(image_diff::CompareImages(editedImage, saved).fields,
             std::vector<std::string_view>{"local_port"});

    // Opening the first file gives the form back as read; the edited one as edited.
    files.answers << read << edited;
    w.dlg.OnOpenImage();
    QCOMPARE(w.Text(ctl::kLocalPort), QString("1470"));
    // FormChanges compares with the device, which still holds 1470 because nothing has been
    // written. Opening the first file therefore leaves no changes, and the edited file leaves one.
    QVERIFY(w.dlg.Session().FormChanges().empty());
    w.dlg.OnOpenImage();
    QCOMPARE(w.Text(ctl::kLocalPort), QString("4100"));
    QCOMPARE(w.dlg.Session().FormChanges().fields, std::vector<std::string_view>{"local_port"});
    // The form is as after a Read: Write can send it.
    QVERIFY(w.Enabled(ctl::kWrite));
    QVERIFY(w.Run(ctl::kWrite));
    // A new Read after the Write, so 4100 now comes from the device and not from the form.
    QVERIFY(w.Read());
    QCOMPARE(w.Text(ctl::kLocalPort), QString("4100"));
    QVERIFY(w.dlg.Session().FormChanges().empty());

    // An image of another product is loaded only when the user says so.
    EnvImage foreign = saved;
    // Picks a code that is sure to differ: 3 if the device is a 9, otherwise 9.
    foreign.Set(env::kProductCode, saved.ProductCode() == 9 ? 3 : 9);
    // A marker that tells whether the file was loaded: after No the form must still show 4100,
    // after Yes 5555.
    foreign.SetU16(env::kLocalPort, 5555);
    const QString other = dir.filePath("other.img");
    QVERIFY(SaveImageFile(other.toStdString(), foreign, error));
    // The same path twice, for one attempt answered No and one answered Yes.
    files.answers << other << other;
    boxes_->Answer(win::IDNO);
    w.dlg.OnOpenImage();
    QCOMPARE(boxes_->count(), 1);
    QCOMPARE(boxes_->last().icon(), MessageBoxRequest::Icon::Warning);
    QVERIFY(boxes_->last().isYesNo());
    QVERIFY2(boxes_->last().text.contains(QString::number(foreign.ProductCode())),
             qPrintable(boxes_->last().text));
    QCOMPARE(w.Text(ctl::kLocalPort), QString("4100"));
    boxes_->Answer(win::IDYES);
    w.dlg.OnOpenImage();
    QCOMPARE(boxes_->count(), 2);
    QCOMPARE(w.Text(ctl::kLocalPort), QString("5555"));
}

void MainWindowSimTest::verifyAfterWrite_data() {
    QTest::addColumn<InterfaceLanguage>("language");
    QTest::addColumn<bool>("monitor");
    QTest::addColumn<bool>("keepOld");  // the device answers the write but keeps Local Port
    QTest::newRow("stored, monitor, korean") << InterfaceLanguage::kKorean << true << false;
    QTest::newRow("stored, shell, english") << InterfaceLanguage::kEnglish << false << false;
    QTest::newRow("not stored, monitor, english") << InterfaceLanguage::kEnglish << true << true;
    QTest::newRow("not stored, shell, korean") << InterfaceLanguage::kKorean << false << true;
}

void MainWindowSimTest::verifyAfterWrite() {
    QFETCH(InterfaceLanguage, language);
    QFETCH(bool, monitor);
    QFETCH(bool, keepOld);
    std::vector<std::string> args = Args(monitor);
    if (keepOld) {
        args.push_back("--keep-old");
        // The option takes an offset and a length. Two bytes cover the 16-bit Local Port, so that
        // field alone keeps its old value.
        args.push_back(std::to_string(env::kLocalPort) + ",2");
    }
    SimWindow w(language, args);
    QVERIFY2(w.started(), w.sim().error().c_str());
    w.dlg.SetVerifyAfterWrite(true);
    QVERIFY(w.Open());
    QVERIFY(w.Read());
    w.Type(ctl::kLocalPort, "4321");
    // A second edit that the device does store even with --keep-old, so the report can be shown to
    // name the failed field and not every edited one.
    w.Type(ctl::kTimeout, "7");

    // One operation, one progress window: the write's, then the read-back in it.
    QSignalSpy ended(&w.dlg, &CRallycfgDlg::operationEnded);
    w.Click(ctl::kWrite);
    // A QPointer turns null if the window is deleted, so the wait below can ask about it without
    // touching a dead object.
    QPointer<CMsgDlg> progress = w.dlg.progressDlg();
    QVERIFY(progress != nullptr);
    // A closed window is hidden (and kept for the next operation): any hide is a close.
    bool hidden = false;
    // Polling alone could miss a window that closes and opens again between two looks; the watch
    // remembers it.
    HideWatch watch(progress, hidden);
    QTRY_VERIFY_WITH_TIMEOUT(
        progress.isNull() || hidden || progress->Message() == Str(ids::kReading), 15000);
    // The wait above also ends when the window closes, instead of running out its 15 seconds. This
    // line tells the two outcomes apart.
    QVERIFY2(!progress.isNull() && !hidden,
             "the progress window closed between the write and its read-back");
    QVERIFY(w.dlg.progressDlg() == progress);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 15000);
    QVERIFY(w.dlg.progressDlg() == nullptr);
    // The flag is true in the rows where the device kept its old port as well: the operation ran
    // to its end, and the mismatch is reported by the message box.
    QVERIFY(ended.front().front().toBool());

    QCOMPARE(boxes_->count(), 1);
    const MessageBoxRequest& box = boxes_->last();
    QCOMPARE(box.caption, Str(ids::kTitle));
    if (!keepOld) {
        QCOMPARE(box.text, Str(ids::kWrittenAndVerified));
        QVERIFY(w.dlg.Session().FormChanges().empty());
    } else {
        // Named as the form names it; the edit stays in the form, to be written again.
        QCOMPARE(box.icon(), MessageBoxRequest::Icon::Error);
        QCOMPARE(box.text, Str(ids::kWrittenNotVerified) + "\n- " + Str(ids::kLocalPortLabel));
        QCOMPARE(w.Text(ctl::kLocalPort), QString("4321"));
        QCOMPARE(w.Text(ctl::kTimeout), QString("7"));
        // Timeout was edited too but is not listed, since the read-back found 7 on the device.
        QCOMPARE(w.dlg.Session().FormChanges().fields,
                 std::vector<std::string_view>{"local_port"});
        // The session's device image comes from the read-back, not from what was sent: it holds
        // 1470 although 4321 was written.
        QCOMPARE(w.dlg.Session().DeviceImage()->LocalPort(), uint16_t(1470));
    }
    QCOMPARE(w.dlg.Session().DeviceImage()->Timeout(), uint16_t(7));
}

void MainWindowSimTest::verifyCommandLeavesTheForm() {
    SimWindow w(InterfaceLanguage::kKorean, Args(true));
    QVERIFY2(w.started(), w.sim().error().c_str());
    QVERIFY(w.Open());
    QVERIFY(w.Read());
    auto* device = w.dlg.findChild<QMenu*>("menuDevice");
    // Counts separators as well, unlike the list in deviceMenuFollowsTheButtons, so the text is
    // checked before the command is used.
    QAction* verify = device->actions()[2];
    QCOMPARE(verify->text(), Str(ids::kMenuVerify));
    QSignalSpy ended(&w.dlg, &CRallycfgDlg::operationEnded);
    verify->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 15000);
    QCOMPARE(boxes_->last().text, Str(ids::kDeviceHoldsForm));
    // An edit not written: Verify names it and the form keeps it.
    w.Type(ctl::kLocalPort, "99");
    verify->trigger();
    // The spy is shared by both runs, so its count goes on to 2.
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, 15000);
    QCOMPARE(boxes_->count(), 2);
    QCOMPARE(boxes_->last().text, Str(ids::kDeviceDiffersIn) + "\n- " + Str(ids::kLocalPortLabel));
    QCOMPARE(w.Text(ctl::kLocalPort), QString("99"));
    // Nothing was written.
    QCOMPARE(w.sim().Stop(), 0);
    QCOMPARE(w.sim().SavedImage()->LocalPort(), uint16_t(1470));
}

void MainWindowSimTest::changedFieldsAreMarked_data() {
    QTest::addColumn<InterfaceLanguage>("language");
    QTest::addColumn<bool>("monitor");
    QTest::newRow("monitor, korean") << InterfaceLanguage::kKorean << true;
    QTest::newRow("shell, english") << InterfaceLanguage::kEnglish << false;
}

void MainWindowSimTest::changedFieldsAreMarked() {
    QFETCH(InterfaceLanguage, language);
    QFETCH(bool, monitor);
    QTemporaryDir dir;
    ScriptedFiles files;
    SimWindow w(language, Args(monitor));
    QVERIFY2(w.started(), w.sim().error().c_str());
    QVERIFY(w.Open());
    QVERIFY(w.Read());
    // The words added to a changed field's accessible description, in the interface language.
    const QString spoken = Str(ids::kSpokenChanged);
    // Asks the accessibility layer anew on each call, so it returns the description as it is at
    // that moment.
    auto spokenFor = [&](int id) {
        return QAccessible::queryAccessibleInterface(w.Item(id))->text(QAccessible::Description);
    };
    using Ids = std::vector<int>;
    // The marks are polled throughout this test, because they may be refreshed only after events
    // are processed.
    QTRY_COMPARE(w.dlg.MarkedControls(), Ids{});
    QCOMPARE(w.dlg.windowTitle(), Str(ids::kTitle));

    // An edit is marked at once, in the font and for the screen reader, and in the title.
    w.Type(ctl::kLocalPort, "4000");
    QTRY_COMPARE(w.dlg.MarkedControls(), Ids{ctl::kLocalPort});
    QVERIFY(w.Item(ctl::kLocalPort)->font().bold());
    QVERIFY2(spokenFor(ctl::kLocalPort).endsWith(spoken), qPrintable(spokenFor(ctl::kLocalPort)));
    // An untouched field next to the edited one, to show that the marking is not applied across
    // the board.
    QVERIFY(!w.Item(ctl::kTimeout)->font().bold());
    QVERIFY(!spokenFor(ctl::kTimeout).contains(spoken));
    QCOMPARE(w.dlg.windowTitle(), "*" + Str(ids::kTitle));
    // A box ticked through the accessibility layer counts the same.
    QAccessibleInterface* telnet = QAccessible::queryAccessibleInterface(w.Item(ctl::kTelnet));
    telnet->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // The extra parentheses are for the preprocessor, which would otherwise split the macro's
    // arguments at the comma inside the braces. The comparison also depends on the order of the
    // ids.
    QTRY_COMPARE(w.dlg.MarkedControls(), (Ids{ctl::kLocalPort, ctl::kTelnet}));
    // Back to what the device holds: no longer marked.
    w.Type(ctl::kLocalPort, "1470");
    // A second toggle puts Telnet back to the device's value, just as typing 1470 does for the
    // port. Marks follow the comparison with the device, not the fact that something was touched.
    telnet->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QTRY_COMPARE(w.dlg.MarkedControls(), Ids{});
    QVERIFY(!w.Item(ctl::kLocalPort)->font().bold());
    QVERIFY(!spokenFor(ctl::kLocalPort).contains(spoken));
    QCOMPARE(w.dlg.windowTitle(), Str(ids::kTitle));

    // Written: nothing is marked any more.
    w.Type(ctl::kTimeout, "9");
    QTRY_COMPARE(w.dlg.MarkedControls(), Ids{ctl::kTimeout});
    const QString before = dir.filePath("before.img");
    QVERIFY(w.Run(ctl::kWrite));
    QTRY_COMPARE(w.dlg.MarkedControls(), Ids{});
    // An image opened: what differs from the device is marked.
    EnvImage other = *w.dlg.Session().DeviceImage();
    other.SetU16(env::kPeerPort, 77);
    // The device has held 9 since the write above, so 5 counts as a change even though it was the
    // value first read.
    other.SetTimeout(5);
    std::string error;
    QVERIFY(SaveImageFile(before.toStdString(), other, error));
    files.answers << before;
    w.dlg.OnOpenImage();
    // Timeout comes before Peer Port although it was set after it: the list does not follow the
    // order of the edits.
    QTRY_COMPARE(w.dlg.MarkedControls(), (Ids{ctl::kTimeout, ctl::kPeerPort}));
    QCOMPARE(w.dlg.windowTitle(), "*" + Str(ids::kTitle));
}

void MainWindowSimTest::endingWithUnwrittenEdits_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<int>("stored");  // Local Port on the device afterwards
    // Cancel keeps the window open and the device untouched. Discard also leaves 1470 on the
    // device but lets the window close.
    QTest::newRow("cancel") << int(win::IDCANCEL) << false << 1470;
    QTest::newRow("discard") << int(win::IDNO) << true << 1470;
    QTest::newRow("write") << int(win::IDYES) << true << 4444;
}

void MainWindowSimTest::endingWithUnwrittenEdits() {
    QFETCH(int, answer);
    QFETCH(bool, ends);
    QFETCH(int, stored);
    SimWindow w(InterfaceLanguage::kKorean, Args(true));
    QVERIFY2(w.started(), w.sim().error().c_str());
    QVERIFY(w.Open());
    QVERIFY(w.Read());
    // Right after the Read nothing is to be written; once edited, the close box asks, with the
    // three answers in the interface language.
    QVERIFY(!w.dlg.HasUnwrittenEdits());
    w.Type(ctl::kLocalPort, "4444");
    // Queued before close(), which raises the question while it runs.
    boxes_->Answer(answer);
    QSignalSpy ended(&w.dlg, &CRallycfgDlg::operationEnded);
    w.dlg.close();
    QCOMPARE(boxes_->count(), 1);
    const MessageBoxRequest& box = boxes_->last();
    QVERIFY(box.isYesNoCancel());
    QCOMPARE(box.text, Str(ids::kUnwrittenEdits));
    // The texts stand in the order Yes, No, Cancel, so Yes writes, No discards and Cancel returns
    // to the form.
    QCOMPARE(box.buttonTexts,
             (QStringList{Str(ids::kMenuWrite), Str(ids::kDiscardEdits), Str(ids::kCancel)}));
    // Only Yes starts an operation. Waiting for its end in the other rows would run into the
    // timeout.
    if (answer == win::IDYES)
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 15000);
    // After Yes the window goes away once the write is done, so its visibility is polled.
    QTRY_COMPARE(w.dlg.isVisible(), !ends);
    QCOMPARE(w.sim().Stop(), 0);
    QCOMPARE(int(w.sim().SavedImage()->LocalPort()), stored);
}

// Supplies main() with the application object that widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(MainWindowSimTest)
#include "main_window_sim_test.moc"

