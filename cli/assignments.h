#pragma once
// FIELD=VALUE assignments, from the command line and from profiles, and the value each device
// gets from them.
//
// A value is one text, a list or a pattern:
//   mode=T2S                      the same for every device
//   local_ip=[10.1.0.10,10.1.0.11] one entry per device, in the order the ports are given
//   local_ip=10.1.0.{10}           a pattern: {N} is N plus the device's place (0, 1, 2 ...),
//                                  {port} the port as given, {mac} the device's MAC address
//                                  as 12 hex digits; {{ and }} stand for { and }
// A value in double quotes is taken as written ("\"" and "\\" inside), a list's entries too,
// so comment="[spare]" is a text; a pattern works inside quotes as well.
//
// A profile is a small INI/TOML file of the same assignments:
//   # site defaults
//   mode = T2S
//   local_port = 1470
//   comment = "Hall 3"
//   local_ip = 10.1.0.{10}
//   [COM5]                     # lines under a port's section apply to that port only
//   local_ip = 10.1.0.99
// Keys are field names; `#` or `;` starts a comment line, and ` #` ends a bare value.
// A port's own section wins over the top of the file, the command line over both.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct Assignment {
    std::string field;
    std::string value;   // as written, before lists and patterns are resolved
    std::string origin;  // "command line", "site.ini:12"
    std::string port;    // a profile section: this port only; empty for every port
};

// "FIELD=VALUE" from the command line.
std::optional<Assignment> ParseAssignmentArgument(std::string_view argument, std::string& error);

// The profile's assignments, in file order. `name` labels the origins.
bool ParseProfile(std::string_view text, const std::string& name, std::vector<Assignment>& out,
                  std::string& error);
// A profile that cannot be read, is larger than kProfileLimit or sets nothing is refused;
// a leading UTF-8 byte order mark is skipped; a port's section may be given once ([com5] is
// [COM5]).
inline constexpr std::size_t kProfileLimit = 1u << 20;
bool LoadProfile(const std::string& path, std::vector<Assignment>& out, std::string& error);

// Whether two port names (as given on the command line or in a section) name the same port:
// COM names compare without case ("com5" is COM5).
bool SamePortName(std::string_view a, std::string_view b);

// One device of a run.
struct DeviceSlot {
    int index = 0;     // place among the run's ports, from 0
    int count = 1;     // ports in the run
    std::string port;  // as given
    std::string mac;   // 12 hex digits; a placeholder of that length before the device is read
};

// The text `assignment` gives this device, or nothing with `error` set (a list of the wrong
// length, an unknown {name}, an unclosed quote or brace).
std::optional<std::string> ResolveValue(const Assignment& assignment, const DeviceSlot& slot,
                                        std::string& error);

// Whether the value names the device ({mac}): the same value cannot then be shared.
bool DependsOnDevice(const Assignment& assignment);

// The assignments that hold for one port: the command line over its profile section over the
// rest of the profile; each field once. `error` names a field given twice at the same level.
std::optional<std::vector<Assignment>> AssignmentsForPort(
    const std::vector<Assignment>& profile, const std::vector<Assignment>& commandLine,
    std::string_view port, std::string& error);

}  // namespace cli
