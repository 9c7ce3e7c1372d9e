/*
 * Presents an IPv4 address as four small line edits in one frame, converting between their texts
 * and a 32-bit number with the first field in the highest byte. The texts are the only state:
 * reading parses them afresh, and writing sets them. User typing passes through onEdited, which
 * caps a value and moves the focus on. The event filter installed on the fields handles Tab, dot,
 * Backspace and arrows before the line edits see them, and tidies a field's number when it loses
 * the focus.
 */
#include "framework/ip_address_edit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "config/string_ids.h"
#include "framework/strings.h"

namespace {
// The shifts in address() and setAddress() assume four octets of eight bits, so this number cannot
// change alone.
constexpr int kFields = 4;
}

IpAddressEdit::IpAddressEdit(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(0);
    // One expression for every address control: each copy shares its compiled pattern.
    static const QRegularExpression kDigits(QStringLiteral("[0-9]{0,3}"));
    // The pattern limits a field to digits but lets 256 to 999 through; onEdited() caps those. An
    // empty field is acceptable too.
    auto* digits = new QRegularExpressionValidator(kDigits, this);
    for (int i = 0; i < kFields; ++i) {
        if (i > 0) {
            auto* dot = new QLabel(QStringLiteral("."), this);
            dot->setAlignment(Qt::AlignCenter);
            dot->setBackgroundRole(QPalette::Base);
            layout->addWidget(dot);
        }
        auto* field = new QLineEdit(this);
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        field->setMaxLength(3);
        field->setValidator(digits);
        field->setAccessibleName(octetName(i));
        // One tab stop for the whole control: only the first field takes Tab focus, and Tab
        // from any field leaves the control.
        field->setFocusPolicy(i == 0 ? Qt::StrongFocus : Qt::ClickFocus);
        field->installEventFilter(this);
        // textEdited comes from user edits only, so setField() and normalise() never trigger the
        // move to the next field.
        connect(field, &QLineEdit::textEdited, this, [this, i] { onEdited(i); });
        connect(field, &QLineEdit::textChanged, this, &IpAddressEdit::addressChanged);
        layout->addWidget(field);
        fields_[static_cast<size_t>(i)] = field;
    }
    setFocusPolicy(Qt::StrongFocus);
    // Focus given to the frame itself lands in the first field.
    setFocusProxy(fields_[0]);
    updateFieldWidths();
}

QString IpAddressEdit::octetName(int i) {
    return LoadQString(ids::kIpOctet).arg(i + 1);
}

// Replaces the accessible names given in the constructor. The two-argument arg() fills both places
// in one pass, so a "%2" inside `address` stays as it is.
void IpAddressEdit::nameFieldsAfter(const QString& address) {
    for (int i = 0; i < kFields; ++i)
        fields_[static_cast<size_t>(i)]->setAccessibleName(
            QStringLiteral("%1, %2").arg(address, octetName(i)));
}

uint32_t IpAddressEdit::address() const {
    uint32_t value = 0;
    for (int i = 0; i < kFields; ++i)
        value = (value << 8) | static_cast<uint32_t>(std::max(field(i), 0));
    return value;
}

// Address 0 fills the fields with "0" rather than emptying them; clear() does that.
void IpAddressEdit::setAddress(uint32_t address) {
    for (int i = 0; i < kFields; ++i)
        setField(i, static_cast<int>((address >> (8 * (3 - i))) & 0xFF));
}

int IpAddressEdit::filledFields() const {
    int n = 0;
    for (int i = 0; i < kFields; ++i)
        if (field(i) >= 0)
            ++n;
    return n;
}

bool IpAddressEdit::isBlank() const {
    return filledFields() == 0;
}

void IpAddressEdit::clear() {
    for (QLineEdit* f : fields_)
        f->clear();
}

// Returns -1 for an empty field, otherwise the number capped at 255.
int IpAddressEdit::field(int i) const {
    const QString text = fields_[static_cast<size_t>(i)]->text();
    if (text.isEmpty())
        return -1;
    return std::min(text.toInt(), 255);
}

// A negative value empties the field, matching what field() returns for an empty one.
void IpAddressEdit::setField(int i, int value) {
    QLineEdit* f = fields_[static_cast<size_t>(i)];
    if (value < 0)
        f->clear();
    else
        f->setText(QString::number(std::min(value, 255)));
}

// Selecting the old value lets the next digit typed replace it.
void IpAddressEdit::setFieldFocus(int i) {
    QLineEdit* f = fields_[static_cast<size_t>(i)];
    f->setFocus(Qt::OtherFocusReason);
    f->selectAll();
}

int IpAddressEdit::indexOf(const QObject* edit) const {
    for (int i = 0; i < kFields; ++i)
        if (fields_[static_cast<size_t>(i)] == edit)
            return i;
    return -1;
}

// Typing 999 becomes 255; setText leaves the caret at the end, so the focus still moves on.
// setText does not emit textEdited, so this does not re-enter itself.
void IpAddressEdit::onEdited(int i) {
    QLineEdit* f = fields_[static_cast<size_t>(i)];
    if (f->text().toInt() > 255)
        f->setText(QStringLiteral("255"));
    // A full field moves on, as typing an address without dots expects.
    if (f->text().size() == 3 && f->cursorPosition() == 3 && i + 1 < kFields)
        setFieldFocus(i + 1);
}

void IpAddressEdit::normalise(int i) {
    const int v = field(i);
    if (v >= 0) {
        const QString text = QString::number(v);  // "007" reads as 7
        if (fields_[static_cast<size_t>(i)]->text() != text)
            fields_[static_cast<size_t>(i)]->setText(text);
    }
}

// Unlike setFieldFocus(), leaves nothing selected, so the user goes on editing the existing
// digits.
void IpAddressEdit::moveCursorTo(int i, bool atEnd) {
    QLineEdit* f = fields_[static_cast<size_t>(i)];
    f->setFocus(Qt::OtherFocusReason);
    f->deselect();
    f->setCursorPosition(atEnd ? static_cast<int>(f->text().size()) : 0);
}

// Walks the focus chain, which is a ring: coming back to this control means no other widget can
// take the focus, and it stays put. The guard bounds the walk.
void IpAddressEdit::leaveControl(bool forward) {
    QWidget* w = this;
    for (int guard = 0; guard < 10000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w == nullptr || w == this)
            return;
        // The control's own fields are in the chain as well; stopping at one would keep Tab inside
        // the control.
        if (isAncestorOf(w))
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && w->isVisible()) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event) {
    const int i = indexOf(watched);
    if (i < 0)
        return QFrame::eventFilter(watched, event);
    QLineEdit* f = fields_[static_cast<size_t>(i)];

    if (event->type() == QEvent::FocusOut) {
        normalise(i);
    } else if (event->type() == QEvent::FontChange) {
        // A font set directly on a field does not reach the frame's changeEvent(), so it is caught
        // here.
        updateFieldWidths();
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keypad arrows count as plain; with Shift or Ctrl held, the arrows keep their usual
        // selecting and word-moving in the field.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        switch (key->key()) {
            case Qt::Key_Tab:
                // Ctrl+Tab and Alt+Tab are not used to leave the control.
                if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
                    break;
                leaveControl(!(key->modifiers() & Qt::ShiftModifier));
                return true;
            case Qt::Key_Backtab:
                leaveControl(false);
                return true;
            case Qt::Key_Period:
                // '.' closes a field the user has typed into (the caret after its number); in
                // an empty one, or one whose old value is still selected (as it is just after
                // a full field moved on), it does nothing.
                if (!f->text().isEmpty() && !f->hasSelectedText() &&
                    f->cursorPosition() == f->text().size() && i + 1 < kFields)
                    setFieldFocus(i + 1);
                // Consumed even when nothing moves, so the dot never reaches the line edit.
                return true;
            case Qt::Key_Backspace:
            case Qt::Key_Left:
                // At the start of a field both step back to the end of the previous one.
                if (plain && f->cursorPosition() == 0 && !f->hasSelectedText() && i > 0) {
                    moveCursorTo(i - 1, true);
                    return true;
                }
                // Elsewhere in the field, or with text selected, the line edit handles the key
                // itself.
                break;
            case Qt::Key_Right:
                if (plain && f->cursorPosition() == f->text().size() && !f->hasSelectedText() &&
                    i + 1 < kFields) {
                    moveCursorTo(i + 1, false);
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void IpAddressEdit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        updateFieldWidths();
    QFrame::changeEvent(event);
}

// Room for four zeros, one more than the longest octet, plus 4 pixels. `measured` points at the
// font held by a field, which outlives the loop.
void IpAddressEdit::updateFieldWidths() {
    // Fields of one font measure alike: the text is shaped once for them.
    const QFont* measured = nullptr;
    int digits = 0;
    for (QLineEdit* f : fields_) {
        if (measured == nullptr || f->font() != *measured) {
            measured = &f->font();
            digits = f->fontMetrics().horizontalAdvance(QStringLiteral("0000"));
        }
        f->setFixedWidth(digits + 4);
    }
}
