#include "framework/data_exchange.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QCheckBox>
#include <QLineEdit>
#include <QtGlobal>
#include <limits>

#include "framework/controls.h"
#include "framework/dialog.h"
#include "framework/prompts.h"
#include "platform/qt_codepage.h"

namespace {
// Remembered on a control by DDX_Text(std::string): the bytes written and the text shown for
// them, so that an unedited field gives back exactly the bytes it was given.
constexpr char kBytesProperty[] = "_rallyconf_bytes";
constexpr char kShownProperty[] = "_rallyconf_shown";
}  // namespace

CDataExchange::CDataExchange(CDialog& dialog, bool saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), dialog_(dialog) {}

QWidget* CDataExchange::PrepareCtrl(int id) {
    QWidget* widget = dialog_.GetDlgItem(id);
    if (widget == nullptr)
        qWarning("data exchange: template %d has no control %d", dialog_.TemplateId(), id);
    last_ = widget;
    return widget;
}

void CDataExchange::Fail(const QString& prompt) {
    failed_ = true;
    dialog_.MessageBoxA(prompt, AppName(), win::MB_OK | win::MB_ICONWARNING);
    if (last_ != nullptr)
        dialog_.GotoDlgCtrl(last_);
}

void DDX_Control(CDataExchange& dx, int id, CWnd& control) {
    if (dx.failed())
        return;
    QWidget* widget = dx.PrepareCtrl(id);
    if (widget == nullptr)
        return;
    if (!control.Attach(widget))
        qWarning("data exchange: control %d is a %s, not of the control object's kind", id,
                 widget->metaObject()->className());
}

void DDX_Check(CDataExchange& dx, int id, int& value) {
    if (dx.failed())
        return;
    auto* button = qobject_cast<QAbstractButton*>(dx.PrepareCtrl(id));
    if (button == nullptr)
        return;
    auto* box = qobject_cast<QCheckBox*>(button);
    if (dx.m_bSaveAndValidate) {
        if (box != nullptr && box->checkState() == Qt::PartiallyChecked)
            value = 2;
        else
            value = button->isChecked() ? 1 : 0;
    } else if (box != nullptr && box->isTristate() && value == 2) {
        box->setCheckState(Qt::PartiallyChecked);
    } else {
        button->setChecked(value != 0);
    }
}

void DDX_Text(CDataExchange& dx, int id, QString& value) {
    if (dx.failed())
        return;
    QWidget* widget = dx.PrepareCtrl(id);
    if (widget == nullptr)
        return;
    if (dx.m_bSaveAndValidate)
        value = ControlText(widget);
    else
        SetControlText(widget, value);
}

void DDX_Text(CDataExchange& dx, int id, std::string& bytes) {
    if (dx.failed())
        return;
    QWidget* widget = dx.PrepareCtrl(id);
    if (widget == nullptr)
        return;
    const codepage::CodePage cp = codepage::Interface();
    if (!dx.m_bSaveAndValidate) {
        const QString shown = codepage::Decode(bytes, cp);
        SetControlText(widget, shown);
        widget->setProperty(kBytesProperty,
                            QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        widget->setProperty(kShownProperty, shown);
        return;
    }
    const QString text = ControlText(widget);
    const QVariant shown = widget->property(kShownProperty);
    if (shown.isValid() && shown.toString() == text) {
        bytes = widget->property(kBytesProperty).toByteArray().toStdString();
        return;
    }
    const qsizetype bad = codepage::FirstUnencodable(text, cp);
    if (bad >= 0) {
        dx.Fail(prompt::Unencodable());
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            edit->setSelection(static_cast<int>(bad),
                               static_cast<int>(codepage::CodePointLength(text, bad)));
        return;
    }
    bytes = codepage::Encode(text, cp);
}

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
        acc = acc * 10 - (c - u'0');
        if (acc < kMin)
            return false;
    }
    if (!negative && -acc > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(negative ? acc : -acc);
    return true;
}

void DDX_Text(CDataExchange& dx, int id, int& value) {
    if (dx.failed())
        return;
    QWidget* widget = dx.PrepareCtrl(id);
    if (widget == nullptr)
        return;
    if (!dx.m_bSaveAndValidate) {
        SetControlText(widget, QString::number(value));
        return;
    }
    int parsed = 0;
    if (ParseDecimalInt(ControlText(widget), parsed))
        value = parsed;
    else
        dx.Fail(prompt::NotAnInteger());
}

namespace {
void MaxBytes(CDataExchange& dx, qsizetype length, int maxBytes) {
    if (dx.failed())
        return;
    QWidget* widget = dx.lastControl();
    if (dx.m_bSaveAndValidate && length > maxBytes) {
        dx.Fail(prompt::TooLong(maxBytes));
        return;
    }
    // Both directions set the input limit, so it holds from the first exchange on.
    auto* edit = qobject_cast<QLineEdit*>(widget);
    if (edit == nullptr)
        return;
    const codepage::CodePage cp = codepage::Interface();
    auto* current = qobject_cast<const CodePageLengthValidator*>(edit->validator());
    if (current != nullptr && current->maxBytes() == maxBytes && current->codePage() == cp)
        return;
    if (current != nullptr)
        delete current;
    edit->setValidator(new CodePageLengthValidator(maxBytes, cp, edit));
}
}  // namespace

void DDV_MaxChars(CDataExchange& dx, const QString& value, int maxBytes) {
    MaxBytes(dx, codepage::ByteLength(value, codepage::Interface()), maxBytes);
}

void DDV_MaxChars(CDataExchange& dx, const std::string& bytes, int maxBytes) {
    MaxBytes(dx, static_cast<qsizetype>(bytes.size()), maxBytes);
}
