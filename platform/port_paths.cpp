#include "platform/port_paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "config/app_identity.h"

namespace {
std::string HomeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}
}  // namespace

std::string DosDevicesDir() {
    std::string base;
    // Only an absolute XDG_CONFIG_HOME counts, as the XDG base-directory rules say.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        base = HomeDir() + "/.config";
    }
    return base + "/" + kOrganizationName + "/dosdevices";
}

std::string DevicePathForPort(int portNumber) {
    const std::string link = DosDevicesDir() + "/com" + std::to_string(portNumber);
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0) return link;
    // Wine's convention: COM1 is the first 8250 port.
    if (portNumber >= 1) return "/dev/ttyS" + std::to_string(portNumber - 1);
    return "/dev/ttyS-invalid";  // COM0 never exists; opening it fails like any missing port
}
