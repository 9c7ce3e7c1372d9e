#pragma once
// What the main window and the password, account, WEP key and start options dialogs share when
// they open: the string-table texts of their controls, accessible names that follow those texts,
// and the mismatch message of the two password commands.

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

// `text` without its mnemonic markers ('&'), as a screen reader should speak it.
QString WithoutMnemonic(QString text);

// Gives `control` the text of `label` (without mnemonic markers) as its accessible name, so a
// screen reader names the field as the window shows it, in the interface language.
void NameAfterLabel(CDialog& dialog, int control, int label);

// Names the list `control`, which has no label of its own, `what`. On Linux a list's name is
// its current item, so `what` goes into its description too.
void NameUnlabelledList(CDialog& dialog, int control, const QString& what);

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
