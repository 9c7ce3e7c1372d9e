/*
 * Turns the ports that CCommLib enumerates into entries for the COM list, relabelling the
 * simulator's port and moving it to the front. A simulator number that enumeration did not find
 * adds no entry.
 */
#include "app/port_list.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "config/string_ids.h"
#include "framework/strings.h"
#include "serial/comm.h"
#include "serial/port_list.h"

int SimulatorComNumber() {
    const char* value = std::getenv("RALLYCONF_SIMULATOR_COM");
    if (value == nullptr)
        return 0;
    const int number = std::atoi(value);
    // atoi gives 0 for text that does not start with a number, so such a value means no simulator.
    return number > 0 && number <= kHighestListedPort ? number : 0;
}

std::vector<PortListEntry> ListComPorts(CCommLib& port) {
    uint16_t numbers[kPortListCapacity] = {};
    const int count = port.EnumeratePorts(numbers, kPortListCapacity);
    const int simulator = SimulatorComNumber();
    std::vector<PortListEntry> entries;
    for (const PortListItem& item : PortListItems(numbers, count)) {
        PortListEntry entry{item.number, QString::fromStdString(item.text), item.canOpen,
                            QString::fromStdString(item.accessHint)};
        if (item.number == simulator)
            entry.text = QStringLiteral("COM%1 (%2)")
                             .arg(simulator)
                             .arg(LoadQString(ids::kSimulatorPort));
        entries.push_back(std::move(entry));
    }
    // Stable, so the other ports keep their order: 1, 3, 5 with simulator 3 becomes 3, 1, 5.
    std::stable_partition(entries.begin(), entries.end(),
                          [simulator](const PortListEntry& e) { return e.number == simulator; });
    return entries;
}
