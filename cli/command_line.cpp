/*
 * Holds the option table and the list of commands, answers lookups in both, and turns them into
 * the usage texts, the refusal of a misplaced option and the man page entries. Each table entry
 * carries a `take` function that writes into Options; a false result with `error` filled in means
 * the value was refused. The texts are built by walking the table and asking CommandsTaking which
 * commands list an option, so a change to a command's own list shows up in them without an edit
 * here. Wrapped lays out the plain text, while Roff, RoffValue and RoffEntry do the man page.
 */
#include "cli/command_line.h"

#include <algorithm>

#include "cli/commands/commands.h"

namespace cli {
namespace {

// Matches the exact text, so "949" is taken and "0949" is refused. On a refusal `o.codePage` keeps
// what it held before.
bool TakeCodePage(Options& o, const std::string& cp, bool, std::string& error) {
    if (cp == "1252") {
        o.codePage = codepage::CodePage::Western;
    } else if (cp == "949") {
        o.codePage = codepage::CodePage::Korean;
    } else {
        error = "--codepage is 1252 or 949, not \"" + cp + "\"";
        return false;
    }
    return true;
}

// Stores the parse result before checking it, so after a refusal `o.addPort` may still hold a
// value; go by the returned bool. A name that parses but has no COM number (com == 0) is refused
// because the link AddPort makes is named after that number.
bool TakeAdd(Options& o, const std::string& name, bool, std::string& error) {
    o.addPort = ParsePortName(name);
    if (!o.addPort || o.addPort->com == 0) {
        error = "--add takes a COM port (COMn), not \"" + name + "\"";
        return false;
    }
    return true;
}

// The order of the entries is the order in the help and the man page. Members left out keep their
// null defaults, which is how an entry says it has no details or no negation. The plain flags
// return the assignment itself: `o.json = true` both sets the flag and yields the true that
// reports success.
std::vector<OptionDeclaration> BuildOptions() {
    return {
        {.id = OptionId::Output,
         .shortName = 'o',
         .longName = "output",
         .value = "FILE|DIR|-",
         .help = "where to save the image(s): a regular file, a folder (one file per device, "
                 "named by MAC), or - for standard output, which then holds the image only",
         .details =
             "A file that exists must be a regular file (or a link to one, which stays a "
             "link); a device node, a FIFO or a socket is refused before any device is read. "
             "Several ports, or a trailing slash, name a folder; a second device with the same "
             "MAC gets the port in its file name, in the order the ports are given.",
         .take =
             [](Options& o, const std::string& v, bool, std::string&) {
                 o.output = v;
                 return true;
             }},
        {.id = OptionId::Add,
         .shortName = '\0',
         .longName = "add",
         .value = "COMn",
         .help = "make COMn a link to TARGET: rfc2217://HOST:PORT (a line a server such as "
                 "ser2net offers, its settings set from here), tcp://HOST:PORT (raw: the "
                 "server's settings stand) or a device path; a link already there is left alone",
         .take = TakeAdd},
        {.id = OptionId::Json,
         .shortName = '\0',
         .longName = "json",
         .value = nullptr,
         .help = "print JSON: one object a line for each device or port (set, reset: "
                 "\"changed\" and the \"fields\" changed), or one object for diff",
         .take = [](Options& o, const std::string&, bool, std::string&) { return o.json = true; }},
        {.id = OptionId::Profile,
         .shortName = '\0',
         .longName = "profile",
         .value = "FILE",
         .help = "the fields to set, one FIELD = VALUE a line (at most 1 MiB; each [PORT] "
                 "section once)",
         .details = "A profile that cannot be read or sets nothing is refused; a leading UTF-8 "
                    "byte order mark is skipped; [com5] and [COM5] are the same section.",
         .take =
             [](Options& o, const std::string& v, bool, std::string&) {
                 o.profile = v;
                 return true;
             }},
        {.id = OptionId::Verify,
         .shortName = '\0',
         .longName = "verify",
         .value = nullptr,
         .help = "read back and compare offsets 32-479 with what was sent (the default for set "
                 "and reset)",
         .details = "A difference is an error that names the fields.",
         .negation = "no-verify",
         .negationHelp = "do not read back (the default for write)",
         .take =
             [](Options& o, const std::string&, bool on, std::string&) {
                 // Returns a fixed true instead of the assigned value: --no-verify arrives with
                 // `on` false, and a false result would count as a refusal.
                 o.verify = on;
                 return true;
             }},
        {.id = OptionId::Check,
         .shortName = '\0',
         .longName = "check",
         .value = nullptr,
         .help = "read and compare only: say what would change, write nothing",
         .take = [](Options& o, const std::string&, bool, std::string&) { return o.check = true; }},
        {.id = OptionId::PasswordFile,
         .shortName = '\0',
         .longName = "password-file",
         .value = "FILE|-",
         .help = "the device password: the first line of FILE (- for standard input), at "
                 "most 8 bytes; an empty line removes the password",
         .take =
             [](Options& o, const std::string& v, bool, std::string&) {
                 o.passwordFile = v;
                 return true;
             }},
        {.id = OptionId::AskPassword,
         .shortName = '\0',
         .longName = "ask-password",
         .value = nullptr,
         .help = "the device password, asked twice on the terminal without echo; an empty "
                 "entry removes the password",
         .take = [](Options& o, const std::string&, bool,
                    std::string&) { return o.askPassword = true; }},
        {.id = OptionId::ShowSecrets,
         .shortName = '\0',
         .longName = "show-secrets",
         .value = nullptr,
         .help = "show WEP keys and the account password instead of \"(set)\"",
         .take = [](Options& o, const std::string&, bool,
                    std::string&) { return o.showSecrets = true; }},
        {.id = OptionId::CodePage,
         .shortName = '\0',
         .longName = "codepage",
         .value = "1252|949",
         .help = "the device's code page for texts (default: the locale's)",
         .take = TakeCodePage},
        {.id = OptionId::Quiet,
         .shortName = 'q',
         .longName = "quiet",
         .value = nullptr,
         .help = "only errors on standard error; no progress bar",
         .take = [](Options& o, const std::string&, bool, std::string&) { return o.quiet = true; }},
        {.id = OptionId::Verbose,
         .shortName = 'v',
         .longName = "verbose",
         .value = nullptr,
         .help = "each step on standard error, and each exchange with a device: what was "
                 "sent (>) and received (<), in ms since the step started",
         .details = "Control bytes are shown escaped (\\r, \\n, \\xNN). The device password, "
                    "the account password and the WEP keys are never shown: a write shows "
                    "how many of their bytes it sends, a read shows their digits as *.",
         .take = [](Options& o, const std::string&, bool,
                    std::string&) { return o.verbose = true; }},
        {.id = OptionId::Log,
         .shortName = '\0',
         .longName = "log",
         .value = "FILE",
         .help = "save each exchange with a device in FILE, as -v shows it (secrets left out)",
         .details = "FILE is created or emptied before any device is opened; several ports "
                    "write into it side by side, each line headed by its port.",
         .take =
             [](Options& o, const std::string& v, bool, std::string& error) {
                 // An empty name is caught here, whereas the other options that take a file name
                 // store whatever they are given.
                 if (v.empty()) {
                     error = "--log needs a file name";
                     return false;
                 }
                 o.logFile = v;
                 return true;
             }},
        {.id = OptionId::Help,
         .shortName = 'h',
         .longName = "help",
         .value = nullptr,
         .help = "the usage; after a command, its operands and options",
         .take = [](Options& o, const std::string&, bool, std::string&) { return o.help = true; }},
        {.id = OptionId::Version,
         .shortName = '\0',
         .longName = "version",
         .value = nullptr,
         .help = "the version",
         .take = [](Options& o, const std::string&, bool,
                    std::string&) { return o.version = true; }},
    };
}

// Help starts after 28 columns and lines end at 92, which leaves 64 columns for the help text.
constexpr std::size_t kHelpColumn = 28;
constexpr std::size_t kLineWidth = 92;

// `text` from `column` on, wrapped at word boundaries; the first line continues `line`.
std::string Wrapped(std::string line, const std::string& text, std::size_t column) {
    std::string out;
    // At least two blanks must separate the line from the column. "  -o, --output FILE|DIR|-" has
    // 25 characters, and 25 + 2 fits in 28, so its help follows on the same line; "
    // --password-file FILE|-" has 28 and gets a line of its own. An empty line is never flushed,
    // which lets a caller pass "" with column 0.
    if (!line.empty() && line.size() + 2 > column) {
        out += line + "\n";
        line.clear();
    }
    // Pads up to the column: a line of 25 characters gets 3 blanks, a line just flushed gets all
    // 28.
    line.append(column - std::min(column, line.size()), ' ');
    // Marks where the text begins on the current line. A size above it means a word is already
    // there, which the loop uses to decide on both the break and the blank.
    std::size_t lineStart = line.size();
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(pos, end - pos);
        // The 1 is the blank before the word: at 80 characters a word of 11 makes 92 and fits, one
        // of 12 starts a new line. A word too long for any line is not broken; it stands alone and
        // runs over the width.
        if (line.size() > lineStart && line.size() + 1 + word.size() > kLineWidth) {
            out += line + "\n";
            line.assign(column, ' ');
            lineStart = line.size();
        }
        if (line.size() > lineStart)
            line += ' ';
        line += word;
        // Skips the blank that ended the word. After the last word this is past the end of the
        // text, which ends the loop.
        pos = end + 1;
    }
    return out + line + "\n";
}

// "read", "write and set", "ports, scan, read and diff".
std::string Listed(const std::vector<std::string>& items) {
    // With four items, i = 1 and 2 put a comma and i = 3 puts "and". A single item gets no
    // separator, and an empty list gives an empty string.
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += i + 1 == items.size() ? " and " : ", ";
        out += items[i];
    }
    return out;
}

// Looks only at the commands' own lists, so a common option that no command lists gives an empty
// result. OptionHelp and RoffEntry therefore test IsCommonOption before they use the names.
std::vector<std::string> CommandsTaking(OptionId id) {
    std::vector<std::string> names;
    for (const CommandDeclaration* c : DeclaredCommands()) {
        if (std::find(c->options.begin(), c->options.end(), id) != c->options.end())
            names.emplace_back(c->name);
    }
    return names;
}

// Compares `longName` with `s.longName` as pointers, not as text, so callers must pass the
// declaration's own member. The negation gets neither the short name nor the value; four blanks,
// as wide as "-o, ", keep the long names aligned.
std::string Spelling(const OptionDeclaration& s, const char* longName) {
    std::string text = s.shortName && longName == s.longName ? std::string("-") + s.shortName + ", "
                                                             : std::string("    ");
    text += std::string("--") + longName;
    if (s.value && longName == s.longName)
        text += std::string(" ") + s.value;
    return text;
}

// The help lines of one option; `withCommands`: the commands that take it go before its help.
std::string OptionHelp(const OptionDeclaration& s, bool withCommands) {
    // Stays empty in one command's own help, where naming the commands would add nothing, and for
    // the common options. Otherwise the same prefix goes before the help of both the option and
    // its negation.
    std::string prefix;
    if (withCommands && !IsCommonOption(s.id))
        prefix = Listed(CommandsTaking(s.id)) + ": ";
    std::string out = Wrapped("  " + Spelling(s, s.longName), prefix + s.help, kHelpColumn);
    if (s.negation)
        out += Wrapped("  " + Spelling(s, s.negation), prefix + s.negationHelp, kHelpColumn);
    return out;
}

// Decides whether a command's help carries kPortNote. TwoSides is not among the rules here, so
// diff's help goes without the note and relies on its summary to say that A and B may be ports. A
// new operand rule that reads ports has to be added by hand.
bool TakesPorts(const CommandDeclaration& c) {
    return c.rule == OperandRule::Ports || c.rule == OperandRule::SomePorts ||
           c.rule == OperandRule::PortsAndAssignments || c.rule == OperandRule::PortAndImage;
}

// Changes only a first letter from a to z, without regard to the locale; any other start, or an
// empty text, comes back as it is.
std::string Capitalized(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// roff: a backslash is \e, a minus is \-, and a line may not start with a control character.
std::string Roff(const std::string& text, bool minus) {
    // `minus` is true for spellings and values, where the dash must come out as a real minus that
    // can be copied into a shell, and false for prose, where hyphens stay hyphens.
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-' && minus)
            out += "\\-";
        else
            out += c;
    }
    // "\&" prints nothing but moves the dot or quote away from the start of the line. Only the
    // first character of the whole text is looked at, so the text has to be a single line.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

// A value's name in roff: names to put in (FILE) in italics, literal choices (949) in bold.
std::string RoffValue(const std::string& value) {
    std::string out;
    std::size_t pos = 0;
    // The `<=` lets an empty last part through, after a trailing bar or for an empty value.
    // "FILE|DIR|-" has 10 characters and gives parts at 0, 5 and 9; then `pos` becomes 11 and the
    // loop ends.
    while (pos <= value.size()) {
        std::size_t end = value.find('|', pos);
        if (end == std::string::npos)
            end = value.size();
        const std::string part = value.substr(pos, end - pos);
        // A name starts with a capital (FILE, COMn); a literal does not (949, -).
        const bool name = !part.empty() && part[0] >= 'A' && part[0] <= 'Z';
        out += (pos ? "|" : "") + std::string(name ? "\\fI" : "\\fB") + Roff(part, true) + "\\fR";
        pos = end + 1;
    }
    return out;
}

std::string RoffEntry(const OptionDeclaration& s, const char* longName, const char* help,
                      const char* details) {
    std::string head;
    if (s.shortName && longName == s.longName)
        head += std::string("\\fB\\-") + s.shortName + "\\fR, ";
    // Roff runs on the name alone, before the font changes go around it, because it would escape
    // their backslashes too.
    head += "\\fB" + Roff(std::string("--") + longName, true) + "\\fR";
    if (s.value && longName == s.longName)
        head += " " + RoffValue(s.value);
    std::string text = help;
    if (!IsCommonOption(s.id))
        text = Listed(CommandsTaking(s.id)) + ": " + text;
    // The help texts carry no full stop of their own, so it is added here, and the details follow
    // as further sentences.
    text += ".";
    if (details)
        text += std::string(" ") + details;
    // .TP takes the next line as the tag and what follows as the indented body, so `head` must
    // stay on one line.
    return ".TP\n" + head + "\n" + Roff(text, false) + "\n";
}

}  // namespace

// Built on the first call and not changed afterwards, so references to its entries stay valid.
const std::vector<OptionDeclaration>& DeclaredOptions() {
    static const std::vector<OptionDeclaration> options = BuildOptions();
    return options;
}

// An id added to OptionId needs an entry in BuildOptions as well: without one, the last line would
// hand back the first entry, --output.
const OptionDeclaration& DeclarationOf(OptionId id) {
    for (const OptionDeclaration& s : DeclaredOptions()) {
        if (s.id == id)
            return s;
    }
    return DeclaredOptions().front();  // every id is in the table
}

// Commands need not list these ids, and no command names are put before their help.
bool IsCommonOption(OptionId id) {
    return id == OptionId::Quiet || id == OptionId::Verbose || id == OptionId::Help ||
           id == OptionId::Version;
}

// Also true for Version with any command, which is why CommandUsageText leaves that option out
// itself.
bool Takes(const CommandDeclaration& command, OptionId id) {
    return IsCommonOption(id) ||
           std::find(command.options.begin(), command.options.end(), id) != command.options.end();
}

// Keeps the addresses of the declarations the command functions return, so those must outlive
// every use; a function-local static, as in DiffCommand, does. This order is also the one in which
// CommandsTaking names the commands.
const std::vector<const CommandDeclaration*>& DeclaredCommands() {
    static const std::vector<const CommandDeclaration*> commands = {
        &PortsCommand(), &ScanCommand(),  &ReadCommand(), &WriteCommand(),
        &SetCommand(),   &ResetCommand(), &DiffCommand(), &FieldsCommand()};
    return commands;
}

// Compares the whole text with case: "Diff" or "dif" finds nothing and gives null, which the
// caller must expect.
const CommandDeclaration* FindCommand(std::string_view name) {
    for (const CommandDeclaration* c : DeclaredCommands()) {
        if (name == c->name)
            return c;
    }
    return nullptr;
}

// A Command value that no declaration carries would come back as the first command, ports, so each
// new one has to be entered in DeclaredCommands.
const CommandDeclaration& DeclarationOf(Command command) {
    for (const CommandDeclaration* c : DeclaredCommands()) {
        if (c->command == command)
            return *c;
    }
    return *DeclaredCommands().front();
}

std::string UsageText() {
    std::string out = R"TEXT(Usage: rallyconf-cli [OPTIONS] COMMAND [ARGUMENTS]

Reads, writes, sets, resets and verifies Tavlink device servers on serial ports, and
their 480-byte configuration images in files.

Commands:
)TEXT";
    for (const CommandDeclaration* c : DeclaredCommands()) {
        std::string line = std::string("  ") + c->name;
        // Tests the first character, not the pointer: a command without operands must declare "",
        // as fields does, and never null.
        if (*c->operands)
            line += std::string(" ") + c->operands;
        // "  ports [--add COMn TARGET]" has 27 characters, too many for the two blanks before
        // column 28, so its summary starts on the next line. "  diff A B" has 10 and is padded by
        // 18.
        out += Wrapped(line, c->summary, kHelpColumn);
    }
    // The details of set are added without a null test, unlike in CommandUsageText, so that
    // command must keep a text there.
    out += std::string("\n") + kPortNote + "\n" + SetCommand().details;
    out += "\nOptions:\n";
    for (const OptionDeclaration& s : DeclaredOptions())
        out += OptionHelp(s, true);
    out += R"TEXT(
'rallyconf-cli COMMAND --help' shows one command's operands and options.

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
    return out;
}

// The negation is tested first, so an option with two long spellings is named by both, as in
// "--verify and --no-verify are for ...". Meant for options that commands list themselves; for a
// common one nothing might follow "for".
std::string MisuseText(const OptionDeclaration& s) {
    std::string name;
    if (s.negation)
        name = std::string("--") + s.longName + " and --" + s.negation + " are";
    else if (s.shortName)
        name = std::string("-") + s.shortName + " is";
    else
        name = std::string("--") + s.longName + " is";
    return name + " for " + Listed(CommandsTaking(s.id));
}

std::string CommandUsageText(const CommandDeclaration& c) {
    std::string out = std::string("Usage: rallyconf-cli ") + c.name;
    if (*c.operands)
        out += std::string(" ") + c.operands;
    out += " [OPTIONS]\n\n";
    // Column 0 gives a paragraph without indent, still wrapped at 92. The summary starts in lower
    // case and has no full stop, as the list of commands needs it, so both are put right here.
    out += Wrapped("", Capitalized(c.summary) + ".", 0);
    if (TakesPorts(c))
        out += std::string("\n") + kPortNote;
    if (c.details)
        out += std::string("\n") + c.details;
    out += "\nOptions:\n";
    for (const OptionDeclaration& s : DeclaredOptions()) {
        if (s.id != OptionId::Version && Takes(c, s.id))
            out += OptionHelp(s, false);
    }
    out += "\nExit codes: see 'rallyconf-cli --help'.\n";
    return out;
}

std::string OptionsRoff() {
    std::string out;
    for (const OptionDeclaration& s : DeclaredOptions()) {
        // The details go under the main spelling only; the negation gets null so that they are not
        // printed twice.
        out += RoffEntry(s, s.longName, s.help, s.details);
        if (s.negation)
            out += RoffEntry(s, s.negation, s.negationHelp, nullptr);
    }
    return out;
}

}  // namespace cli
