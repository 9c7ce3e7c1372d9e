#pragma once
// What the password, account, WEP key and start options dialogs share when they open: the
// string-table texts of their controls, accessible names that follow those texts, and the
// mismatch message of the two password commands.

#include <QString>
#include <initializer_list>

class CDialog;

namespace dialog_texts {

struct ControlString {
    int control;
    int string;
};

// Sets each control's text to its string in the interface language, and OK and Cancel to
// theirs.
void SetTexts(CDialog& dialog, std::initializer_list<ControlString> texts);

// Gives `control` the text of `label` as its accessible name, so a screen reader names the
// field as the window shows it, in the interface language.
void NameAfterLabel(CDialog& dialog, int control, int label);

// Gives the controls one width, the widest of their natural widths (labels of a column that
// the layout splits over two frames).
void EqualWidths(CDialog& dialog, std::initializer_list<int> controls);

// Makes the edit `control` wide enough to show `characters` digits and the cursor after them,
// in the font it has now.
void FitEditTo(CDialog& dialog, int control, int characters);

// "Please check your password.[password mismatch]" in a box owned by `owner`: error icon,
// the main window's title as caption.
void ShowPasswordMismatch(CDialog& owner, const QString& title);

}  // namespace dialog_texts
