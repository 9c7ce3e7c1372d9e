/*
 * Wraps Qt widgets behind small control classes that can be called with nothing attached: reads
 * then give a neutral value and changes do nothing. Attach sets widget_, and the typed classes
 * keep only a widget of their own kind. Functions that change a widget hold a NotificationHold for
 * the length of the change. Window texts go through ControlText and SetControlText, which pick the
 * property by widget class. CodePageLengthValidator limits typed text by its bytes in a code page,
 * and SetControlText lifts it while the program sets a text.
 */
#include "framework/controls.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <algorithm>

#include "framework/ip_address_edit.h"
#include "framework/notification_hold.h"

// ---- CWnd

bool CWnd::Attach(QWidget* widget) {
    widget_ = widget;
    return widget != nullptr;
}

// Attach itself is the type test; the widget attached before is put back, so asking changes
// nothing.
bool CWnd::Accepts(QWidget* widget) {
    const QPointer<QWidget> attached = widget_;
    const bool fits = Attach(widget);
    widget_ = attached;
    return fits;
}

void CWnd::EnableWindow(bool enable) {
    NotificationHold hold(widget_.data());
    if (widget_)
        widget_->setEnabled(enable);
}

bool CWnd::IsWindowEnabled() const {
    return widget_ && widget_->isEnabled();
}

void CWnd::ShowWindow(bool show) {
    NotificationHold hold(widget_.data());
    if (widget_)
        widget_->setVisible(show);
}

void CWnd::SetFocus() {
    NotificationHold hold(widget_.data());
    if (widget_)
        widget_->setFocus(Qt::OtherFocusReason);
}

void CWnd::SetWindowText(const QString& text) {
    NotificationHold hold(widget_.data());
    if (widget_)
        SetControlText(widget_, text);
}

QString CWnd::GetWindowText() const {
    return widget_ ? ControlText(widget_) : QString();
}

// ---- CComboBox

bool CComboBox::Attach(QWidget* widget) {
    widget_ = qobject_cast<QComboBox*>(widget);
    return widget_ != nullptr;
}

void CComboBox::ResetContent() {
    NotificationHold hold(widget_.data());
    if (QComboBox* c = combo())
        c->clear();
}

int CComboBox::AddString(const QString& text) {
    QComboBox* c = combo();
    if (c == nullptr)
        return -1;
    NotificationHold hold(c);
    // Read before addItem, which may change it. Only a list without a selection is reset; an
    // existing choice stays.
    const int before = c->currentIndex();
    c->addItem(text);
    // Qt selects the first item added to an empty list; the forms expect "no selection" to stay.
    if (before == -1)
        c->setCurrentIndex(-1);
    return c->count() - 1;
}

int CComboBox::DeleteString(int index) {
    QComboBox* c = combo();
    if (c == nullptr || index < 0 || index >= c->count())
        return -1;
    NotificationHold hold(c);
    // Must be read before removeItem moves the index. If item 2 is selected and item 1 goes, Qt
    // keeps the same item selected, now at 1.
    const bool wasSelected = index == c->currentIndex();
    c->removeItem(index);
    // Qt moves the selection to a neighbour; a deleted selection leaves none.
    if (wasSelected)
        c->setCurrentIndex(-1);
    return c->count();
}

int CComboBox::SetCurSel(int index) {
    QComboBox* c = combo();
    if (c == nullptr)
        return -1;
    NotificationHold hold(c);
    // An index out of range clears the selection; it does not leave the old one.
    if (index < 0 || index >= c->count()) {
        c->setCurrentIndex(-1);
        return -1;
    }
    c->setCurrentIndex(index);
    return index;
}

int CComboBox::GetCurSel() const {
    const QComboBox* c = combo();
    return c != nullptr ? c->currentIndex() : -1;
}

int CComboBox::GetCount() const {
    const QComboBox* c = combo();
    return c != nullptr ? c->count() : 0;
}

QString CComboBox::GetLBText(int index) const {
    const QComboBox* c = combo();
    return c != nullptr ? c->itemText(index) : QString();
}

// ---- CIPAddressCtrl

bool CIPAddressCtrl::Attach(QWidget* widget) {
    widget_ = qobject_cast<IpAddressEdit*>(widget);
    return widget_ != nullptr;
}

IpAddressEdit* CIPAddressCtrl::edit() const {
    return qobject_cast<IpAddressEdit*>(widget_.data());
}

uint32_t CIPAddressCtrl::GetAddress() const {
    const IpAddressEdit* e = edit();
    return e != nullptr ? e->address() : 0;
}

// Sets address in either case, to 0 when no edit is attached, so the caller is not left with an
// old value.
int CIPAddressCtrl::GetAddress(uint32_t& address) const {
    const IpAddressEdit* e = edit();
    address = e != nullptr ? e->address() : 0;
    return e != nullptr ? e->filledFields() : 0;
}

void CIPAddressCtrl::SetAddress(uint32_t address) {
    NotificationHold hold(widget_.data());
    if (IpAddressEdit* e = edit())
        e->setAddress(address);
}

bool CIPAddressCtrl::IsBlank() const {
    const IpAddressEdit* e = edit();
    return e == nullptr || e->isBlank();
}

void CIPAddressCtrl::ClearAddress() {
    NotificationHold hold(widget_.data());
    if (IpAddressEdit* e = edit())
        e->clear();
}

// ---- CodePageLengthValidator

CodePageLengthValidator::CodePageLengthValidator(int maxBytes, codepage::CodePage cp,
                                                 QLineEdit* edit)
    : QValidator(edit), maxBytes_(maxBytes), cp_(cp) {
    if (edit != nullptr) {
        // validate is given only the new text, so the old one is kept here. textChanged also fires
        // for texts the program sets, which keeps the copy right while SetControlText has the
        // validator off.
        previous_ = edit->text();
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { previous_ = t; });
    }
}

// The result is Acceptable on both paths; the limit works by rewriting input and pos instead of
// refusing.
QValidator::State CodePageLengthValidator::validate(QString& input, int& pos) const {
    // Find what this change inserted: the part of `input` between the prefix and the suffix it
    // shares with the text before the change. Only inserted text is judged and cut, so a text
    // that was already over the limit (set by the program) can still be shortened.
    const QString& old = previous_;
    // From abcd to abXYcd the prefix is 2, the suffix 2 and the insertion XY.
    qsizetype prefix = 0;
    const qsizetype common = std::min(old.size(), input.size());
    while (prefix < common && old[prefix] == input[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // Bounded by common - prefix so that the two cannot overlap: from aa to aaa the prefix takes
    // 2, the suffix 0, and one a counts as inserted.
    while (suffix < common - prefix &&
           old[old.size() - 1 - suffix] == input[input.size() - 1 - suffix])
        ++suffix;
    // Keep surrogate pairs whole on both borders.
    if (prefix > 0 && input[prefix - 1].isHighSurrogate())
        --prefix;
    if (suffix > 0 && input[input.size() - suffix].isLowSurrogate())
        --suffix;

    const QString head = input.left(prefix);
    const QString tail = input.right(suffix);
    const QString inserted = input.mid(prefix, input.size() - prefix - suffix);
    if (inserted.isEmpty())
        return Acceptable;  // a deletion is always allowed

    // Keep the inserted characters the code page has, in order, while they fit; cut the rest
    // (a paste is cut at the limit, the familiar behaviour of a limited edit).
    qsizetype budget =
        maxBytes_ - codepage::ByteLength(head, cp_) - codepage::ByteLength(tail, cp_);
    codepage::CharMeter meter(cp_);
    QString fitted;
    // With a limit of 8 bytes and 5 of them held by head and tail, the budget is 3, so five
    // inserted one-byte characters are cut to three. When head and tail alone exceed the limit,
    // the budget is negative and nothing is inserted.
    for (qsizetype i = 0; i < inserted.size() && budget > 0;) {
        const qsizetype n = codepage::CodePointLength(inserted, i);
        const QStringView piece = QStringView(inserted).mid(i, n);
        const qsizetype cost = meter.Bytes(piece);
        // A character that costs too much ends the loop, so a cheaper one after it cannot slip in;
        // a negative cost only skips its character.
        if (cost > budget)
            break;
        if (cost >= 0) {
            fitted += piece;
            budget -= cost;
        }
        i += n;
    }
    // Equal lengths mean nothing was dropped, and input and pos stay untouched. Otherwise the
    // cursor goes right after the last kept character.
    if (fitted.size() != inserted.size()) {
        input = head + fitted + tail;
        pos = static_cast<int>(head.size() + fitted.size());
    }
    return Acceptable;
}

// ---- control texts

QString ControlText(const QWidget* widget) {
    if (auto* e = qobject_cast<const QLineEdit*>(widget))
        return e->text();
    if (auto* l = qobject_cast<const QLabel*>(widget))
        return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(widget))
        return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(widget))
        return g->title();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(widget))
        return p->toPlainText();
    if (auto* t = qobject_cast<const QTextEdit*>(widget))
        return t->toPlainText();
    if (auto* c = qobject_cast<const QComboBox*>(widget))
        return c->currentText();
    if (auto* ip = qobject_cast<const IpAddressEdit*>(widget)) {
        if (ip->isBlank())
            return QString();
        QStringList parts;
        // A negative field value is written as 0: fields 10, -1, 0 and 1 give 10.0.0.1.
        for (int i = 0; i < 4; ++i)
            parts << QString::number(std::max(ip->field(i), 0));
        return parts.join(QLatin1Char('.'));
    }
    return widget != nullptr ? widget->windowTitle() : QString();
}

void SetControlText(QWidget* widget, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(widget)) {
        // A length limit applies to what the user types, not to what the program puts in.
        const QValidator* validator = e->validator();
        // setValidator takes no ownership, so taking the validator off does not delete it and the
        // same object goes back on.
        e->setValidator(nullptr);
        e->setText(text);
        e->setValidator(validator);
    } else if (auto* l = qobject_cast<QLabel*>(widget)) {
        l->setText(text);
    } else if (auto* b = qobject_cast<QAbstractButton*>(widget)) {
        b->setText(text);
    } else if (auto* g = qobject_cast<QGroupBox*>(widget)) {
        g->setTitle(text);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(widget)) {
        p->setPlainText(text);
    } else if (auto* t = qobject_cast<QTextEdit*>(widget)) {
        t->setPlainText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(widget)) {
        // A list that is not editable can only select: a text not among its items gives -1 and
        // clears the selection.
        if (c->isEditable())
            c->setEditText(text);
        else
            c->setCurrentIndex(c->findText(text, Qt::MatchExactly));
    } else if (auto* ip = qobject_cast<IpAddressEdit*>(widget)) {
        const QStringList parts = text.split(QLatin1Char('.'));
        // Cleared first, because a part that is missing or not a number is skipped: 10.x.0.1 sets
        // fields 0, 2 and 3 only.
        ip->clear();
        for (int i = 0; i < 4 && i < parts.size(); ++i) {
            bool ok = false;
            const int v = parts[i].trimmed().toInt(&ok);
            if (ok)
                ip->setField(i, v);
        }
    } else if (widget != nullptr) {
        widget->setWindowTitle(text);
    }
}
