/*
 * Builds a dialog's window flags afresh, so that only the listed title bar parts remain, then
 * fixes its size.
 */
#include "dialogs/window_frame.h"

#include <QDialog>

void FixDialogFrame(QDialog& dialog, CloseBox closeBox) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeBox == CloseBox::Offered) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if (dialog.windowFlags() != flags) {
        dialog.setWindowFlags(flags);  // hides a shown window: only before it shows
    }
    // A 300 by 100 dialog whose layout needs 320 by 90 becomes 320 by 100.
    dialog.setFixedSize(dialog.size().expandedTo(dialog.minimumSizeHint()));
}
