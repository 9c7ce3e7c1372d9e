#pragma once
// Ports as the command line names them, and the machine's COM list as the window shows it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// COMn (any case, n from 1 to 65535) or a device path (anything with a '/').
struct PortName {
    int com = 0;       // n of COMn; 0 for a path
    std::string path;  // the path as given; empty for COMn

    std::string Display() const { return com ? "COM" + std::to_string(com) : path; }
    bool operator==(const PortName&) const = default;
};
std::optional<PortName> ParsePortName(std::string_view text);
// Why ParsePortName refused `text`, naming the numbers allowed for a COM name out of range.
std::string NotAPortMessage(std::string_view text);

// The COM number that opens the device at `path` (the comN link or the discovered line that
// leads to the same device node), 0 when none does.
int ComNumberForPath(const std::string& path);

// One entry of the COM list.
struct PortEntry {
    int number = 0;
    std::string item;         // the list's text: "COM3 (ttyUSB0, FT232R USB UART)"
    std::string devicePath;   // what opening COMn opens
    std::string description;  // what a Linux user knows the line by; may be empty
    bool canOpen = false;     // this user may read and write it
    std::string hint;         // when !canOpen: why, and what to do
};

// The COM ports of this machine, as the window's port list offers them: the same discovery,
// the same numbers, in the same order.
std::vector<PortEntry> ListPorts();

}  // namespace cli
