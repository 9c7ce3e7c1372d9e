#pragma once
// The COM ports the main window offers: what port discovery finds (numbers up to 30,
// ascending), each with its item text ("COM3 (ttyUSB0, FT232R USB UART)"), whether this user
// may open it and, if not, why. The simulator's port, when one was started with the program,
// comes first and is named as such.

#include <QString>
#include <vector>

class CCommLib;

struct PortListEntry {
    int number = 0;
    QString text;  // starts with "COM" and the number, which Open reads back
    bool canOpen = true;
    QString accessHint;  // why not, and what to do; empty when canOpen
};

std::vector<PortListEntry> ListComPorts(CCommLib& port);

// The COM number of a simulator started with the program (RALLYCONF_SIMULATOR_COM, set by
// ./run), or 0.
int SimulatorComNumber();
