/*
 * Turns the words of a command line into an Options value, guided by tables of declared commands
 * and options. ParseArguments walks the words once, applying each option as it is met and
 * collecting the rest as operands, the first of which names the command. Only then are the other
 * operands read by that command's rule, because some rules depend on options already stored,
 * wherever they stood on the line. Last comes the check that the command takes each option given.
 * The first failure sets the error text and returns false, which may leave the Options partly
 * filled.
 */
#include "cli/args.h"

#include <algorithm>

#include "cli/command_line.h"
#include "cli/fields.h"
#include "cli/ports.h"

namespace cli {
namespace {

bool AddPort(const std::string& text, Options& o, std::string& error) {
    const auto port = ParsePortName(text);
    if (!port) {
        error = NotAPortMessage(text);
        return false;
    }
    // Compares parsed ports, not their text, so two spellings that parse to equal ports count as a
    // duplicate.
    if (std::find(o.ports.begin(), o.ports.end(), *port) != o.ports.end()) {
        error = port->Display() + " is named twice";
        return false;
    }
    o.ports.push_back(*port);
    return true;
}

// Returns a pointer into the declared table, or null. Callers keep and compare these pointers, so
// the table must stay in place for the whole parse.
const OptionDeclaration* OptionWithShortName(char c) {
    for (const OptionDeclaration& s : DeclaredOptions()) {
        if (s.shortName && s.shortName == c)
            return &s;
    }
    return nullptr;
}

// The option a long spelling names, and whether it is the spelling that turns it off.
const OptionDeclaration* OptionWithLongName(const std::string& name, bool& negated) {
    for (const OptionDeclaration& s : DeclaredOptions()) {
        negated = s.negation && name == s.negation;
        if (name == s.longName || negated)
            return &s;
    }
    return nullptr;
}

// Cases that break go on to the shared check for at least one port; those that return have settled
// their operands completely.
bool ReadOperands(const CommandDeclaration& command, const std::string& name,
                  const std::vector<std::string>& rest, Options& o, std::string& error) {
    switch (command.rule) {
        case OperandRule::None:
            if (!rest.empty()) {
                error = name + " takes no operands";
                return false;
            }
            return true;
        case OperandRule::Ports:
        case OperandRule::SomePorts:
            for (const std::string& r : rest) {
                if (!AddPort(r, o, error))
                    return false;
            }
            break;
        case OperandRule::PortsAndAssignments:
            for (const std::string& r : rest) {
                // An equals sign anywhere makes the word an assignment, so ports and assignments
                // may be mixed in any order.
                if (r.find('=') != std::string::npos) {
                    auto assignment = ParseAssignmentArgument(r, error);
                    if (!assignment)
                        return false;
                    o.assignments.push_back(*assignment);
                } else if (!AddPort(r, o, error)) {
                    return false;
                }
            }
            if (!o.passwordFile.empty() && o.askPassword) {
                error = name + " takes --password-file or --ask-password, not both";
                return false;
            }
            if (o.assignments.empty() && o.profile.empty() && o.passwordFile.empty() &&
                !o.askPassword) {
                error = name + " needs FIELD=VALUE or --profile FILE (or a password option)";
                return false;
            }
            break;
        case OperandRule::PortAndImage:
            if (rest.size() != 2) {
                error = name + " takes one PORT and one IMAGE file";
                return false;
            }
            if (!AddPort(rest[0], o, error))
                return false;
            o.image = rest[1];
            return true;
        case OperandRule::TwoSides:
            if (rest.size() != 2) {
                error = name + " takes two images or ports";
                return false;
            }
            o.diffSides = rest;
            return true;
        case OperandRule::LinkTarget:
            // The option decides the operand count here: without --add there must be none, with it
            // exactly one.
            if (!o.addPort) {
                if (!rest.empty()) {
                    error = name + " takes no operands (but one TARGET with --add COMn)";
                    return false;
                }
                return true;
            }
            if (rest.size() != 1) {
                error = name + " --add COMn takes one TARGET: rfc2217://HOST:PORT, "
                               "tcp://HOST:PORT or a device path";
                return false;
            }
            o.addTarget = rest[0];
            return true;
    }
    const bool needsPorts =
        command.rule == OperandRule::SomePorts || command.rule == OperandRule::PortsAndAssignments;
    if (needsPorts && o.ports.empty()) {
        error = name + " needs at least one PORT";
        return false;
    }
    return true;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, Options& o, std::string& error) {
    std::vector<std::string> operands;
    std::vector<const OptionDeclaration*> given;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" and an empty word are operands. After the first "--" so is everything else,
        // including a second "--".
        if (optionsEnd || a == "-" || a.empty() || a[0] != '-') {
            operands.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnd = true;
            continue;
        }
        // The value of an option that takes one: inline, else the next argument.
        auto take = [&](const OptionDeclaration& s, const std::string& spelling, bool negated,
                        const std::string* inlineValue) {
            std::string value;
            if (s.value) {
                if (inlineValue) {
                    value = *inlineValue;
                } else if (i + 1 >= args.size()) {
                    error = spelling + " needs a value";
                    return false;
                } else {
                    // Advances the outer loop's index, so the value is not read again as a word of
                    // its own. It is taken even when it starts with a dash.
                    value = args[++i];
                }
            }
            // Keeps each option once, however often it is repeated, for the check against the
            // command at the end.
            if (std::find(given.begin(), given.end(), &s) == given.end())
                given.push_back(&s);
            return s.take(o, value, !negated, error);
        };
        if (a.rfind("--", 0) == 0) {
            const std::size_t eq = a.find('=');
            const std::string spelling = a.substr(0, eq);
            bool negated = false;
            const OptionDeclaration* s = OptionWithLongName(spelling.substr(2), negated);
            if (!s) {
                error = "unknown option " + a;
                return false;
            }
            std::string inlineValue;
            if (eq != std::string::npos) {
                if (!s->value) {
                    error = spelling + " takes no value";
                    return false;
                }
                inlineValue = a.substr(eq + 1);
            }
            // The pointer tells an empty inline value from a missing one: "--name=" passes an
            // empty value, while "--name" makes the next argument the value. Only the first equals
            // sign splits, so "--name=a=b" gives "a=b".
            if (!take(*s, spelling, negated, eq != std::string::npos ? &inlineValue : nullptr))
                return false;
            continue;
        }
        // Short options, alone or together ("-qv"); one that takes a value takes the rest of
        // the word ("-ofile") or else the next argument.
        for (std::size_t k = 1; k < a.size(); ++k) {
            const OptionDeclaration* s = OptionWithShortName(a[k]);
            const std::string spelling = std::string("-") + a[k];
            if (!s) {
                error = "unknown option " + (k == 1 ? a : spelling + " in " + a);
                return false;
            }
            const std::string rest = a.substr(k + 1);
            const bool restIsValue = s->value && !rest.empty();
            if (!take(*s, spelling, false, restIsValue ? &rest : nullptr))
                return false;
            // The rest of the word has been used as the value, and going on would read its letters
            // as options. In "-qofile", where only o takes a value, q is applied first, then o
            // with "file", and the loop stops.
            if (restIsValue)
                break;
        }
    }
    const CommandDeclaration* command = operands.empty() ? nullptr : FindCommand(operands[0]);
    // Help and version succeed without a command, and skip the operand and misuse checks. A known
    // command is still recorded, an unknown one ignored.
    if (o.help || o.version) {
        if (command)
            o.command = command->command;
        return true;
    }
    if (operands.empty()) {
        error = "no command given";
        return false;
    }
    if (!command) {
        error = "unknown command \"" + operands[0] + "\"";
        return false;
    }
    o.command = command->command;
    const std::vector<std::string> rest(operands.begin() + 1, operands.end());
    if (!ReadOperands(*command, operands[0], rest, o, error))
        return false;
    // This has to wait until the command is known, as options may come before it. Operand errors
    // are therefore reported ahead of a misplaced option.
    for (const OptionDeclaration* s : given) {
        if (!Takes(*command, s->id)) {
            error = MisuseText(*s);
            return false;
        }
    }
    return true;
}

// Lists one field per line, with the second column two spaces past the longest name. With a
// longest name of 10 characters, a 4-character name gets 8 spaces and the column starts after 12.
std::string FieldsText() {
    std::string out;
    std::size_t width = 0;
    for (const Field& f : Fields())
        width = std::max(width, std::string_view(f.name).size());
    for (const Field& f : Fields()) {
        std::string line = f.name;
        // The width is the maximum over the same fields, so this unsigned subtraction gives at
        // least 2 and cannot wrap.
        line.append(width + 2 - line.size(), ' ');
        line += f.accepts ? f.accepts : "(read-only)";
        if (f.secret)
            line += "; hidden in output";
        out += line + "\n";
    }
    return out;
}

}  // namespace cli
