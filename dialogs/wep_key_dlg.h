#pragma once
// CWepKey64 and CWepKey128: the four WEP keys of one size and the key ID. One design in two
// sizes (CWepKeyDlg holds it). Each key is edited as hex digits or as ASCII characters; outside
// the open dialog the keys are always hex digits, two per key byte, as the form keeps them
// (MainForm::m_wep64Dlg, m_wep128Dlg) between openings. The lengths are checked at OK, the
// digits by the encoder when the form goes into the image.

#include <QString>
#include <array>
#include <memory>
#include <string>

#include "config/string_ids.h"
#include "config/wep.h"
#include "framework/dialog.h"

namespace Ui {
class WepKey64Dialog;
class WepKey128Dialog;
}  // namespace Ui
struct MainForm;
struct WepKeySet;

class CWepKeyDlg : public CDialog {
    Q_OBJECT
public:
    // What tells the two dialogs apart.
    struct Design {
        int templateId;
        int captionString;
        WepKeySize size;
        std::array<int, 4> keyEdits;
        std::array<int, 4> formatLists;
        int keyIdList;
    };
    static constexpr std::array<int, 4> kKeyLabelIds{1094, 1095, 1096, 1097};
    static constexpr int kKeyIdLabelId = 1098;

    ~CWepKeyDlg() override;

    const Design& design() const { return design_; }

    // The kept state in and out: the four hex key texts and the key ID.
    void Load(const WepKeySet& keys);
    WepKeySet Keys() const;

    // Whether key `key`'s text has the length of `format` (kKeyFormatHex / kKeyFormatAscii).
    bool IsKeyLengthValid(int key, int format) const;
    // Reads the form, turns key `key` into `format` and writes the form.
    void ConvertKey(int key, int format);

    std::array<CComboBox, 4> m_formatCombo;
    CComboBox m_keyIdCombo;
    std::array<CodePageText, 4> m_keyText;  // hex digits outside the dialog
    std::array<int, 4> m_keyFormat{};      // the form each text is in while the dialog is open
    int m_keyId = 0;

protected:
    CWepKeyDlg(const Design& design, QWidget* parent);

    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnFormatChange(int key);
    void OnKeyIdChange();
    QString KeyName(int key) const;  // "Key1" ... "Key4"

    const Design design_;
};

class CWepKey64 : public CWepKeyDlg {
    Q_OBJECT
public:
    static constexpr int IDD = 105;
    static constexpr Design kDesign{IDD, ids::kWep64, WepKeySize::kBits64, {1052, 1053, 1054, 1055},
                                    {1056, 1057, 1058, 1059}, 1100};
    explicit CWepKey64(QWidget* parent = nullptr);
    ~CWepKey64() override;
};

class CWepKey128 : public CWepKeyDlg {
    Q_OBJECT
public:
    static constexpr int IDD = 109;
    static constexpr Design kDesign{IDD, ids::kWep128, WepKeySize::kBits128, {1069, 1070, 1071, 1072},
                                    {1073, 1074, 1075, 1076}, 1101};
    explicit CWepKey128(QWidget* parent = nullptr);
    ~CWepKey128() override;
};

namespace command {

// The WEP Key button (1026). `wepListSelection` is the WEP list's (1005) current selection:
// 1 opens the 64-bit dialog on form.m_wep64Dlg, 2 the 128-bit one on form.m_wep128Dlg, anything
// else shows string 1106 with `title` as caption. OK keeps the dialog's keys (all hex) and key
// ID in the form; Cancel leaves them as they were. `owner` (the main window) owns the box and
// the dialog; the main form is neither read nor written.
void OnWepKey(CDialog& owner, const QString& title, int wepListSelection, MainForm& form);

}  // namespace command
