/*
 * Counts a hold on the control's window for the object's lifetime; the destructor skips the count
 * if the window has gone.
 */
#include "framework/notification_hold.h"

NotificationHold::NotificationHold(QWidget* control) {
    QWidget* window = control != nullptr ? control->window() : nullptr;
    gate_ = dynamic_cast<NotificationGate*>(window);
    if (gate_ == nullptr)
        return;
    window_ = window;
    ++gate_->holds_;
}

NotificationHold::~NotificationHold() {
    if (window_)
        --gate_->holds_;
}
