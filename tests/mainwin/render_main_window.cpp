// Renders the main window in English and Korean, as it opens and after a Read from the device
// simulator, to PNG files in the folder given as the only argument (scripts/render-windows.sh).
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "app/rallycfg_dlg.h"
#include "config/control_ids.h"
#include "config/string_table.h"
#include "dialogs/device_log_dlg.h"
#include "support/com_item.h"
#include "support/session_rig.h"
#include "support/sim_process.h"
#include "support/window_renderer.h"

namespace {
using render::Save;

// Opens the simulator's port and reads the device, as a user would.
bool ReadDevice(CRallycfgDlg& dlg, int comNumber) {
    auto* ports = dlg.GetDlgItemAs<QComboBox>(ctl::kComPort);
    if (const int item = ComItemFor(ports, comNumber); item >= 0)
        ports->setCurrentIndex(item);
    dlg.Session().OpenPort(comNumber);
    if (!RunEventLoopUntil([&] { return dlg.Session().PortInService(); }, 5000))
        return false;
    bool ended = false;
    QObject::connect(&dlg, &CRallycfgDlg::operationEnded, [&](bool) { ended = true; });
    return dlg.Session().Read() && RunEventLoopUntil([&] { return ended; }, 15000) &&
           dlg.Session().ImageValid();
}

// The no-response message of a silent device, as it comes and with its Details shown.
void RenderDetails(CRallycfgDlg& dlg, const QString& suffix, SimProcess& silent) {
    dlg.Session().OpenPort(silent.comNumber());
    if (!RunEventLoopUntil([&] { return dlg.Session().PortInService(); }, 5000)) {
        std::fprintf(stderr, "could not open the silent simulator on COM%d\n", silent.comNumber());
        render::CountFailure();
        return;
    }
    bool saved = false;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (saved || box == nullptr || box->objectName() != QLatin1String("detailsMessageBox"))
            return;
        saved = true;
        Save(box, "details-" + suffix);
        if (auto* details = box->findChild<QPushButton*>(QStringLiteral("detailsButton"))) {
            details->click();
            Save(box, "details-open-" + suffix);
        }
        box->accept();
    });
    look.start();
    bool ended = false;
    QObject::connect(&dlg, &CRallycfgDlg::operationEnded, [&](bool) { ended = true; });
    if (!dlg.Session().Read() || !RunEventLoopUntil([&] { return ended; }, 15000) || !saved) {
        std::fprintf(stderr, "no details box from the silent simulator\n");
        render::CountFailure();
    }
}

void Render(InterfaceLanguage language, const QString& suffix, SimProcess& sim,
            SimProcess& silent) {
    SetInterfaceLanguage(language);
    CRallycfgDlg dlg;
    dlg.Create();
    Save(&dlg, "main-" + suffix);
    // The menus, each open under its title.
    for (QAction* title : dlg.menuBar()->actions()) {
        QMenu* menu = title->menu();
        menu->popup(dlg.menuBar()->mapToGlobal(dlg.menuBar()->actionGeometry(title).bottomLeft()));
        RunEventLoopUntil([&] { return menu->isVisible(); }, 1000);
        Save(menu, "main-" + menu->objectName() + "-" + suffix);
        menu->hide();
    }
    if (ReadDevice(dlg, sim.comNumber())) {
        Save(&dlg, "main-read-" + suffix);
        // Two fields edited and not written: marked, and the title says so.
        dlg.Form().m_localPort = 4001;
        dlg.Form().m_telnet = 1;
        dlg.UpdateData(false);
        RunEventLoopUntil([&] { return dlg.MarkedControls().size() == 2; }, 2000);
        Save(&dlg, "main-edited-" + suffix);
        // View > Device Log beside it, holding the Read.
        dlg.OnDeviceLog();
        Save(dlg.deviceLogWindow(), "device-log-" + suffix);
        RenderDetails(dlg, suffix, silent);
        dlg.deviceLogWindow()->hide();
    } else {
        std::fprintf(stderr, "could not read the simulator on COM%d\n", sim.comNumber());
        render::CountFailure();
    }
    dlg.DestroyWindow();
}
}  // namespace

int main(int argc, char** argv) {
    return render::RunRenderer(argc, argv, [] {
        // As ./run shows it: the simulator in its default (monitor) dialect, listed first as
        // the simulator. The README's pictures are the two main-read files.
        SimProcess sim;
        if (!sim.started()) {
            std::fprintf(stderr, "simulator: %s\n", sim.error().c_str());
            render::CountFailure();
            return;
        }
        qputenv("RALLYCONF_SIMULATOR_COM", QByteArray::number(sim.comNumber()));
        SimProcess silent({"--silent"});
        if (!silent.started()) {
            std::fprintf(stderr, "silent simulator: %s\n", silent.error().c_str());
            render::CountFailure();
            return;
        }
        Render(InterfaceLanguage::kEnglish, "en", sim, silent);
        Render(InterfaceLanguage::kKorean, "ko", sim, silent);
    });
}
