#pragma once
// The serial lines of this machine and the COM number each one answers to.
//
// Numbers come from two places, in this order:
//  1. the per-user folder of comN links (DosDevicesDir()): each link named "com" followed by a
//     decimal number is that COM port, whatever it points at;
//  2. the machine's own lines in /sys/class/tty: a ttyS only when its `type` is non-zero (the
//     kernel keeps placeholders for lines that are not there), any other tty with a parent
//     device (USB adapters, on-chip UARTs), never a virtual one (consoles, pseudo-terminals).
//     They are taken ttyS first by line number, then by their /dev/serial/by-path name, then
//     by name in natural order (ttyUSB2 before ttyUSB10); each gets the lowest number from 1
//     up that no link takes. A line some link already points at gets no second number.
// The same tree gives the same numbers every time, so every front end agrees on what COMn is.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The per-user folder of comN links: $XDG_CONFIG_HOME/QuilmarkSystems/dosdevices
// (XDG_CONFIG_HOME defaults to ~/.config).
std::string DosDevicesDir();

// Where discovery looks. The defaults are the machine's; tests point them at a fixture tree.
struct SerialPortRoots {
    std::string sysClassTty = "/sys/class/tty";
    std::string dev = "/dev";
    std::string dosDevices;  // the comN link folder

    // The machine's trees and this user's link folder (DosDevicesDir(), read now).
    static SerialPortRoots System();
};

// The user whose right to open a line is judged. Discovery without one asks the kernel for
// this process (access(2), which counts ACLs and root as opening would); with one, the node's
// owner, group and mode bits are weighed against these ids, as for an ordinary user.
struct UserIdentity {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;  // supplementary groups
};

struct SerialPortInfo {
    uint16_t number = 0;      // COM number
    bool fromLink = false;    // named by a comN link rather than found in sysfs
    std::string linkPath;     // the comN link, when fromLink
    std::string devicePath;   // what opening the port opens: the link's target, or /dev/<name>
    std::string kernelName;   // "ttyUSB0", "ttyS0", "pts/4"; empty when a link leads nowhere
    std::string description;  // USB product (else manufacturer), UART type, driver; may be empty
    std::string product;      // the USB strings, when the line sits on a USB device
    std::string manufacturer;
    std::string serialNumber;
    std::string byPath;    // its name under /dev/serial/by-path, when udev made one
    std::string notALine;  // a link's target that cannot be a serial line: NonLineKind
                           // (platform/device_access.h), or "a device of another kind"
    std::string remote;    // the link's text when it names a network port ("rfc2217://h:p")
    bool present = false;  // the device node exists
    bool canOpen = false;  // this user may read and write it
    std::string owner;     // user owning the node (name, else the uid in decimal)
    std::string group;     // when !canOpen: the group whose members may open it ("dialout");
                           // empty when no group membership would help
};

struct SerialPortMap {
    std::vector<SerialPortInfo> ports;  // ascending by number, each number once

    const SerialPortInfo* Find(int number) const;
};

// The COM number a link name stands for: "com" followed by a decimal number without leading
// zeros, 0 to 65535 ("com7"). Other names ("com", "comx", "com07", "com7.bak", "COM7") are no
// port: opening COMn looks for the link named exactly comN, so only those could be opened.
std::optional<uint16_t> ComLinkNumber(std::string_view name);

// Device strings and file names are outside input shown in a list and printed on terminals:
// control characters (an escape sequence, a newline) become spaces, surrounding spaces go, and
// the text is cut to 64 bytes, at a character boundary.
std::string PrintableText(std::string_view raw);

// Reads the trees under `roots` and numbers what it finds.
SerialPortMap DiscoverSerialPorts(const SerialPortRoots& roots,
                                  const std::optional<UserIdentity>& who = std::nullopt);

// Orders names as a person would: runs of digits compare by value ("ttyUSB2" < "ttyUSB10").
bool NaturalLess(std::string_view a, std::string_view b);
