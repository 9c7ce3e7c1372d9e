#pragma once
// Where COM port numbers live on this machine. COMn resolves first through a per-user folder
// of symlinks named comN (the model Wine's dosdevices uses), so a simulator or an unusual
// adapter can be attached without touching system files.

#include <string>

// $XDG_CONFIG_HOME/QuilmarkSystems/dosdevices (XDG_CONFIG_HOME defaults to ~/.config).
std::string DosDevicesDir();

// The device path that port number n opens: the comN link in DosDevicesDir() when there is one,
// otherwise the conventional serial device for that number.
std::string DevicePathForPort(int portNumber);
