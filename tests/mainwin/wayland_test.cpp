// The program on a Wayland compositor, natively (Qt's wayland platform, no X server): a first
// start shows the agreement, accepting it opens the main window, and the window reads the
// device simulator through its COM list as a user would. tests/mainwin/run_under_weston.sh
// starts a headless weston and runs this in it, in English and in Korean.
#include <QApplication>
#include <QComboBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include "app/rallycfg_app.h"
#include "app/rallycfg_dlg.h"
#include "config/control_ids.h"
#include "dialogs/agreement_dlg.h"
#include "dialogs/window_test_support.h"
#include "framework/message_box.h"
#include "modal_driver.h"
#include "support/com_item.h"
#include "support/sim_process.h"

namespace {

// What the run showed and did, for the checks after it.
struct Run {
    bool agreementOnScreen = false;
    bool mainWindowOnScreen = false;
    bool simulatorListedFirst = false;
    bool opened = false;
    bool readCompleted = false;
    QString mac;
};

// Shown, and mapped by the compositor (a Wayland surface is exposed once it has been
// configured and drawn).
bool OnScreen(QWidget& window) {
    return QTest::qWaitFor(
        [&window] {
            return window.isVisible() && window.windowHandle() != nullptr &&
                   window.windowHandle()->isExposed();
        },
        10000);
}

}  // namespace

class WaylandTest : public QObject {
    Q_OBJECT
private slots:
    void runsOnTheWaylandPlatform();
    void agreementMainWindowAndARead();
};

void WaylandTest::runsOnTheWaylandPlatform() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
}

void WaylandTest::agreementMainWindowAndARead() {
    ScriptedMessageBoxes boxes;
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    SimProcess sim;
    QVERIFY2(sim.started(), sim.error().c_str());
    // As ./run does: the simulator's port goes first in the COM list.
    qputenv("RALLYCONF_SIMULATOR_COM", QByteArray::number(sim.comNumber()));

    Run run;
    ModalDriver driver;
    driver.On("CAgreementDlg", [&run](CDialog& dialog) {
        run.agreementOnScreen = OnScreen(dialog);
        ClickCheckBox(dialog.GetDlgItemAs<QCheckBox>(CAgreementDlg::kAcceptId));
        QTest::mouseClick(dialog.GetDlgItem(win::IDOK), Qt::LeftButton);
    });
    driver.On("CRallycfgDlg", [&run, &sim](CDialog& dialog) {
        auto& window = static_cast<CRallycfgDlg&>(dialog);
        run.mainWindowOnScreen = OnScreen(window);
        auto* ports = window.GetDlgItemAs<QComboBox>(ctl::kComPort);
        run.simulatorListedFirst = ComItemFor(ports, sim.comNumber()) == 0;
        ports->setCurrentIndex(0);
        QTest::mouseClick(window.GetDlgItem(ctl::kOpen), Qt::LeftButton);
        run.opened = QTest::qWaitFor([&] { return window.Session().PortInService(); }, 5000) &&
                     QTest::qWaitFor([&] { return window.IsControlEnabled(ctl::kRead); }, 1000);
        if (run.opened) {
            QSignalSpy ended(&window, &CRallycfgDlg::operationEnded);
            QTest::mouseClick(window.GetDlgItem(ctl::kRead), Qt::LeftButton);
            run.readCompleted = (!ended.isEmpty() || ended.wait(15000)) &&
                                ended.front().front().toBool();
            run.mac = window.GetDlgItemText(ctl::kMacText);
        }
        window.close();
    });
    CRallycfgApp app;
    QCOMPARE(app.Run(), 0);
    qunsetenv("RALLYCONF_SIMULATOR_COM");

    QCOMPARE(driver.shown(), (std::vector<std::string>{"CAgreementDlg", "CRallycfgDlg"}));
    QVERIFY(run.agreementOnScreen);
    QVERIFY(run.mainWindowOnScreen);
    QVERIFY(run.simulatorListedFirst);
    QVERIFY(run.opened);
    QVERIFY(run.readCompleted);
    // The simulator's built-in device.
    QVERIFY2(QRegularExpression("^([0-9A-F]{2}:){5}[0-9A-F]{2}$").match(run.mac).hasMatch(),
             qPrintable(run.mac));
}

QTEST_MAIN(WaylandTest)
#include "wayland_test.moc"
