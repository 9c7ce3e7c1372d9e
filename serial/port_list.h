#pragma once
// The COM port list: which numbers a list offers, and the text of each item.
//
// A window fills its list as
//     count = port.EnumeratePorts(numbers, kPortListCapacity);
//     for (const PortListItem& item : PortListItems(numbers, count)) add item.text ...
// and Open reads the number back from the item's text with PortNumberFromName. Both use the
// map of lines the enumeration took (platform/port_paths.h), so the item a user picks is the
// line that opens.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial_ports.h"

inline constexpr int kPortListCapacity = 30;   // the most numbers a list stores
inline constexpr int kHighestListedPort = 30;  // higher numbers are found but not offered

// The number a port name stands for: a name that starts with "COM" and has at least one more
// character gives the decimal digits that follow ("COM3 (ttyUSB0, ...)" gives 3; "COMX" gives
// 0; past 65535 it stays 65535); any other name gives nothing.
std::optional<uint16_t> PortNumberFromName(std::string_view name);

// Walks `names` in order and stores the number of each port name, at most `capacity` of
// them; then sorts them ascending. Returns the count stored.
int CollectPortNumbers(const std::vector<std::string>& names, uint16_t* numbers, int capacity);

// "COM3 (ttyUSB0, FT232R USB UART)": the number, then what a Linux user knows the line by.
// A number the map does not hold is just "COM3".
std::string PortItemText(uint16_t number, const SerialPortMap& map);

// Why this user cannot open the port and what to do, in English; empty when it can. A list
// shows it as the item's tooltip, a command-line tool next to the line.
std::string PortAccessHint(const SerialPortInfo& port);

struct PortListItem {
    uint16_t number = 0;
    std::string text;        // PortItemText
    bool canOpen = true;     // false: mark the item, show accessHint
    std::string accessHint;  // PortAccessHint; empty when canOpen
    std::string group;       // the group to join, when that would help ("dialout")
};

// The items for a list filled from EnumeratePorts: one per stored number up to
// kHighestListedPort, in order.
std::vector<PortListItem> PortListItems(const uint16_t* numbers, int count,
                                        const SerialPortMap& map);

// The same against the map the last enumeration took.
std::vector<PortListItem> PortListItems(const uint16_t* numbers, int count);
