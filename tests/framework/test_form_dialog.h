#pragma once
// The framework's tests' own form (test_form.ui) and the helpers they share. The dialog keeps
// its uic object the way a program dialog may: forward-declared here, held by a unique_ptr,
// complete only in the .cpp.

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/dialog.h"

namespace Ui {
class TestForm;
}

namespace testform {
inline constexpr int kNumber = 1001, kName = 1002, kBytes = 1003, kFlag = 1004, kLabel = 1005,
                     kAfter = 1006, kCombo = 1007, kAddress = 1008, kApply = 1009;
}

class TestDialog : public CDialog {
public:
    TestDialog();
    ~TestDialog() override;

    int m_number = 0;
    QString m_name;        // at most 8 bytes
    CodePageText m_bytes;  // at most 6 bytes
    int m_flag = 0;
    Utf8Text m_label;
    int m_after = 0;
    int m_sel = -1;
    uint32_t m_ip = 0;
    CComboBox m_combo;
    CIPAddressCtrl m_address;
    int pastNumber = 0;  // a hand-written line right after the number's binding counts here

    std::function<bool()> init;
    std::function<void()> cancel;
    std::function<bool(int)> idle;
    std::function<void()> destroy;
    std::vector<int> ticks;
    std::vector<intptr_t> messages;
    std::vector<std::thread::id> messageThreads;

    template <class W>
    W* item(int id) const {
        return GetDlgItemAs<W>(id);
    }
    Ui::TestForm* form() const { return ui_.get(); }

protected:
    void SetupTemplate(QDialog* window) override;
    void ReleaseTemplate() override;
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override { return init ? init() : true; }
    void OnCancel() override;
    void OnDestroy() override;
    void OnTimer(int id) override { ticks.push_back(id); }
    void OnMessage(uint32_t message, intptr_t lParam) override;
    bool OnKickIdle(int count) override { return idle ? idle(count) : false; }

private:
    std::unique_ptr<Ui::TestForm> ui_;
};

// Runs `dlg` modally with `body` as the first thing its loop does. A failed check inside the
// body ends the run, so a broken test cannot leave a window waiting for a person.
int RunModal(CDialog& dlg, const std::function<void()>& body);

// Types `text` into the focused widget one character at a time ('\b' is Backspace); keyClicks
// cannot carry Hangul.
void Type(const QString& text);

inline QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}
