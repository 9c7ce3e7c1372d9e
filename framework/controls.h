#pragma once
// Control objects: light handles on the widgets of a running dialog, attached by DDX_Control.
// A handle does not own its widget; when the window is torn down the handle goes empty and
// every call on it does nothing (and answers as for a missing control). What a handle does to
// its control is the program's doing and notifies nobody (see NotificationHold).

#include <QComboBox>
#include <QPointer>
#include <QString>
#include <QValidator>
#include <QWidget>
#include <cstdint>

#include "qt/qt_codepage.h"

class IpAddressEdit;
class QLineEdit;

// Any control.
class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Attaches to `widget`; false (and stays empty) when the widget is not of the handle's kind.
    virtual bool Attach(QWidget* widget);
    // Whether Attach would take `widget`; the handle stays as it is.
    bool Accepts(QWidget* widget);
    void Detach() { widget_ = nullptr; }
    QWidget* GetSafeWidget() const { return widget_; }
    bool IsAttached() const { return widget_ != nullptr; }

    void EnableWindow(bool enable);
    bool IsWindowEnabled() const;
    void ShowWindow(bool show);
    void SetFocus();
    void SetWindowText(const QString& text);
    QString GetWindowText() const;

protected:
    QPointer<QWidget> widget_;
};

// A list box of combo type. Indices count from 0; -1 (CB_ERR) means none or failure.
class CComboBox : public CWnd {
public:
    bool Attach(QWidget* widget) override;
    QComboBox* combo() const { return qobject_cast<QComboBox*>(widget_.data()); }

    void ResetContent();
    int AddString(const QString& text);  // index of the new item; keeps "no selection"
    int DeleteString(int index);         // items left, or -1 for a bad index
    int SetCurSel(int index);            // -1 clears; a bad index clears and gives -1
    int GetCurSel() const;               // -1 when nothing is selected
    int GetCount() const;
    QString GetLBText(int index) const;
};

// The four-field IPv4 address control (the widget is IpAddressEdit, see ip_address_edit.h).
class CIPAddressCtrl : public CWnd {
public:
    bool Attach(QWidget* widget) override;
    IpAddressEdit* edit() const;

    // The address with the first octet in the highest byte; blank fields count as 0.
    uint32_t GetAddress() const;
    // Also gives the number of non-blank fields, like the familiar control.
    int GetAddress(uint32_t& address) const;
    void SetAddress(uint32_t address);
    bool IsBlank() const;
    void ClearAddress();
};

// Limits what the user types or pastes into `edit` to `maxBytes` bytes of a code page and to
// characters the code page has (QLineEdit::setMaxLength counts characters, which is wrong for
// two-byte Korean). Inserted text that does not fit is cut where it was inserted; a text that is
// already longer (put there by the program) is not touched and can still be shortened.
class CodePageLengthValidator : public QValidator {
    Q_OBJECT
public:
    CodePageLengthValidator(int maxBytes, codepage::CodePage cp, QLineEdit* edit);
    State validate(QString& input, int& pos) const override;
    int maxBytes() const { return maxBytes_; }
    codepage::CodePage codePage() const { return cp_; }

private:
    int maxBytes_;
    codepage::CodePage cp_;
    QString previous_;  // the edit's text before the change being validated
};

// Text of a control of any kind the forms use (label, button, line/plain/rich edit, group box,
// combo box, IPv4 control), and setting it.
QString ControlText(const QWidget* widget);
void SetControlText(QWidget* widget, const QString& text);
