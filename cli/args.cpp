#include "cli/args.h"

#include <algorithm>

#include "cli/fields.h"

namespace cli {
namespace {

std::optional<Command> CommandNamed(const std::string& name) {
    static const std::pair<const char*, Command> kCommands[] = {
        {"ports", Command::Ports}, {"scan", Command::Scan},    {"read", Command::Read},
        {"write", Command::Write}, {"set", Command::Set},      {"reset", Command::Reset},
        {"diff", Command::Diff},   {"fields", Command::Fields}};
    for (const auto& [n, c] : kCommands) {
        if (name == n)
            return c;
    }
    return std::nullopt;
}

bool AddPort(const std::string& text, Options& o, std::string& error) {
    const auto port = ParsePortName(text);
    if (!port) {
        error = NotAPortMessage(text);
        return false;
    }
    if (std::find(o.ports.begin(), o.ports.end(), *port) != o.ports.end()) {
        error = port->Display() + " is named twice";
        return false;
    }
    o.ports.push_back(*port);
    return true;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, Options& o, std::string& error) {
    std::vector<std::string> operands;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        if (optionsEnd || a == "-" || a.empty() || a[0] != '-') {
            operands.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnd = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = a.substr(eq + 1);
            a = a.substr(0, eq);
        }
        auto value = [&](std::string& out) {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        auto flag = [&](bool& target) {
            if (inlineValue) {
                error = a + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        bool on = false;
        if (a == "-h" || a == "--help") {
            if (!flag(o.help))
                return false;
        } else if (a == "--version") {
            if (!flag(o.version))
                return false;
        } else if (a == "-q" || a == "--quiet") {
            if (!flag(o.quiet))
                return false;
        } else if (a == "-v" || a == "--verbose") {
            if (!flag(o.verbose))
                return false;
        } else if (a == "--json") {
            if (!flag(o.json))
                return false;
        } else if (a == "--show-secrets") {
            if (!flag(o.showSecrets))
                return false;
        } else if (a == "--verify" || a == "--no-verify") {
            if (!flag(on))
                return false;
            o.verify = a == "--verify";
        } else if (a == "-o" || a == "--output") {
            if (!value(o.output))
                return false;
        } else if (a == "--add") {
            std::string name;
            if (!value(name))
                return false;
            o.addPort = ParsePortName(name);
            if (!o.addPort || o.addPort->com == 0) {
                error = "--add takes a COM port (COMn), not \"" + name + "\"";
                return false;
            }
        } else if (a == "--profile") {
            if (!value(o.profile))
                return false;
        } else if (a == "--codepage") {
            std::string cp;
            if (!value(cp))
                return false;
            if (cp == "1252") {
                o.codePage = codepage::CodePage::Western;
            } else if (cp == "949") {
                o.codePage = codepage::CodePage::Korean;
            } else {
                error = "--codepage is 1252 or 949, not \"" + cp + "\"";
                return false;
            }
        } else {
            error = "unknown option " + args[i];
            return false;
        }
    }
    if (o.help || o.version)
        return true;
    if (operands.empty()) {
        error = "no command given";
        return false;
    }
    const auto command = CommandNamed(operands[0]);
    if (!command) {
        error = "unknown command \"" + operands[0] + "\"";
        return false;
    }
    o.command = *command;
    const std::vector<std::string> rest(operands.begin() + 1, operands.end());

    auto needNoOperands = [&]() {
        if (!rest.empty()) {
            error = operands[0] + " takes no operands";
            return false;
        }
        return true;
    };
    switch (o.command) {
        case Command::Ports:
            if (o.addPort) {
                if (rest.size() != 1) {
                    error = "ports --add COMn takes one TARGET: rfc2217://HOST:PORT, "
                            "tcp://HOST:PORT or a device path";
                    return false;
                }
                o.addTarget = rest[0];
            } else if (!needNoOperands()) {
                return false;
            }
            break;
        case Command::Fields:
            if (!needNoOperands())
                return false;
            break;
        case Command::Scan:  // the ports given, else every listed port
        case Command::Read:
        case Command::Reset:
            for (const std::string& r : rest) {
                if (!AddPort(r, o, error))
                    return false;
            }
            break;
        case Command::Set:
            for (const std::string& r : rest) {
                if (r.find('=') != std::string::npos) {
                    auto assignment = ParseAssignmentArgument(r, error);
                    if (!assignment)
                        return false;
                    o.assignments.push_back(*assignment);
                } else if (!AddPort(r, o, error)) {
                    return false;
                }
            }
            if (o.assignments.empty() && o.profile.empty()) {
                error = "set needs FIELD=VALUE or --profile FILE";
                return false;
            }
            break;
        case Command::Write:
            if (rest.size() != 2) {
                error = "write takes one PORT and one IMAGE file";
                return false;
            }
            if (!AddPort(rest[0], o, error))
                return false;
            o.image = rest[1];
            break;
        case Command::Diff:
            if (rest.size() != 2) {
                error = "diff takes two images or ports";
                return false;
            }
            o.diffSides = rest;
            break;
        case Command::None:
            break;
    }
    const bool needsPorts =
        o.command == Command::Read || o.command == Command::Set || o.command == Command::Reset;
    if (needsPorts && o.ports.empty()) {
        error = operands[0] + " needs at least one PORT";
        return false;
    }
    if (!o.output.empty() && o.command != Command::Read) {
        error = "-o is for read";
        return false;
    }
    if (o.addPort && o.command != Command::Ports) {
        error = "--add is for ports";
        return false;
    }
    if (!o.profile.empty() && o.command != Command::Set) {
        error = "--profile is for set";
        return false;
    }
    if (o.verify && o.command != Command::Write && o.command != Command::Set &&
        o.command != Command::Reset) {
        error = "--verify and --no-verify are for write, set and reset";
        return false;
    }
    if (o.json && o.command != Command::Read && o.command != Command::Diff &&
        o.command != Command::Scan && o.command != Command::Ports && o.command != Command::Set &&
        o.command != Command::Reset) {
        error = "--json is for read, set, reset, diff, scan and ports";
        return false;
    }
    return true;
}

std::string UsageText() {
    return R"TEXT(Usage: rallyconf-cli [OPTIONS] COMMAND [ARGUMENTS]

Reads, writes, sets, resets and verifies Tavlink device servers on serial ports, and
their 480-byte configuration images in files.

Commands:
  ports                     the COM ports, as the Rallyconf window lists them
  ports --add COMn TARGET   make COMn a link to TARGET: rfc2217://HOST:PORT (a line a
                            server such as ser2net offers, settings set from here),
                            tcp://HOST:PORT (raw: the server's settings stand) or a
                            device path
  scan [PORT...]            probe the ports given, or every listed port, at once; show
                            which hold a device
  read PORT... [-o FILE|DIR|-] [--json]
                            read each device, print its settings; -o saves the raw
                            image (a folder gets one file per device, named by MAC;
                            - is standard output, which then holds the image only)
  write PORT IMAGE          send offsets 32-479 of an image file, byte for byte
  set PORT... FIELD=VALUE... [--profile FILE] [--json]
                            read, change the named fields, check, write, verify; a
                            device already as asked is not written
  reset PORT... [--json]    factory reset (Initialize ENV), then verify
  diff A B [--json]         what differs in the bytes a write sends (32-479), by field,
                            and the identity; A and B are image files or ports
  fields                    the field names and the values each accepts

PORT is COMn or a device path such as /dev/ttyUSB0. Several ports run at once.

Values for set (and for profile lines, FIELD = VALUE):
  FIELD=VALUE               the same for every port
  FIELD=[V1,V2,...]         one entry per port, in the order the ports are given
  FIELD=...{N}...           {N} is N plus the port's place (0, 1, ...); {port} the port
                            as given, {mac} the device's MAC (12 hex digits); {{ }} braces
  FIELD="..."               a text as written (\" and \\ inside)
A profile may hold [PORT] sections, whose lines apply to that port only.

Options:
  -o, --output FILE|DIR     read: where to save the image(s)
      --json                one JSON object per device (read, scan, ports; set, reset:
                            "changed" and the "fields" changed) or diff
      --profile FILE        set: the fields to set, one FIELD = VALUE a line
      --verify              write: read back and compare offsets 32-479 with what was sent
      --no-verify           set, reset: do not read back (verify is on by default)
      --show-secrets        show WEP keys and the account password instead of "(set)"
      --codepage 1252|949   the device's code page for texts (default: the locale's)
  -q, --quiet               only errors on standard error
  -v, --verbose             each step on standard error
  -h, --help                this text
      --version             the version

Exit codes:
  0  success (diff: no byte differs); set, reset: also when nothing needed writing
  1  other failure (a file that cannot be written, no port to scan)
  2  usage error
  3  a port could not be opened
  4  no response from a device
  5  verify mismatch (diff: bytes differ)
  6  input refused, nothing sent: an image file that is not 480 bytes, an unknown or
     read-only field, a value out of range, a text over its byte limit, an unusable
     local IP address
  130 interrupted
With several ports, the exit code is that of the first port, in the order given, that
failed; every port's outcome is printed.
)TEXT";
}

std::string FieldsText() {
    std::string out;
    std::size_t width = 0;
    for (const Field& f : Fields())
        width = std::max(width, std::string_view(f.name).size());
    for (const Field& f : Fields()) {
        std::string line = f.name;
        line.append(width + 2 - line.size(), ' ');
        line += f.accepts ? f.accepts : "(read-only)";
        if (f.secret)
            line += "; hidden in output";
        out += line + "\n";
    }
    return out;
}

}  // namespace cli
