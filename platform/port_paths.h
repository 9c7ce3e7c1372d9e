#pragma once
// Where COM port numbers live on this machine. COMn resolves first through a per-user folder
// of symlinks named comN (the model Wine's dosdevices uses; DosDevicesDir()), so a simulator or
// an unusual adapter can be attached without touching system files; then to the line that
// discovery numbered n (platform/serial_ports.h, which owns the link folder too); else to the
// conventional /dev/ttyS(n-1).
//
// The process keeps one map of discovered lines, so that opening COMn reaches the line a list
// showed as COMn even when an adapter was plugged in since: it is taken on first use and
// replaced only by RefreshSerialPorts() (which listing the ports calls). Links are read at
// each open: they are the user's explicit choice.

#include <memory>
#include <optional>
#include <string>

#include "platform/serial_ports.h"

// The device path that port number n opens: the comN link when there is one, else the line
// the process's map numbered n, else the conventional serial device for that number.
std::string DevicePathForPort(int portNumber);

// The same, against a given map and trees.
std::string DevicePathForPort(int portNumber, const SerialPortMap& map,
                              const SerialPortRoots& roots);

// The process's map: the one last taken, or a fresh one when none has been. Any thread.
std::shared_ptr<const SerialPortMap> CurrentSerialPorts();

// Takes a fresh map, makes it the process's and returns it. Any thread.
std::shared_ptr<const SerialPortMap> RefreshSerialPorts();

// The trees the process's discovery reads (the machine's unless a test set others).
SerialPortRoots CurrentSerialPortRoots();

// Points the process's discovery at other trees and judges access for another user (tests);
// nullopt for the machine's trees and this process. Drops the current map.
void UseSerialPortRoots(std::optional<SerialPortRoots> roots,
                        std::optional<UserIdentity> who = std::nullopt);
