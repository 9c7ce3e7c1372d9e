/*
 * Turns the map of serial lines into what a front end shows: a sorted array of COM numbers, and
 * for each number a label, an openable flag and a hint on what stands in the way. EnumeratePorts
 * refreshes the map and passes its ports as "COMn" names through CollectPortNumbers, which parses
 * and sorts them. PortListItems then takes such numbers and looks each one up in a map again, so a
 * number may have no entry by then, and the code allows for that.
 */
#include "serial/port_list.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform/port_paths.h"
#include "platform/remote_line.h"
#include "serial/comm.h"

// Reads the digits after "COM" and stops at the first other character, so "COM12x" gives 12 and
// "COMx" gives 0, not nullopt. The prefix match is case-sensitive.
std::optional<uint16_t> PortNumberFromName(std::string_view name) {
    if (name.size() < 4 || name.substr(0, 3) != "COM")
        return std::nullopt;
    unsigned value = 0;
    for (const char c : name.substr(3)) {
        if (c < '0' || c > '9')
            break;
        // Clamping at every digit keeps the product from overflowing and the final cast lossless:
        // "COM70000" goes 7000, then 70000, cut to 65535.
        value = std::min(value * 10 + static_cast<unsigned>(c - '0'), 65535u);
    }
    return static_cast<uint16_t>(value);
}

// Names that do not parse use up no capacity, and duplicates are kept. The cut comes before the
// sort, so the caller gets the first `capacity` names that parse, not the lowest numbers, unless
// the names come in ascending order.
int CollectPortNumbers(const std::vector<std::string>& names, uint16_t* numbers, int capacity) {
    if (!numbers || capacity <= 0)
        return 0;
    int count = 0;
    for (const std::string& name : names) {
        if (count == capacity)
            break;
        if (const auto n = PortNumberFromName(name))
            numbers[count++] = *n;
    }
    // Selection sort: the first smallest of the rest goes to each place in turn.
    for (int i = 0; i < count; ++i) {
        int smallest = i;
        for (int j = i + 1; j < count; ++j) {
            if (numbers[j] < numbers[smallest])
                smallest = j;
        }
        std::swap(numbers[i], numbers[smallest]);
    }
    return count;
}

int CCommLib::EnumeratePorts(uint16_t* numbers, int capacity) {
    // A fresh map, which opening then resolves with: the list and Open agree until the next
    // enumeration. Its names walk in ascending order, so a capacity keeps the lowest.
    const std::shared_ptr<const SerialPortMap> map = RefreshSerialPorts();
    std::vector<std::string> names;
    names.reserve(map->ports.size());
    for (const SerialPortInfo& p : map->ports)
        names.push_back("COM" + std::to_string(p.number));
    return CollectPortNumbers(names, numbers, capacity);
}

std::string PortItemText(uint16_t number, const SerialPortMap& map) {
    std::string text = "COM" + std::to_string(number);
    const SerialPortInfo* port = map.Find(number);
    if (!port)
        return text;
    std::vector<std::string> parts;
    // The order of these tests decides the label: a remote address wins over everything else, and
    // a kernel name counts only when notALine is empty.
    if (const auto remote = ParseRemoteAddress(port->remote)) {
        parts.push_back(PrintableText(remote->HostPort()));
        parts.push_back(remote->KindName());
    } else if (!port->notALine.empty()) {
        parts.push_back(PrintableText(std::filesystem::path(port->devicePath).filename().string()));
        parts.push_back(port->notALine == "a loop of links" ? port->notALine : "not a serial line");
    } else if (!port->kernelName.empty()) {
        parts.push_back(port->kernelName);
        if (!port->description.empty())
            parts.push_back(port->description);
    } else {
        // A link to nothing (an adapter that is not plugged in): what it names, and that.
        parts.push_back(PrintableText(std::filesystem::path(port->devicePath).filename().string()));
        parts.push_back("not connected");
    }
    text += " (";
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i ? ", " : "") + parts[i];
    return text + ")";
}

std::string PortAccessHint(const SerialPortInfo& port) {
    // Must come before the general notALine test, which would also match a loop but name the
    // device instead of the link.
    if (port.notALine == "a loop of links")
        return port.linkPath + " is a loop of links: change the link.";
    if (!port.notALine.empty()) {
        return port.devicePath + ": not a serial line: " + port.notALine + "; change the link " +
               port.linkPath + ".";
    }
    if (!port.present) {
        return port.devicePath + " is not there: plug the adapter in, or change the link " +
               port.linkPath + ".";
    }
    // An empty hint means nothing stands in the way.
    if (port.canOpen)
        return {};
    if (!port.group.empty()) {
        return "You may not open " + port.devicePath + ". Join the group " + port.group +
               " (sudo usermod -aG " + port.group + " $USER), then log out and in again.";
    }
    return "You may not open " + port.devicePath + ": only " + port.owner +
           " may read and write it.";
}

// Numbers above kHighestListedPort are dropped, so the result can be shorter than `count` and its
// indexes need not match those of `numbers`. Null `numbers` gives an empty list.
std::vector<PortListItem> PortListItems(const uint16_t* numbers, int count,
                                        const SerialPortMap& map) {
    std::vector<PortListItem> items;
    for (int i = 0; numbers && i < count; ++i) {
        if (numbers[i] > kHighestListedPort)
            continue;
        PortListItem item;
        item.number = numbers[i];
        item.text = PortItemText(numbers[i], map);
        // A number absent from the map is still listed, with the bare "COMn" text and the item's
        // default values.
        if (const SerialPortInfo* port = map.Find(numbers[i])) {
            item.canOpen = port->present && port->canOpen && port->notALine.empty();
            item.accessHint = PortAccessHint(*port);
            item.group = port->group;
        }
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<PortListItem> PortListItems(const uint16_t* numbers, int count) {
    return PortListItems(numbers, count, *CurrentSerialPorts());
}
