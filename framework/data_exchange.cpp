/*
 * Moves values between a dialog's members and its widgets, one binding at a time, in the direction
 * the CDataExchange was made for. Each DDX_ function gets its widget from PrepareCtrl, which
 * checks that it exists and is of the right kind and remembers it; a DDV_ check then works on that
 * remembered widget, so it must directly follow its DDX_Text. A binding that does not fit is
 * reported and skipped, while a bad value typed by the user goes to Fail, which throws and ends
 * the whole exchange. What must outlast one exchange, such as original bytes and input limits, is
 * kept on the widget itself.
 */
#include "framework/data_exchange.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QtGlobal>
#include <limits>

#include "framework/controls.h"
#include "framework/ip_address_edit.h"
#include "framework/message_box.h"
#include "framework/prompts.h"
#include "qt/qt_codepage.h"

namespace {
// Remembered on a control by DDX_Text(CodePageText): the bytes written and the text shown for
// them, so that an unedited field gives back exactly the bytes it was given.
constexpr char kBytesProperty[] = "_rallyconf_bytes";
constexpr char kShownProperty[] = "_rallyconf_shown";

bool Fits(const QWidget* w, ControlKind kind) {
    switch (kind) {
        case ControlKind::Any:
            return true;
        case ControlKind::Checkable: {
            // Being a button is not enough: a plain push button has no checked state to exchange,
            // so isCheckable decides.
            auto* button = qobject_cast<const QAbstractButton*>(w);
            return button != nullptr && button->isCheckable();
        }
        case ControlKind::Text:
            return qobject_cast<const QLineEdit*>(w) != nullptr ||
                   qobject_cast<const QLabel*>(w) != nullptr ||
                   qobject_cast<const QAbstractButton*>(w) != nullptr ||
                   qobject_cast<const QGroupBox*>(w) != nullptr ||
                   qobject_cast<const QPlainTextEdit*>(w) != nullptr ||
                   qobject_cast<const QTextEdit*>(w) != nullptr ||
                   qobject_cast<const QComboBox*>(w) != nullptr;
        case ControlKind::ComboBox:
            return qobject_cast<const QComboBox*>(w) != nullptr;
        case ControlKind::IpAddress:
            return qobject_cast<const IpAddressEdit*>(w) != nullptr;
    }
    return false;
}

const char* KindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::Any:
            return "a control";
        case ControlKind::Checkable:
            return "a check box";
        case ControlKind::Text:
            return "a control with a text";
        case ControlKind::ComboBox:
            return "a combo box";
        case ControlKind::IpAddress:
            return "an IpAddressEdit";
    }
    return "?";
}
}  // namespace

CDataExchange::CDataExchange(ExchangeWindow& window, bool saveAndValidate, bool audit, bool quiet)
    : m_bSaveAndValidate(saveAndValidate), window_(window), audit_(audit), quiet_(quiet) {}

QWidget* CDataExchange::PrepareCtrl(int id, ControlKind kind) {
    // Cleared before the lookup, so that after a failed binding a following DDV_ check finds null
    // and does nothing, instead of limiting the control of an earlier binding.
    last_ = nullptr;
    lastId_ = id;
    QWidget* widget = window_.GetDlgItem(id);
    if (widget == nullptr) {
        ReportProblem(id, QStringLiteral("the template has no such control"));
        return nullptr;
    }
    if (!Fits(widget, kind)) {
        ReportProblem(id, QStringLiteral("is a %1, the binding wants %2")
                              .arg(QString::fromLatin1(widget->metaObject()->className()),
                                   QString::fromLatin1(KindName(kind))));
        return nullptr;
    }
    // Set before the audit return: an audit hands the caller null so that nothing moves, yet
    // DDX_Control and the DDV_ checks can still inspect the widget through lastControl().
    last_ = widget;
    return audit_ ? nullptr : widget;
}

void CDataExchange::ReportProblem(int id, const QString& problem) {
    const QString line = QStringLiteral("template %1, control %2: %3")
                             .arg(window_.TemplateId())
                             .arg(id)
                             .arg(problem);
    // The list lives as long as this exchange, so a problem is warned of once per exchange and
    // again in the next one.
    if (problems_.contains(line))
        return;
    problems_ << line;
    if (!audit_)
        qWarning("data exchange: %s", qPrintable(line));
}

// Both ways out throw, so code after a call to Fail never runs and a caller's member assignment
// placed there is skipped.
void CDataExchange::Fail(const QString& prompt, int selectFrom, int selectLength) {
    if (quiet_)
        throw Refusal{};
    window_.MessageBoxA(prompt, AppName(), win::MB_OK | win::MB_ICONWARNING);
    if (last_ != nullptr) {
        // GotoDlgCtrl selects the whole text of a line edit, so the narrower selection has to come
        // after it. With no control remembered, the prompt is still shown but the focus stays.
        window_.GotoDlgCtrl(last_);
        auto* edit = qobject_cast<QLineEdit*>(last_);
        if (edit != nullptr && selectFrom >= 0)
            edit->setSelection(selectFrom, selectLength);
    }
    throw Refusal{};
}

void DDX_Control(CDataExchange& dx, int id, CWnd& control) {
    QWidget* widget = dx.PrepareCtrl(id, ControlKind::Any);
    QWidget* checked = dx.auditing() ? dx.lastControl() : widget;
    if (checked == nullptr)
        return;
    // Runs in both directions, so the handle is attached again on each exchange; an audit only
    // asks whether it would fit.
    const bool fits = dx.auditing() ? control.Accepts(checked) : control.Attach(checked);
    if (!fits)
        dx.ReportProblem(id, QStringLiteral("is a %1, not of the control object's kind")
                                 .arg(QString::fromLatin1(checked->metaObject()->className())));
}

void DDX_Check(CDataExchange& dx, int id, int& value) {
    auto* button = qobject_cast<QAbstractButton*>(dx.PrepareCtrl(id, ControlKind::Checkable));
    if (button == nullptr)
        return;
    auto* box = qobject_cast<QCheckBox*>(button);
    if (dx.m_bSaveAndValidate) {
        // Tested first because isChecked() is also true for a partially checked box, which would
        // then read as 1.
        if (box != nullptr && box->checkState() == Qt::PartiallyChecked)
            value = 2;
        else
            value = button->isChecked() ? 1 : 0;
    } else if (box != nullptr && box->isTristate() && value == 2) {
        box->setCheckState(Qt::PartiallyChecked);
    } else {
        // Any nonzero value ticks the button, so a 2 written to a box that is not tristate reads
        // back as 1.
        button->setChecked(value != 0);
    }
}

void DDX_Text(CDataExchange& dx, int id, QString& value) {
    QWidget* widget = dx.PrepareCtrl(id, ControlKind::Text);
    if (widget == nullptr)
        return;
    if (dx.m_bSaveAndValidate)
        value = ControlText(widget);
    else
        SetControlText(widget, value);
}

void DDX_Text(CDataExchange& dx, int id, Utf8Text& text) {
    QWidget* widget = dx.PrepareCtrl(id, ControlKind::Text);
    if (widget == nullptr)
        return;
    if (dx.m_bSaveAndValidate)
        text = Utf8Text(ControlText(widget).toStdString());
    else
        SetControlText(widget, QString::fromStdString(text.str()));
}

void DDX_Text(CDataExchange& dx, int id, CodePageText& bytes) {
    QWidget* widget = dx.PrepareCtrl(id, ControlKind::Text);
    if (widget == nullptr)
        return;
    const codepage::CodePage cp = codepage::Interface();
    if (!dx.m_bSaveAndValidate) {
        const QString shown = codepage::Decode(bytes.str(), cp);
        SetControlText(widget, shown);
        widget->setProperty(kBytesProperty,
                            QByteArray(bytes.str().data(), static_cast<qsizetype>(bytes.size())));
        // Keeps the decoded text beside its bytes; the read below compares against it, so both
        // properties must be set together on each write.
        widget->setProperty(kShownProperty, shown);
        return;
    }
    const QString text = ControlText(widget);
    const QVariant shown = widget->property(kShownProperty);
    // The comparison is by text, not by edit history: a field changed and then typed back to the
    // shown text also returns the original bytes. A control never written has no such property and
    // is encoded.
    if (shown.isValid() && shown.toString() == text) {
        bytes = CodePageText(widget->property(kBytesProperty).toByteArray().toStdString());
        return;
    }
    const qsizetype bad = codepage::FirstUnencodable(text, cp);
    // Selects the first character that cannot be encoded, by its full length in the text. Fail
    // throws, so the member keeps its old bytes.
    if (bad >= 0)
        dx.Fail(prompt::Unencodable(), static_cast<int>(bad),
                static_cast<int>(codepage::CodePointLength(text, bad)));
    bytes = CodePageText(codepage::Encode(text, cp));
}

// Leaves `value` untouched when it returns false. Blanks are trimmed at the ends only, so "- 5"
// and "1 2" are refused.
bool ParseDecimalInt(const QString& text, int& value) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    if (i == t.size())
        return false;  // empty, or a sign alone
    // Accumulate as a negative number, which reaches INT_MIN without overflow.
    constexpr long long kMin = std::numeric_limits<int>::min();
    long long acc = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9')
            return false;  // ASCII digits only: no full-width forms
        // For "12" this goes 0, -1, -12, and the sign is turned at the end.
        acc = acc * 10 - (c - u'0');
        // Checked after each digit, so a very long row of digits stops here before it could
        // overflow long long.
        if (acc < kMin)
            return false;
    }
    // INT_MIN has no positive counterpart: "-2147483648" passes, while "2147483648" gets through
    // the loop and is refused here.
    if (!negative && -acc > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(negative ? acc : -acc);
    return true;
}

void DDX_Text(CDataExchange& dx, int id, int& value) {
    QWidget* widget = dx.PrepareCtrl(id, ControlKind::Text);
    if (widget == nullptr)
        return;
    if (!dx.m_bSaveAndValidate) {
        SetControlText(widget, QString::number(value));
        return;
    }
    int parsed = 0;
    if (!ParseDecimalInt(ControlText(widget), parsed))
        dx.Fail(prompt::NotAnInteger());
    value = parsed;
}

void DDX_CBIndex(CDataExchange& dx, int id, int& index) {
    auto* combo = qobject_cast<QComboBox*>(dx.PrepareCtrl(id, ControlKind::ComboBox));
    if (combo == nullptr)
        return;
    // DoModal and Create write the members before OnInitDialog, so a list filled there may still
    // be empty at that write; the selection must then be set again, or the next read stores -1.
    if (dx.m_bSaveAndValidate)
        index = combo->currentIndex();
    else
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

void DDX_IPAddress(CDataExchange& dx, int id, uint32_t& address) {
    auto* edit = qobject_cast<IpAddressEdit*>(dx.PrepareCtrl(id, ControlKind::IpAddress));
    if (edit == nullptr)
        return;
    if (dx.m_bSaveAndValidate)
        address = edit->address();
    else
        edit->setAddress(address);
}

namespace {
void MaxBytes(CDataExchange& dx, qsizetype length, int maxBytes) {
    // The limit belongs to the control of the DDX_Text just before.
    QWidget* widget = dx.lastControl();
    if (widget == nullptr)
        return;  // that binding was already reported
    auto* edit = qobject_cast<QLineEdit*>(widget);
    // DDX_Text also accepts labels, combo boxes and others, which cannot carry this limit. The
    // test comes before the audit return so that an audit reports it too.
    if (edit == nullptr) {
        dx.ReportProblem(dx.lastId(),
                         QStringLiteral("is a %1, a byte limit wants a line edit")
                             .arg(QString::fromLatin1(widget->metaObject()->className())));
        return;
    }
    if (dx.auditing())
        return;
    // Only reading refuses. DDX_Text has already stored the long text in the member by now, so
    // after this refusal the member holds it.
    if (dx.m_bSaveAndValidate && length > maxBytes)
        dx.Fail(prompt::TooLong(maxBytes));
    // Both directions set the input limit, so it holds from the first exchange on.
    const codepage::CodePage cp = codepage::Interface();
    // An unchanged limit keeps its validator; a new one is made when the limit or the interface's
    // code page differs from last time.
    auto* current = qobject_cast<const CodePageLengthValidator*>(edit->validator());
    if (current != nullptr && current->maxBytes() == maxBytes && current->codePage() == cp)
        return;
    // setValidator does not delete the validator it replaces, so without this old ones would pile
    // up until the edit is destroyed. A validator of another class is replaced but not deleted.
    if (current != nullptr)
        delete current;
    edit->setValidator(new CodePageLengthValidator(maxBytes, cp, edit));
}
}  // namespace

// Counts the text as it would be encoded: two Korean syllables are 4 bytes in code page 949.
void DDV_MaxChars(CDataExchange& dx, const QString& value, int maxBytes) {
    MaxBytes(dx, codepage::ByteLength(value, codepage::Interface()), maxBytes);
}

void DDV_MaxChars(CDataExchange& dx, const CodePageText& bytes, int maxBytes) {
    MaxBytes(dx, static_cast<qsizetype>(bytes.size()), maxBytes);
}
