#pragma once
// The main window against the device simulator on a real pseudo-terminal, as a user drives it:
// the simulator's port picked in the COM list, Open, Read, Write, Initialize ENV and Close
// clicked, and the waits for each to end.

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/rallycfg_dlg.h"
#include "config/control_ids.h"
#include "config/env_image.h"
#include "dialogs/window_test_support.h"
#include "sim/default_image.h"
#include "support/sim_process.h"

// The simulator's built-in image with changes.
inline EnvImage DeviceImage(uint8_t productCode, bool extendedRange, int mode = 0) {
    EnvImage image = sim::DefaultImage();
    image.Set(env::kProductCode, productCode);
    image.Set(env::kExtendedRangeFlag, extendedRange ? 1 : 0);
    image.SetU8(env::kCommMode, static_cast<uint8_t>(mode));
    return image;
}

class SimWindow {
public:
    // Starts the simulator (with `image` when given) and opens the window on it, in the
    // interface language `language`.
    SimWindow(InterfaceLanguage language, std::vector<std::string> simArgs,
              const std::optional<EnvImage>& image = std::nullopt)
        : scope_(language), sim_(WithImage(std::move(simArgs), image)) {
        dlg.Create();
        // A Write here is the write alone; the tests of the read-back turn it on.
        dlg.SetVerifyAfterWrite(false);
        dlg.activateWindow();
        active_ = QTest::qWaitForWindowActive(&dlg);
    }
    ~SimWindow() { dlg.DestroyWindow(); }
    SimWindow(const SimWindow&) = delete;
    SimWindow& operator=(const SimWindow&) = delete;

    // The simulator runs and the window has the focus (focus moves need an active window).
    bool started() const { return sim_.started() && active_; }
    SimProcess& sim() { return sim_; }

    QWidget* Item(int id) const { return dlg.GetDlgItem(id); }
    QLineEdit* Edit(int id) const { return dlg.GetDlgItemAs<QLineEdit>(id); }
    QComboBox* List(int id) const { return dlg.GetDlgItemAs<QComboBox>(id); }
    QString Text(int id) const { return dlg.GetDlgItemText(id); }
    bool Enabled(int id) const { return dlg.IsControlEnabled(id); }
    int Checked(int id) const { return dlg.IsDlgButtonChecked(id); }

    void Click(int id) { QTest::mouseClick(Item(id), Qt::LeftButton); }
    void ClickCheck(int id);
    // Chooses item `index` of a list with the keyboard, as a user would.
    void Choose(int id, int index);
    // Replaces an edit's text by typing, then leaves it with Tab.
    void Type(int id, const QString& text);

    // Picks the simulator's port and presses Open; true once the port is in service.
    bool Open();
    // Presses a device command and waits for the operation to end; true when it completed.
    bool Run(int command, int timeoutMs = 15000);
    bool Read() { return Run(ctl::kRead); }
    bool Close();

private:
    static std::vector<std::string> WithImage(std::vector<std::string> args,
                                              const std::optional<EnvImage>& image);

    LanguageScope scope_;
    bool active_ = false;
    SimProcess sim_;

public:
    CRallycfgDlg dlg;  // last: it goes first
};
