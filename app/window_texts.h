#pragma once
// The few texts the main window shows that the string tables do not hold, because the desktop
// gave them no number: the About command, the name of the COM port list for screen readers,
// the mark of the simulator's port. In the interface language like the rest.

#include <QString>

namespace window_text {
QString AboutCommand();    // "About Rallyconf"
QString ComPortList();     // accessible name of the COM port list
QString SimulatorSuffix(); // " (simulator)" after the simulator's port
}  // namespace window_text
