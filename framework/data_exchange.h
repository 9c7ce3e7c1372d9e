#pragma once
// Dialog data exchange: a dialog's DoDataExchange lists its bindings in order, and
// UpdateData runs them in one direction. Reading (save) ends at the first refused field: the
// standard prompt is shown, the focus goes to that field and the exchange unwinds, so nothing
// after it in DoDataExchange runs (DDX_ calls and hand-written lines alike) and the members
// after it keep their values. Writing moves every member into its control.
//
// Texts come in three kinds, each with its own DDX_Text:
//  - QString: the text as shown;
//  - CodePageText: bytes of a text the device stores, in the interface's code page (949 Korean,
//    1252 otherwise), converted at the control. Bytes written to a control and read back
//    unedited come back exactly, even where the code page has no character for them;
//  - Utf8Text: a text the program makes itself (string-table texts are UTF-8).
// A plain std::string says neither, and binding one does not compile.
//
// Every binding names the kind of control it expects. A binding whose ID the template lacks, or
// whose control is of another kind, moves nothing and is reported (CDialog::AuditBindings lists
// them all for a test).
//
// An exchange runs on an ExchangeWindow: the four things it needs of the window whose controls
// it moves. CDialog is one.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

#include "config/text_types.h"

class CWnd;
class QWidget;

class ExchangeWindow {
public:
    ExchangeWindow() = default;
    ExchangeWindow(const ExchangeWindow&) = delete;
    ExchangeWindow& operator=(const ExchangeWindow&) = delete;

    // The template's ID, to name it in the reports of bindings that do not fit.
    virtual int TemplateId() const = 0;
    // The control with `id`, null when the window or the control does not exist.
    virtual QWidget* GetDlgItem(int id) const = 0;
    // A message box owned by the window (the prompt of a refused field).
    virtual int MessageBoxA(const QString& text, const QString& caption, unsigned flags) = 0;
    // Moves the focus to `control` (of a line edit selecting its text).
    virtual void GotoDlgCtrl(QWidget* control) = 0;

protected:
    virtual ~ExchangeWindow() = default;
};

// What a binding expects of its control.
enum class ControlKind {
    Any,        // DDX_Control with a plain CWnd
    Checkable,  // DDX_Check: a check box or radio button
    Text,       // DDX_Text: an edit, label, button, group box or combo box
    ComboBox,   // DDX_CBIndex
    IpAddress,  // DDX_IPAddress
};

class CDataExchange {
public:
    // Thrown by Fail and caught by UpdateData; nothing else should catch it.
    struct Refusal {};

    CDataExchange(ExchangeWindow& window, bool saveAndValidate, bool audit = false,
                  bool quiet = false);

    const bool m_bSaveAndValidate;  // true: controls -> members

    ExchangeWindow& window() const { return window_; }
    // True while CDialog::AuditBindings checks the bindings: the DDX_ functions move nothing.
    bool auditing() const { return audit_; }

    // The control of a binding, remembered for the DDV_ checks that follow. Null when the
    // template lacks it or it is not of `kind` (both reported), and while auditing.
    QWidget* PrepareCtrl(int id, ControlKind kind);
    QWidget* lastControl() const { return last_; }
    int lastId() const { return lastId_; }

    // Reports a binding that does not fit the template (a warning at run time; AuditBindings
    // collects them).
    void ReportProblem(int id, const QString& problem);
    const QStringList& problems() const { return problems_; }

    // Shows `prompt`, moves the focus to the last prepared control (selecting its text, or
    // `selectLength` characters from `selectFrom` of a line edit) and ends the exchange
    // (throws Refusal). A dialog's own checks in DoDataExchange may call it too. A quiet
    // exchange (CDialog::ReadQuietly) only ends.
    [[noreturn]] void Fail(const QString& prompt, int selectFrom = -1, int selectLength = 0);

private:
    ExchangeWindow& window_;
    const bool audit_;
    const bool quiet_;
    QWidget* last_ = nullptr;
    int lastId_ = -1;
    QStringList problems_;
};

// Attaches a control object (CComboBox, CIPAddressCtrl, CWnd ...) to control `id`.
void DDX_Control(CDataExchange& dx, int id, CWnd& control);
// int 0/1 (2 = indeterminate, for a tristate box) with a check box.
void DDX_Check(CDataExchange& dx, int id, int& value);
// The text as shown, with an edit, label, button, group box or combo box.
void DDX_Text(CDataExchange& dx, int id, QString& value);
// Code-page bytes. A text with characters the code page lacks is refused.
void DDX_Text(CDataExchange& dx, int id, CodePageText& bytes);
// A text the program made, UTF-8.
void DDX_Text(CDataExchange& dx, int id, Utf8Text& text);
// Which kind of text a std::string holds is not known: use CodePageText or Utf8Text.
void DDX_Text(CDataExchange& dx, int id, std::string& text) = delete;
// An int as decimal text. Refused unless the text is an optional sign and digits within the
// range of int (surrounding blanks allowed); an empty text is refused too.
void DDX_Text(CDataExchange& dx, int id, int& value);
// A combo box's selected position: -1 for none. Writing -1 or a position the list does not
// have leaves no selection.
void DDX_CBIndex(CDataExchange& dx, int id, int& index);
// The four-field IPv4 control and an address with the first octet in the highest byte (blank
// fields read as 0).
void DDX_IPAddress(CDataExchange& dx, int id, uint32_t& address);
// Limits the preceding DDX_Text's line edit to `maxBytes` bytes of the interface's code page:
// reading refuses a longer text; every exchange sets the edit's input limit, counted in bytes
// (what the program writes into the edit is not cut).
void DDV_MaxChars(CDataExchange& dx, const QString& value, int maxBytes);
void DDV_MaxChars(CDataExchange& dx, const CodePageText& bytes, int maxBytes);

// The parse DDX_Text(int) applies; exposed for the forms' own checks.
bool ParseDecimalInt(const QString& text, int& value);
