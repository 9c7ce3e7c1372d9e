/*
 * Gives a dialog its control texts, accessible names and widths while it opens. The naming and
 * sizing functions skip an ID that has no widget. Names are copied from the label text and widths
 * are measured from the current text and font, so both have to be set before these calls.
 */
#include "dialogs/dialog_texts.h"

#include <QLineEdit>
#include <QWidget>
#include <algorithm>

#include "config/string_ids.h"
#include "framework/dialog.h"

namespace dialog_texts {

void SetTexts(CDialog& dialog, std::initializer_list<ControlString> texts) {
    for (const ControlString& t : texts) {
        dialog.SetDlgItemText(t.control, LoadQString(t.string));
    }
    // Set after the loop, so these two texts win over an entry in `texts` for the same button.
    dialog.SetDlgItemText(win::IDOK, LoadQString(ids::kOk));
    dialog.SetDlgItemText(win::IDCANCEL, LoadQString(ids::kCancel));
}

QString WithoutMnemonic(QString text) {
    return text.remove(QLatin1Char('&'));
}

void NameAfterLabel(CDialog& dialog, int control, int label) {
    if (QWidget* widget = dialog.GetDlgItem(control)) {
        widget->setAccessibleName(WithoutMnemonic(dialog.GetDlgItemText(label)));
    }
}

void NameUnlabelledList(CDialog& dialog, int control, const QString& what) {
    if (QWidget* list = dialog.GetDlgItem(control)) {
        list->setAccessibleName(what);
        list->setAccessibleDescription(what);
    }
}

// Works in two passes: size hints of 40, 75 and 60 give a widest of 75, which then becomes the
// minimum width of all three.
void EqualWidths(CDialog& dialog, std::initializer_list<int> controls) {
    int width = 0;
    for (int id : controls) {
        if (const QWidget* widget = dialog.GetDlgItem(id)) {
            width = std::max(width, widget->sizeHint().width());
        }
    }
    for (int id : controls) {
        if (QWidget* widget = dialog.GetDlgItem(id)) {
            widget->setMinimumWidth(width);
        }
    }
}

void FitEditTo(CDialog& dialog, int control, int characters) {
    auto* edit = dialog.GetDlgItemAs<QLineEdit>(control);
    if (edit == nullptr) {
        return;
    }
    // The frame and the text margins of the style, measured on the edit as it stands.
    const int chrome = edit->sizeHint().width() - edit->fontMetrics().horizontalAdvance(
                                                      QString(17, QLatin1Char('x')));
    const QString sample(characters + 1, QLatin1Char('0'));
    // The size hint of a QLineEdit covers 17 'x' plus its frame and margins: a hint of 130 with
    // 119 for the text leaves a chrome of 11. Below 8, the floor of 8 applies. The extra '0' in
    // the sample is the cursor's room.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(sample) + std::max(chrome, 8));
}

void ShowPasswordMismatch(CDialog& owner, const QString& title) {
    owner.MessageBoxA(LoadQString(ids::kPasswordMismatch), title, win::MB_OK | win::MB_ICONERROR);
}

}  // namespace dialog_texts
