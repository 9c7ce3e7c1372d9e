#pragma once
// The COM ports the main window offers: what port discovery finds, in ascending order, each
// with the item text the COM port list shows ("COM3", or "COM3 (...)" with what the port is).
// The text always starts with "COM" and the number, which is what Open reads back.

#include <QString>
#include <vector>

struct PortListEntry {
    int number = 0;
    QString text;
};

// Discovery as the main window uses it, with the simulator's port (when one was started for
// this run) moved to the front and named as such.
std::vector<PortListEntry> ListComPorts();

// The COM number of a simulator started with the program (RALLYCONF_SIMULATOR_COM, set by
// ./run), or 0.
int SimulatorComNumber();
