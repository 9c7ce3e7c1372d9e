#pragma once
// The familiar four-field IPv4 address control: four octet fields of digits, 0 to 255 (a
// larger number becomes 255), '.' or a third digit moves to the next field, Backspace at the
// start of a field moves back to the previous one; the control is one stop in the tab order.
// In a .ui template, promote a QWidget to IpAddressEdit with header framework/ip_address_edit.h.

#include <QFrame>
#include <array>
#include <cstdint>

class QLineEdit;

class IpAddressEdit : public QFrame {
    Q_OBJECT
public:
    explicit IpAddressEdit(QWidget* parent = nullptr);

    // First octet in the highest byte; blank fields count as 0.
    uint32_t address() const;
    void setAddress(uint32_t address);
    // Number of fields that hold a number.
    int filledFields() const;
    bool isBlank() const;
    void clear();

    // Field `i` (0..3): its text, or -1 when blank.
    int field(int i) const;
    void setField(int i, int value);  // -1 blanks it
    QLineEdit* fieldEdit(int i) const { return fields_[static_cast<size_t>(i)]; }
    // Moves the focus into field `i` with its text selected.
    void setFieldFocus(int i);
    // Names the fields after the address they hold: "<address>, Octet 1 of 4" and so on
    // (until then each is named just "Octet 1 of 4" ...), in the interface language.
    void nameFieldsAfter(const QString& address);

signals:
    // Any field's text changed, by the user or by a setter.
    void addressChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static QString octetName(int i);  // "Octet 1 of 4" for field 0
    int indexOf(const QObject* edit) const;
    void onEdited(int i);
    void normalise(int i);
    void moveCursorTo(int i, bool atEnd);
    void leaveControl(bool forward);
    void updateFieldWidths();

    std::array<QLineEdit*, 4> fields_{};
};
