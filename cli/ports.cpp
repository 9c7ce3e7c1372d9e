/*
 * Reads a port named on the command line as a COM number or a device path, words the refusal of
 * anything else, and ties both forms to the machine's current serial ports. Parsing goes by the
 * shape of the text alone and touches no device, so a port that parses may still not exist. The
 * two lookups work on the map from CurrentSerialPorts.
 */
#include "cli/ports.h"

#include <filesystem>

#include "platform/port_paths.h"
#include "platform/serial_ports.h"
#include "serial/comm.h"
#include "serial/port_list.h"

namespace cli {

std::optional<PortName> ParsePortName(std::string_view text) {
    if (text.size() > 3 && (text[0] == 'c' || text[0] == 'C') &&
        (text[1] == 'o' || text[1] == 'O') && (text[2] == 'm' || text[2] == 'M')) {
        // COMn in any case, n written as the comN link names write it, from 1.
        const auto n = ComLinkNumber("com" + std::string(text.substr(3)));
        if (n && *n >= 1)
            return PortName{*n, {}};
        // Longer text starting with "com" is settled here and never reaches the path test, so a
        // '/' in it does not make it a path.
        return std::nullopt;
    }
    if (text.find('/') != std::string_view::npos)
        return PortName{0, std::string(text)};
    return std::nullopt;
}

std::string NotAPortMessage(std::string_view text) {
    const std::string quoted = "\"" + std::string(text) + "\"";
    const std::string_view digits = text.size() > 3 ? text.substr(3) : std::string_view();
    const bool comDigits = text.size() > 3 && (text[0] == 'c' || text[0] == 'C') &&
                           (text[1] == 'o' || text[1] == 'O') &&
                           (text[2] == 'm' || text[2] == 'M') &&
                           digits.find_first_not_of("0123456789") == std::string_view::npos;
    if (comDigits) {
        // "COM03" gets this message, while "COM0" has a single digit and gets the range below.
        if (digits.size() > 1 && digits.front() == '0')
            return quoted + " is not a port: a COM number has no leading zeros";
        return quoted + " is not a port: COM numbers run from 1 to 65535";
    }
    return quoted + " is not a port (COMn or a device path such as /dev/ttyUSB0)";
}

int ComNumberForPath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path wanted = std::filesystem::canonical(path, ec);
    // A path that does not resolve, such as one that does not exist, matches no port.
    if (ec)
        return 0;
    for (const SerialPortInfo& info : CurrentSerialPorts()->ports) {
        const std::filesystem::path p = std::filesystem::canonical(info.devicePath, ec);
        // Both sides have their symbolic links resolved, so a link and its target compare equal. A
        // port that does not resolve is skipped and the search goes on.
        if (!ec && p == wanted)
            return info.number;
    }
    return 0;
}

std::vector<PortEntry> ListPorts() {
    CCommLib lib;
    uint16_t numbers[kPortListCapacity];
    const int count = lib.EnumeratePorts(numbers, kPortListCapacity);
    const std::shared_ptr<const SerialPortMap> map = CurrentSerialPorts();
    std::vector<PortEntry> out;
    for (const PortListItem& item : PortListItems(numbers, count, *map)) {
        PortEntry e;
        e.number = item.number;
        e.item = item.text;
        e.canOpen = item.canOpen;
        e.hint = item.accessHint;
        if (const SerialPortInfo* info = map->Find(item.number)) {
            e.devicePath = info->devicePath;
            e.description = info->description;
        } else {
            // A number the map does not hold still gets a path, and its description stays empty.
            e.devicePath = DevicePathForPort(item.number);
        }
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace cli
