/*
 * Turns FIELD=VALUE text from the command line and from profiles into assignments, then works out
 * the text one device gets from each. Parsing checks only the shape of a line and the spelling of
 * a field name; the value stays raw, so a bad list or pattern is reported when ResolveValue runs
 * for a device. AssignmentsForPort merges the levels for one port, and ResolveValue splits the raw
 * value, picks the device's entry and expands its pattern. Functions share no state: each reports
 * failure through its return value and an error text.
 */
#include "cli/assignments.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>

#include "cli/ports.h"

namespace cli {
namespace {

// The carriage return counts as white space, so profiles with CRLF line ends parse like those with
// LF; the newline itself is already consumed by the line splitting in ParseProfile.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The result is a view into the caller's text, valid only as long as that text is.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Checks spelling only, not whether such a field exists. An empty name is refused, so "=5" fails
// here.
bool IsFieldName(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s) {
        // The casts matter: a plain char may be negative for bytes above 127, and passing such a
        // value to the cctype functions is undefined.
        if (!(std::islower(static_cast<unsigned char>(c)) ||
              std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    }
    return true;
}

// A double-quoted text starting at s[0]: its contents, and where the closing quote is.
std::optional<std::string> Unquote(std::string_view s, std::size_t& end, std::string& error) {
    std::string out;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            // The index is relative to s, which begins at the opening quote: for "ab" in quotes it
            // is 3. Callers use it to look at what follows the quote.
            end = i;
            return out;
        }
        // The escaped character is consumed here, so \" does not end the text. A backslash that is
        // the last character has nothing to escape; it is kept, and the loop then ends in the
        // unclosed-quote error.
        if (c == '\\' && i + 1 < s.size()) {
            const char e = s[++i];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                default:
                    out += e;  // \" and \\ (and any other character as itself)
                    break;
            }
            continue;
        }
        out += c;
    }
    error = "a quote is not closed";
    return std::nullopt;
}

// The entries a value stands for: one for a plain or quoted text, several for a list.
struct ValueEntries {
    // Tells a list of one from a plain text: [a] is accepted only for a run of one port, while a
    // gives every port the same value.
    bool list = false;
    std::vector<std::string> items;
};

// The first character decides the form: a quote, a bracket, or anything else for bare text.
// Patterns are left unexpanded in the entries, so braces pass through here unchanged.
std::optional<ValueEntries> ParseValueEntries(std::string_view value, std::string& error) {
    ValueEntries entries;
    if (!value.empty() && value.front() == '"') {
        std::size_t end = 0;
        auto text = Unquote(value, end, error);
        if (!text)
            return std::nullopt;
        // White space may follow the closing quote, nothing else: "a" b is an error rather than a
        // silently shortened value.
        if (!Trim(value.substr(end + 1)).empty()) {
            error = "text after the closing quote";
            return std::nullopt;
        }
        entries.items.push_back(*text);
        return entries;
    }
    // Bare text is taken whole, without trimming, and an empty value becomes one empty entry, so
    // entries.items[0] exists for anything that is not a list.
    if (value.empty() || value.front() != '[') {
        entries.items.emplace_back(value);
        return entries;
    }
    entries.list = true;
    std::size_t i = 1;
    // Each pass reads one entry and its separator. For [a,b], the first pass stops at the comma
    // (2) and moves i to 3, the second stops at the bracket (4) and leaves i at 5, the end of the
    // value.
    for (;;) {
        while (i < value.size() && IsSpace(value[i]))
            ++i;
        if (i >= value.size()) {
            error = "a list is not closed with ]";
            return std::nullopt;
        }
        // Only a bracket before any entry ends the list here. After a comma it falls through and
        // yields an empty entry, so [a,] has two entries, the second empty.
        if (value[i] == ']' && entries.items.empty()) {
            ++i;
            break;
        }
        std::string item;
        if (value[i] == '"') {
            std::size_t end = 0;
            auto text = Unquote(value.substr(i), end, error);
            if (!text)
                return std::nullopt;
            item = *text;
            // The quote's position counts from the substring that began at i, so adding it plus
            // one lands just after the closing quote. Commas and brackets inside the quotes are
            // thereby skipped.
            i += end + 1;
            while (i < value.size() && IsSpace(value[i]))
                ++i;
        } else {
            const std::size_t stop = value.find_first_of(",]", i);
            if (stop == std::string_view::npos) {
                error = "a list is not closed with ]";
                return std::nullopt;
            }
            item = std::string(Trim(value.substr(i, stop - i)));
            i = stop;
        }
        entries.items.push_back(item);
        if (i < value.size() && value[i] == ',') {
            ++i;
            continue;
        }
        if (i < value.size() && value[i] == ']') {
            ++i;
            break;
        }
        // Reached only after a quoted entry, since a bare one stops exactly on a comma or a
        // bracket.
        error = "list entries are separated by commas";
        return std::nullopt;
    }
    if (!Trim(value.substr(i)).empty()) {
        error = "text after the list's ]";
        return std::nullopt;
    }
    if (entries.items.empty()) {
        error = "an empty list";
        return std::nullopt;
    }
    return entries;
}

// Copies the pattern while replacing each {name}. Substituted text is not scanned again, so braces
// in a port name stay as they are. Doubled braces give single ones: {{10}} comes out as the text
// {10}, with no number added.
std::optional<std::string> ExpandPattern(std::string_view pattern, const DeviceSlot& slot,
                                         std::string& error) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // The brace that closes a name never arrives here, because the loop jumps past it; one
        // that does is either half of a }} pair or a mistake.
        if (c == '}') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '}') {
                out += '}';
                ++i;
                continue;
            }
            error = "a lone } (write }} for the character)";
            return std::nullopt;
        }
        if (c != '{') {
            out += c;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        const std::size_t close = pattern.find('}', i);
        if (close == std::string_view::npos) {
            error = "a { is not closed (write {{ for the character)";
            return std::nullopt;
        }
        const std::string_view name = pattern.substr(i + 1, close - i - 1);
        if (name == "port") {
            out += slot.port;
        } else if (name == "mac") {
            // The nine-digit limit keeps std::stoll from throwing on a number out of range, and
            // the digits-only test keeps it from throwing on text. With index 2, {10} gives 12;
            // leading zeros are not kept, so {010} gives 12 too.
            out += slot.mac;
        } else if (!name.empty() && name.size() <= 9 &&
                   name.find_first_not_of("0123456789") == std::string_view::npos) {
            out += std::to_string(std::stoll(std::string(name)) + slot.index);
        } else {
            error = "{" + std::string(name) + "} is not {N}, {port} or {mac}";
            return std::nullopt;
        }
        // Leaves i on the closing brace; the loop's increment then steps over it.
        i = close;
    }
    return out;
}

// Where a profile line's value ends: at a '#' outside quotes that follows white space.
std::string_view StripComment(std::string_view value) {
    bool quoted = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (quoted) {
            // Skips the escaped character, so \" does not end the quoted stretch and a # after it
            // is still part of the text.
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            // A # directly after other text is kept: a#b stays whole, while "T2S # hall" is cut at
            // index 4 and trimmed to "T2S".
            quoted = true;
        } else if (c == '#' && i > 0 && IsSpace(value[i - 1])) {
            return Trim(value.substr(0, i));
        }
    }
    return value;
}

}  // namespace

std::optional<Assignment> ParseAssignmentArgument(std::string_view argument, std::string& error) {
    // The first = splits the argument, so the value may hold more of them: comment=a=b sets
    // comment to a=b.
    const std::size_t eq = argument.find('=');
    if (eq == std::string_view::npos) {
        error = "\"" + std::string(argument) + "\" is not FIELD=VALUE";
        return std::nullopt;
    }
    const std::string_view field = argument.substr(0, eq);
    if (!IsFieldName(field)) {
        error = "\"" + std::string(field) + "\" is not a field name (lower case, digits, _)";
        return std::nullopt;
    }
    // The empty port makes the assignment hold for every port of the run.
    return Assignment{std::string(field), std::string(argument.substr(eq + 1)), "command line", {}};
}

// Assignments are appended as lines are read, so on failure `out` may already hold those from the
// lines before the bad one.
bool ParseProfile(std::string_view text, const std::string& name, std::vector<Assignment>& out,
                  std::string& error) {
    std::string section;
    std::map<std::pair<std::string, std::string>, int> seen;      // (section, field) -> line
    std::map<std::string, std::pair<std::string, int>> sections;  // port -> (as written, line)
    int lineNumber = 0;
    std::size_t pos = 0;
    // A byte order mark, as some editors write at the start of a UTF-8 file.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        pos = 3;
    // The bound is inclusive and the last line sets pos to size + 1, which ends the loop. Text
    // that ends in a newline gets one more pass over an empty line, which is skipped.
    while (pos <= text.size()) {
        const std::size_t nl = text.find('\n', pos);
        const std::string_view raw =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNumber;
        const std::string where = name + ":" + std::to_string(lineNumber);
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const std::string_view body = StripComment(line);
            if (body.size() < 2 || body.back() != ']') {
                error = where + ": a section is [PORT]";
                return false;
            }
            std::string_view port = Trim(body.substr(1, body.size() - 2));
            // Declared outside the block below because `port` may become a view into it and is
            // used until the end of this section's handling.
            std::string unquoted;
            if (!port.empty() && port.front() == '"') {
                std::size_t end = 0;
                auto q = Unquote(port, end, error);
                if (!q) {
                    error = where + ": " + error;
                    return false;
                }
                unquoted = *q;
                port = unquoted;
            }
            const auto parsed = ParsePortName(port);
            if (!parsed) {
                error = where + ": [" + std::string(port) +
                        "] is not a port (sections are COMn or a device path)";
                return false;
            }
            // [com5] is COM5: a second section for the same port would silently override
            // the first's values, whichever came later.
            const std::string key = parsed->Display();
            // When the key exists, emplace leaves the old entry in place, so `it` gives the first
            // section's spelling and line for the message.
            auto [it, fresh] = sections.emplace(key, std::make_pair(std::string(port), lineNumber));
            if (!fresh) {
                error = where + ": [" + std::string(port) + "] is " +
                        (it->second.first == port ? "already a section"
                                                  : "the same port as [" + it->second.first + "]") +
                        " on line " + std::to_string(it->second.second);
                return false;
            }
            // Keeps the port as written, not its normalised form; AssignmentsForPort matches it
            // through SamePortName. As a port can have only one section, the spelling is still a
            // unique key in `seen`.
            section = std::string(port);
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            error = where + ": expected FIELD = VALUE";
            return false;
        }
        const std::string field(Trim(line.substr(0, eq)));
        if (!IsFieldName(field)) {
            error = where + ": \"" + field + "\" is not a field name";
            return false;
        }
        // Leading white space has to go first, since ParseValueEntries recognises a quoted text or
        // a list by its very first character.
        const std::string_view value = StripComment(Trim(line.substr(eq + 1)));
        // Keyed by section as well as field, so a field may appear at the top and again under a
        // port, but not twice in the same place.
        auto [it, fresh] = seen.emplace(std::make_pair(section, field), lineNumber);
        if (!fresh) {
            error = where + ": " + field + " is already set on line " + std::to_string(it->second);
            return false;
        }
        out.push_back({field, std::string(value), where, section});
    }
    return true;
}

bool LoadProfile(const std::string& path, std::vector<Assignment>& out, std::string& error) {
    // Read with a cap: /dev/zero or a wrong file must not grow memory without end. A pipe
    // (a shell's <(...)) is read like a file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read the profile " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    char buf[65536];
    // Failures leave the loop through this flag instead of returning, so the descriptor is closed
    // on every path.
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // The message is built before the close, which could change errno.
            error = "cannot read the profile " + path + ": " + std::strerror(errno);
            ok = false;
            break;
        }
        if (n == 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
        // Checked after each chunk, so the text outgrows the limit by at most one buffer. A
        // profile of exactly 1048576 bytes is accepted.
        if (text.size() > kProfileLimit) {
            error = "the profile " + path + " is larger than " +
                    std::to_string(kProfileLimit >> 20) + " MiB; a profile is a short text";
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (!ok)
        return false;
    // The caller's vector may already hold assignments, so "sets nothing" is judged by growth, not
    // by emptiness.
    const std::size_t before = out.size();
    if (!ParseProfile(text, path, out, error))
        return false;
    if (out.size() == before) {
        // Taking it as "nothing to set" would write the device with none of what was meant.
        error = "the profile " + path + " sets nothing" +
                (text.empty() ? std::string(" (it is empty)") : std::string());
        return false;
    }
    return true;
}

// Names are compared in parsed form when both parse; otherwise they must match character for
// character.
bool SamePortName(std::string_view a, std::string_view b) {
    const auto pa = ParsePortName(a);
    const auto pb = ParsePortName(b);
    if (pa && pb)
        return *pa == *pb;
    return a == b;
}

// Each check that fails clears `entries`, which skips the later steps and keeps the first reason
// in `why`. The origin and field are put in front once, at the end, giving for example
// "site.ini:12: local_ip: an empty list".
std::optional<std::string> ResolveValue(const Assignment& assignment, const DeviceSlot& slot,
                                        std::string& error) {
    std::string why;
    auto entries = ParseValueEntries(assignment.value, why);
    if (entries && entries->list && !assignment.port.empty()) {
        why = "a list has no place in a port's own section";
        entries.reset();
    }
    if (entries && entries->list && static_cast<int>(entries->items.size()) != slot.count) {
        why = "the list has " + std::to_string(entries->items.size()) + " entries for " +
              std::to_string(slot.count) + " port(s)";
        entries.reset();
    }
    std::optional<std::string> value;
    if (entries) {
        const std::string& item =
            entries->items[entries->list ? static_cast<std::size_t>(slot.index) : 0];
        // Expansion comes after the list is split, so each entry may carry its own pattern.
        value = ExpandPattern(item, slot, why);
    }
    if (!value)
        error = assignment.origin + ": " + assignment.field + ": " + why;
    return value;
}

// Searches the raw value, so {mac} in a single list entry marks the whole assignment as depending
// on the device.
bool DependsOnDevice(const Assignment& assignment) {
    return assignment.value.find("{mac}") != std::string::npos;
}

std::optional<std::vector<Assignment>> AssignmentsForPort(
    const std::vector<Assignment>& profile, const std::vector<Assignment>& commandLine,
    std::string_view port, std::string& error) {
    std::vector<Assignment> out;
    std::map<std::string, std::size_t> at;     // field -> index in out
    std::map<std::string, std::string> given;  // field -> origin, command line
    // A later value replaces the earlier one in its original position, so a field keeps the place
    // where it was first named. The three loops below therefore have to run from the weakest level
    // to the strongest.
    auto put = [&](const Assignment& a) {
        auto it = at.find(a.field);
        if (it == at.end()) {
            at.emplace(a.field, out.size());
            out.push_back(a);
        } else {
            out[it->second] = a;
        }
    };
    for (const Assignment& a : profile) {
        if (a.port.empty())
            put(a);
    }
    for (const Assignment& a : profile) {
        if (!a.port.empty() && SamePortName(a.port, port))
            put(a);
    }
    for (const Assignment& a : commandLine) {
        // Needs its own map: `at` also holds fields from the profile, which the command line may
        // override. Duplicates within a profile are refused earlier, in ParseProfile.
        auto [it, fresh] = given.emplace(a.field, a.origin);
        if (!fresh) {
            error = a.field + " is given twice on the command line";
            return std::nullopt;
        }
        put(a);
    }
    return out;
}

}  // namespace cli
