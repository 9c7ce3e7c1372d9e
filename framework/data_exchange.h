#pragma once
// Dialog data exchange: a dialog's DoDataExchange lists its bindings in order, and
// UpdateData runs them in one direction. Reading (save) stops at the first refused field: the
// standard prompt is shown, the focus goes to that field and the members after it keep their
// values. Writing moves every member into its control.
//
// Texts: a QString member is the text as shown. A std::string member holds BYTES in the
// interface's code page (949 Korean, 1252 otherwise), as the device stores them; they are
// converted at the control. Bytes written to a control and read back unedited come back exactly,
// even where the code page has no character for them.

#include <QString>
#include <string>

class CDialog;
class CWnd;
class QWidget;

class CDataExchange {
public:
    CDataExchange(CDialog& dialog, bool saveAndValidate);

    const bool m_bSaveAndValidate;  // true: controls -> members

    CDialog& dialog() const { return dialog_; }
    bool failed() const { return failed_; }

    // The control of an exchange, remembered for the DDV_ checks that follow; null (with a
    // warning) when the template has no such control.
    QWidget* PrepareCtrl(int id);
    QWidget* lastControl() const { return last_; }

    // Shows `prompt`, moves the focus to the last prepared control and stops the exchange.
    void Fail(const QString& prompt);

private:
    CDialog& dialog_;
    QWidget* last_ = nullptr;
    bool failed_ = false;
};

// Attaches a control object (CComboBox, CIPAddressCtrl, CWnd) to control `id`.
void DDX_Control(CDataExchange& dx, int id, CWnd& control);
// int 0/1 (2 = indeterminate, for a tristate box) with a check box.
void DDX_Check(CDataExchange& dx, int id, int& value);
// Text with a label, button, edit, group box or combo box.
void DDX_Text(CDataExchange& dx, int id, QString& value);
// Code-page bytes with a control. A text with characters the code page lacks is refused.
void DDX_Text(CDataExchange& dx, int id, std::string& bytes);
// An int as decimal text. Refused unless the text is an optional sign and digits within the
// range of int (surrounding blanks allowed); an empty text is refused too.
void DDX_Text(CDataExchange& dx, int id, int& value);
// Limits the preceding DDX_Text's edit to `maxBytes` bytes of the interface's code page:
// reading refuses a longer text; every exchange sets the edit's input limit, counted in bytes
// (what the program writes into the edit is not cut).
void DDV_MaxChars(CDataExchange& dx, const QString& value, int maxBytes);
void DDV_MaxChars(CDataExchange& dx, const std::string& bytes, int maxBytes);

// The parse DDX_Text(int) applies; exposed for the forms' own checks.
bool ParseDecimalInt(const QString& text, int& value);
