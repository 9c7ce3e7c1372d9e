#pragma once
// The frame a dialog asks the window manager for. A window offers only what it does: its size
// is fixed to what its layout needs (so no resizing and no maximising), it has no minimise box,
// and it has a close box only when closing it does something.

class QDialog;

enum class CloseBox { Offered, None };

// Call at the end of the opening, once the texts and the font are in place; again on a later
// run it grows the window if the texts need more room.
void FixDialogFrame(QDialog& dialog, CloseBox closeBox);
