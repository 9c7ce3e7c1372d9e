#pragma once
// What rallyconf-cli takes, declared once: every option with its spellings, its value and its
// help, and every command (each in its own file under commands/) with its operands and the
// options it takes. The parser (cli/args.h), the usage texts and the man page's OPTIONS
// section are all made from these declarations, so a command cannot be given an option it
// does not declare, and the help cannot list one it does not take.

#include <string>
#include <string_view>
#include <vector>

#include "cli/args.h"

namespace cli {

class Terminal;
struct FieldContext;

enum class OptionId {
    Output,
    Add,
    Json,
    Profile,
    Verify,
    Check,
    PasswordFile,
    AskPassword,
    ShowSecrets,
    CodePage,
    Quiet,
    Verbose,
    Log,
    Help,
    Version
};

struct OptionDeclaration {
    OptionId id;
    char shortName;        // '\0': none
    const char* longName;  // without the dashes
    const char* value;     // the value's name in help ("FILE|DIR"); null for a flag
    const char* help;
    // More for the man page, after the help; or null.
    const char* details = nullptr;
    // A second long spelling that turns a flag off ("no-verify"), with its help; or null.
    const char* negation = nullptr;
    const char* negationHelp = nullptr;
    // Takes the option as given: its value, or for a flag whether it was turned on.
    bool (*take)(Options& o, const std::string& value, bool on, std::string& error) = nullptr;
};

// How a command's operands are read.
enum class OperandRule {
    None,                 // no operands
    Ports,                // any number of ports
    SomePorts,            // at least one port
    PortsAndAssignments,  // ports and FIELD=VALUE, in any order
    PortAndImage,         // one port, one image file
    TwoSides,             // two image files or ports
    LinkTarget,           // none, or with --add the one TARGET the link names
};

struct CommandDeclaration {
    Command command;
    const char* name;
    const char* operands;  // as the usage shows them ("PORT... FIELD=VALUE...")
    const char* summary;   // what it does, for the list of commands
    OperandRule rule;
    // What it takes beyond the options every command takes (-q, -v, -h).
    std::vector<OptionId> options;
    const char* details;  // more for its own --help, or null
    int (*run)(const Options& o, Terminal& term, const FieldContext& context);
};

// The operands of the port commands, for their help and the program's.
inline constexpr const char* kPortNote =
    "PORT is COMn or a device path such as /dev/ttyUSB0. Several ports run at once.\n";

// Every option, in the order help lists them.
const std::vector<OptionDeclaration>& DeclaredOptions();
const OptionDeclaration& DeclarationOf(OptionId id);
// Options that go with every command, or with none (--version).
bool IsCommonOption(OptionId id);
bool Takes(const CommandDeclaration& command, OptionId id);

// Every command, in the order help lists them.
const std::vector<const CommandDeclaration*>& DeclaredCommands();
const CommandDeclaration* FindCommand(std::string_view name);
const CommandDeclaration& DeclarationOf(Command command);

// The refusal of an option given to a command that does not take it: "-o is for read".
std::string MisuseText(const OptionDeclaration& option);

// `rallyconf-cli COMMAND --help`.
std::string CommandUsageText(const CommandDeclaration& command);
// The OPTIONS section of the man page, in roff.
std::string OptionsRoff();

}  // namespace cli
