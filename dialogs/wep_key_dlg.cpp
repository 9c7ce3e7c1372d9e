/*
 * Edits four WEP keys and a key ID with one dialog class, driven by a Design of control ids and a
 * key size. OnWepKey picks the size, hands the form's set over with Load and takes Keys back after
 * IDOK. In between, m_keyText holds the texts, moved by UpdateData to and from the edits, and
 * m_keyFormat records the form each is in, so that a list change converts a key once. OnOK checks
 * all four lengths before it turns any key into hex.
 */
#include "dialogs/wep_key_dlg.h"

#include "framework/dialog_fonts.h"
#include "config/form_model.h"
#include "config/string_ids.h"
#include "dialogs/dialog_texts.h"
#include "ui_wep_key128.h"
#include "ui_wep_key64.h"

namespace {
constexpr std::size_t kKeys = 4;
}  // namespace

CWepKeyDlg::CWepKeyDlg(const Design& design, QWidget* parent)
    : CDialog(design.templateId, parent), design_(design) {
    // Each lambda captures its key number by value, since the loop variable is gone when a list
    // changes.
    for (int key = 0; key < static_cast<int>(kKeys); ++key) {
        OnSelChange(design_.formatLists[static_cast<std::size_t>(key)],
                    [this, key] { OnFormatChange(key); });
    }
    OnSelChange(design_.keyIdList, [this] { OnKeyIdChange(); });
}

CWepKeyDlg::~CWepKeyDlg() = default;

void CWepKeyDlg::Load(const WepKeySet& keys) {
    m_keyText = keys.m_keyText;
    m_keyId = keys.m_keyId;
}

WepKeySet CWepKeyDlg::Keys() const {
    WepKeySet keys;
    keys.m_keyText = m_keyText;
    keys.m_keyId = m_keyId;
    return keys;
}

void CWepKeyDlg::DoDataExchange(CDataExchange& dx) {
    for (std::size_t i = 0; i < kKeys; ++i) {
        DDX_Control(dx, design_.formatLists[i], m_formatCombo[i]);
    }
    DDX_Control(dx, design_.keyIdList, m_keyIdCombo);
    for (std::size_t i = 0; i < kKeys; ++i) {
        DDX_Text(dx, design_.keyEdits[i], m_keyText[i]);
    }
}

QString CWepKeyDlg::KeyName(int key) const {
    return LoadString(ids::kKey) + QString::number(key + 1);
}

bool CWepKeyDlg::OnInitDialog() {
    // The base call goes first: until DDX_Control has bound the lists, filling them does nothing.
    CDialog::OnInitDialog();
    for (std::size_t i = 0; i < kKeys; ++i) {
        CComboBox& list = m_formatCombo[i];
        list.ResetContent();
        // Added in the order of the kKeyFormat values, because GetCurSel is used as the format
        // itself.
        list.AddString(LoadString(ids::kHex));
        list.AddString(LoadString(ids::kAscii));
        list.SetCurSel(kKeyFormatHex);
        m_keyFormat[i] = kKeyFormatHex;
    }
    SetWindowText(LoadString(design_.captionString));
    m_keyIdCombo.ResetContent();
    for (int key = 0; key < static_cast<int>(kKeys); ++key) {
        const auto i = static_cast<std::size_t>(key);
        SetDlgItemText(kKeyLabelIds[i], KeyName(key));
        m_keyIdCombo.AddString(KeyName(key));
    }
    // The ID counts from 0, so 2 selects the third entry; a value outside 0 to 3 leaves no
    // selection.
    m_keyIdCombo.SetCurSel(m_keyId);
    dialog_texts::SetTexts(*this, {{kKeyIdLabelId, ids::kKeyId}});
    for (int key = 0; key < static_cast<int>(kKeys); ++key) {
        const auto i = static_cast<std::size_t>(key);
        dialog_texts::NameAfterLabel(*this, design_.keyEdits[i], kKeyLabelIds[i]);
        // No label of its own: which key it is for.
        dialog_texts::NameUnlabelledList(
            *this, design_.formatLists[i],
            KeyName(key) + ' ' + LoadString(ids::kHex) + '/' + LoadString(ids::kAscii));
    }
    dialog_texts::NameAfterLabel(*this, design_.keyIdList, kKeyIdLabelId);
    ApplyDialogFont(*this);
    // Room for a whole key in hex form.
    const int digits = static_cast<int>(2 * WepKeyBytes(design_.size));
    for (int id : design_.keyEdits) {
        dialog_texts::FitEditTo(*this, id, digits);
    }
    return true;
}

bool CWepKeyDlg::IsKeyLengthValid(int key, int format) const {
    return ::IsKeyLengthValid(m_keyText[static_cast<std::size_t>(key)].str(), format, design_.size);
}

// All four edits are read and written back, yet only this key's text changes between the two.
void CWepKeyDlg::ConvertKey(int key, int format) {
    UpdateData(true);
    CodePageText& text = m_keyText[static_cast<std::size_t>(key)];
    text = CodePageText(::ConvertKey(text.str(), format, design_.size));
    UpdateData(false);
}

void CWepKeyDlg::OnFormatChange(int key) {
    const auto i = static_cast<std::size_t>(key);
    if (!UpdateData(true)) {
        // A key the code page cannot hold stays as typed, in the form its list showed.
        m_formatCombo[i].SetCurSel(m_keyFormat[i]);
        return;
    }
    const int format = m_formatCombo[i].GetCurSel();
    // Choosing the shown form again converts nothing; a second conversion to ASCII would take
    // characters for hex digits.
    if (format == m_keyFormat[i]) {
        return;
    }
    m_keyFormat[i] = format;
    ConvertKey(key, format);
}

void CWepKeyDlg::OnKeyIdChange() {
    m_keyId = m_keyIdCombo.GetCurSel();
}

void CWepKeyDlg::OnOK() {
    if (!UpdateData(true)) {
        return;
    }
    // The first wrong length ends the attempt with the dialog open and every text still as typed,
    // since no conversion has begun.
    for (int key = 0; key < static_cast<int>(kKeys); ++key) {
        if (!IsKeyLengthValid(key, m_formatCombo[static_cast<std::size_t>(key)].GetCurSel())) {
            AfxMessageBox(QString::fromStdString(WepKeyLengthMessage(key)),
                          win::MB_OK | win::MB_ICONERROR);
            return;
        }
    }
    // Only hex leaves the dialog: an ASCII key starting with A now starts with 41.
    for (std::size_t i = 0; i < kKeys; ++i) {
        if (m_formatCombo[i].GetCurSel() == kKeyFormatAscii) {
            m_keyText[i] = CodePageText(AsciiToHex(m_keyText[i].str()));
        }
    }
    // The edits get the hex texts too, so that reading them again while closing would not bring
    // the ASCII form back.
    UpdateData(false);
    CDialog::OnOK();
}

CWepKey64::CWepKey64(QWidget* parent) : CWepKeyDlg(kDesign, parent) {
    SetTemplateBuilder(UicTemplate<Ui::WepKey64Dialog>());
}

CWepKey64::~CWepKey64() = default;

CWepKey128::CWepKey128(QWidget* parent) : CWepKeyDlg(kDesign, parent) {
    SetTemplateBuilder(UicTemplate<Ui::WepKey128Dialog>());
}

CWepKey128::~CWepKey128() = default;

namespace command {

void OnWepKey(CDialog& owner, const QString& title, int wepListSelection, MainForm& form) {
    std::unique_ptr<CWepKeyDlg> dlg;
    // Will point into the form, so the assignment after IDOK writes the same set the dialog was
    // loaded from.
    WepKeySet* keys = nullptr;
    if (wepListSelection == 1) {
        dlg = std::make_unique<CWepKey64>(&owner);
        keys = &form.m_wep64Dlg;
    } else if (wepListSelection == 2) {
        dlg = std::make_unique<CWepKey128>(&owner);
        keys = &form.m_wep128Dlg;
    } else {
        owner.MessageBoxA(LoadQString(ids::kSelectWepLength), title,
                          win::MB_OK | win::MB_ICONERROR);
        return;
    }
    dlg->Load(*keys);
    if (dlg->DoModal() == win::IDOK) {
        *keys = dlg->Keys();
    }
}

}  // namespace command
