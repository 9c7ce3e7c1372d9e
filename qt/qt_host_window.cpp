/*
 * Forwards posts and timer calls to the event host, which holds this object as its sink and calls
 * the derived class back.
 */
#include "qt/qt_host_window.h"

QtHostWindow::QtHostWindow() : events_(*this) {}

QtHostWindow::~QtHostWindow() = default;

void QtHostWindow::PostMessage(uint32_t message, intptr_t lParam) {
    events_.Post(message, lParam);
}

void QtHostWindow::SetTimer(int id, int ms) {
    events_.SetTimer(id, ms);
}

void QtHostWindow::KillTimer(int id) {
    events_.KillTimer(id);
}

bool QtHostWindow::IsTimerActive(int id) const {
    return events_.IsTimerActive(id);
}
