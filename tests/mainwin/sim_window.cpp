/*
 * Drives the main window as a user would, by clicks and key presses on its controls, against a
 * device simulator. Open picks the simulator's port and has to succeed before Run can carry out a
 * device command; Close ends the session. Each of these three waits in the event loop and returns
 * false on a timeout.
 */
#include "sim_window.h"

#include <QCheckBox>
#include <QListView>

#include "modal_driver.h"
#include "support/com_item.h"
#include "support/widget_driving.h"

namespace {
// Created on first use and deleted with its images at program exit, so the paths handed out stay
// valid for the whole run.
QTemporaryDir& ImageFolder() {
    static QTemporaryDir dir;
    return dir;
}
int g_images = 0;
}  // namespace

std::vector<std::string> SimWindow::WithImage(std::vector<std::string> args,
                                              const std::optional<EnvImage>& image) {
    if (image) {
        const std::string path =
            ImageFolder().filePath(QStringLiteral("image%1.bin").arg(++g_images)).toStdString();
        std::string error;
        if (!sim::SaveImageFile(path, *image, error))
            qWarning("%s", error.c_str());
        args.push_back("--image");
        args.push_back(path);
    }
    return args;
}

void SimWindow::ClickCheck(int id) {
    ClickCheckBox(dlg.GetDlgItemAs<QCheckBox>(id));
}

void SimWindow::Choose(int id, int index) {
    QComboBox* list = List(id);
    list->setFocus(Qt::TabFocusReason);
    // Home selects the first item, so the count of Down presses equals the index: 2 is Home, Down,
    // Down.
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(list, Qt::Key_Down);
}

void SimWindow::Type(int id, const QString& text) {
    QLineEdit* edit = Edit(id);
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    TypeChars(edit, text);
    // Tab takes the focus away, which ends the edit as it does for a user.
    QTest::keyClick(edit, Qt::Key_Tab);
}

bool SimWindow::Open() {
    if (!sim_.started())
        return false;
    QComboBox* ports = List(ctl::kComPort);
    const int index = ComItemFor(ports, sim_.comNumber());
    if (index < 0)
        return false;
    Choose(ctl::kComPort, index);
    Click(ctl::kOpen);
    return QTest::qWaitFor([this] { return dlg.Session().PortInService(); }, 5000) &&
           QTest::qWaitFor([this] { return Enabled(ctl::kRead); }, 1000);
}

bool SimWindow::Run(int command, int timeoutMs) {
    // The spy has to exist before the click, because the operation may end while the click is
    // still being handled. wait() sees only later signals, hence the isEmpty() check first.
    QSignalSpy ended(&dlg, &CRallycfgDlg::operationEnded);
    Click(command);
    if (ended.isEmpty() && !ended.wait(timeoutMs))
        return false;
    const bool complete = ended.front().front().toBool();
    // The progress window gave the focus back as it closed; a person types once the main
    // window is active again, and so does the test.
    (void)QTest::qWaitFor([this] { return dlg.isActiveWindow(); }, 2000);
    return complete;
}

bool SimWindow::Close() {
    Click(ctl::kClose);
    return QTest::qWaitFor([this] { return !dlg.Session().Port().isOpen; }, 5000);
}
