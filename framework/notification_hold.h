#pragma once
// Holding back control notifications. What the program does to a window's controls notifies
// nobody: while a NotificationHold on the window is alive, the window drops the notifications
// its controls raise (clicks, selection changes, focus moves). The framework holds them itself
// in UpdateData and in its control operations (CDialog's by ID, CWnd, CComboBox,
// CIPAddressCtrl); hold them around changes made to the widgets directly. Scopes nest.

#include <QPointer>
#include <QWidget>

// A window whose notifications can be held (CDialog is one).
class NotificationGate {
public:
    NotificationGate() = default;
    NotificationGate(const NotificationGate&) = delete;
    NotificationGate& operator=(const NotificationGate&) = delete;

    // Whether notifications are held back now.
    bool NotificationsHeld() const { return holds_ > 0; }

protected:
    ~NotificationGate() = default;

private:
    friend class NotificationHold;
    int holds_ = 0;  // NotificationHold scopes alive
};

class NotificationHold {
public:
    // Holds the notifications of the window `control` is on (the control may be the window
    // itself); none (a null control, or one on no such window): holds nothing.
    explicit NotificationHold(QWidget* control);
    ~NotificationHold();
    NotificationHold(const NotificationHold&) = delete;
    NotificationHold& operator=(const NotificationHold&) = delete;

private:
    QPointer<QWidget> window_;  // the gate's widget: the hold ends quietly if it goes first
    NotificationGate* gate_ = nullptr;
};
