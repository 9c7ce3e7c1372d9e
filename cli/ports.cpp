#include "cli/ports.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>

#include "platform/port_paths.h"

namespace cli {

std::optional<PortName> ParsePortName(std::string_view text) {
    if (text.size() > 3 && (text[0] == 'c' || text[0] == 'C') && (text[1] == 'o' || text[1] == 'O') &&
        (text[2] == 'm' || text[2] == 'M')) {
        const std::string_view digits = text.substr(3);
        int n = 0;
        const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (ec == std::errc() && p == digits.data() + digits.size() && n >= 1 && n <= 65535 &&
            digits.front() != '0') {
            return PortName{n, {}};
        }
        return std::nullopt;
    }
    if (text.find('/') != std::string_view::npos)
        return PortName{0, std::string(text)};
    return std::nullopt;
}

std::vector<PortEntry> ListPorts() {
    std::vector<PortEntry> out;
    for (int n = 1; n <= 30; ++n) {
        const std::string path = DevicePathForPort(n);
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
            continue;
        PortEntry e;
        e.number = n;
        e.devicePath = path;
        e.canOpen = access(path.c_str(), R_OK | W_OK) == 0;
        if (!e.canOpen)
            e.hint = "no permission to open " + path;
        out.push_back(e);
    }
    return out;
}

}  // namespace cli
