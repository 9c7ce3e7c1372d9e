#pragma once
// The command line of rallyconf-cli.

#include <optional>
#include <string>
#include <vector>

#include "cli/assignments.h"
#include "cli/ports.h"
#include "qt/qt_codepage.h"

namespace cli {

enum class Command { None, Ports, Scan, Read, Write, Set, Reset, Diff, Fields };

struct Options {
    Command command = Command::None;
    std::vector<PortName> ports;          // read, set, reset, scan, write (one)
    std::vector<Assignment> assignments;  // set: FIELD=VALUE from the command line
    std::string profile;                  // set: --profile
    std::string image;                    // write: the image file
    std::vector<std::string> diffSides;   // diff: two images or ports, as given
    std::string output;                   // read: -o FILE|DIR
    std::optional<PortName> addPort;      // ports --add COMn TARGET: the link to make
    std::string addTarget;
    bool json = false;
    std::optional<bool> verify;  // --verify / --no-verify; default by command
    bool check = false;          // set, reset: --check (read and compare, write nothing)
    std::string passwordFile;    // set: --password-file FILE|-
    bool askPassword = false;    // set: --ask-password
    bool showSecrets = false;
    std::optional<codepage::CodePage> codePage;
    bool quiet = false;
    bool verbose = false;
    std::string logFile;  // --log FILE: the device log's lines
    bool help = false;
    bool version = false;

    // Verify after writing: on by default for set and reset, off for write.
    bool Verify() const {
        return verify.value_or(command == Command::Set || command == Command::Reset);
    }
};

// Parses argv[1..]. False with `error` for a usage error.
bool ParseArguments(const std::vector<std::string>& args, Options& options, std::string& error);

std::string UsageText();
// The field names with what each accepts (`rallyconf-cli fields`).
std::string FieldsText();

}  // namespace cli
