// rallyconf-cli set: named fields changed with the window's checks, written, verified.

#include "cli/commands/commands.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

#include "cli/assignments.h"
#include "cli/changes.h"
#include "cli/commands/port_outcome.h"
#include "cli/exit_codes.h"
#include "cli/jobs.h"
#include "config/scramble.h"

namespace cli {

namespace {

// The field changes of one device: each value resolved for it and parsed; what is refused is
// added to `errors`.
std::optional<std::vector<FieldChange>> ResolveChanges(const std::vector<Assignment>& assignments,
                                                       const DeviceSlot& slot,
                                                       const FieldContext& context,
                                                       std::vector<std::string>& errors) {
    // A refused assignment is skipped rather than ending the loop, so that one run can name
    // several faults.
    std::vector<FieldChange> changes;
    for (const Assignment& a : assignments) {
        const Field* f = FindField(a.field);
        if (!f) {
            errors.push_back(a.origin + ": unknown field \"" + a.field +
                             "\" ('rallyconf-cli fields' lists them)");
            continue;
        }
        if (!f->settable()) {
            errors.push_back(a.origin + ": " + a.field + " is read-only");
            continue;
        }
        std::string error;
        // ResolveValue's error is passed on as it stands, while a parse error gets the
        // assignment's origin put in front.
        const auto text = ResolveValue(a, slot, error);
        if (!text) {
            errors.push_back(error);
            continue;
        }
        const auto value = f->parse(*f, *text, context, error);
        if (!value) {
            errors.push_back(a.origin + ": " + error);
            continue;
        }
        changes.push_back({f, *value});
    }
    // This looks at the whole list, including errors it held on entry. RunSet shares one list
    // between the ports in its first pass, so after one refusal the later ports yield nullopt too,
    // even with good values of their own.
    if (!errors.empty())
        return std::nullopt;
    return changes;
}

// The device password holds at most 8 bytes; a longer one is refused rather than cut.
constexpr std::size_t kMaxPasswordBytes = 8;

// The first line of `text`, its one line end dropped.
std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    return line;
}

// One entry typed on the terminal with echo off; nullopt at end of input.
std::optional<std::string> AskHidden(const char* prompt) {
    // The prompt goes to standard error, which keeps it out of redirected output.
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    termios saved{};
    // This fails when standard input is not a terminal; the settings are then neither changed nor
    // restored.
    const bool tty = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also discards input typed but not yet read, so keys pressed before the prompt
        // do not become part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    // An empty line still counts as an entry; only a failed read gives nullopt. The caller needs
    // the difference, since empty means no password.
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    if (tty)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // With echo off the Enter key does not move the cursor, so the line is ended here.
    std::fputs("\n", stderr);
    if (!got)
        return std::nullopt;
    return line;
}

// What the password options ask for, decided as the window's Change PWD decides it; nullopt
// with the exit code in `code` when refused (nothing is sent then).
std::optional<PasswordOutcome> PasswordAsked(const Options& o, Terminal& term, int& code) {
    std::string first;
    std::string second;
    if (!o.passwordFile.empty()) {
        std::string text;
        if (o.passwordFile == "-") {
            text.assign(std::istreambuf_iterator<char>(std::cin), {});
        } else {
            std::ifstream in(o.passwordFile, std::ios::binary);
            if (!in) {
                term.Error("cannot read the password file " + o.passwordFile);
                code = kExitRefused;
                return std::nullopt;
            }
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        // A file holds the password once; filling both entries from it means the comparison below
        // cannot find them different.
        first = second = FirstLine(text);
    } else {
        if (isatty(STDIN_FILENO) != 1) {
            term.Error("--ask-password needs a terminal (use --password-file FILE|- "
                       "otherwise)");
            code = kExitUsage;
            return std::nullopt;
        }
        const auto a = AskHidden("New password (empty: none): ");
        // The second prompt is skipped when input ended at the first.
        const auto b = a ? AskHidden("Retype the password: ") : std::nullopt;
        if (!a || !b) {
            term.Error("no password given; nothing sent");
            code = kExitRefused;
            return std::nullopt;
        }
        first = *a;
        second = *b;
    }
    for (const std::string* p : {&first, &second}) {
        // The limit counts bytes, not characters: in UTF-8 "éééé" is 8 bytes and passes, while a
        // fifth "é" makes 10 and is refused.
        if (p->size() > kMaxPasswordBytes) {
            term.Error("the password is longer than 8 bytes; nothing sent");
            code = kExitRefused;
            return std::nullopt;
        }
        if (p->find('\0') != std::string::npos) {
            term.Error("the password holds a zero byte; nothing sent");
            code = kExitRefused;
            return std::nullopt;
        }
    }
    const PasswordOutcome outcome = ChangePasswordOutcome(false, first, second);
    if (outcome.kind == PasswordOutcome::Kind::kMismatch) {
        term.Error("the two passwords differ; nothing sent");
        code = kExitRefused;
        return std::nullopt;
    }
    return outcome;
}

// A MAC of the right length, for checking values before any device is read.
constexpr const char* kPlaceholderMac = "000000000000";

}  // namespace

namespace {

constexpr const char* kValues = R"TEXT(Values for set (and for profile lines, FIELD = VALUE):
  FIELD=VALUE               the same for every port
  FIELD=[V1,V2,...]         one entry per port, in the order the ports are given
  FIELD=...{N}...           {N} is N plus the port's place (0, 1, ...); {port} the port
                            as given, {mac} the device's MAC (12 hex digits); {{ }} braces
  FIELD="..."               a text as written (\" and \\ inside)
A profile may hold [PORT] sections, whose lines apply to that port only.
)TEXT";

}  // namespace

const CommandDeclaration& SetCommand() {
    static const CommandDeclaration declaration{
        .command = Command::Set,
        .name = "set",
        .operands = "PORT... [FIELD=VALUE...]",
        .summary = "read, change the named fields, check, write, verify; a device already as "
                   "asked is not written",
        .rule = OperandRule::PortsAndAssignments,
        .options = {OptionId::Profile, OptionId::PasswordFile, OptionId::AskPassword,
                    OptionId::Verify, OptionId::Check, OptionId::Json, OptionId::CodePage,
                    OptionId::Log},
        .details = kValues,
        .run = RunSet};
    return declaration;
}

// Works in two passes. The first resolves each port's assignments with a placeholder MAC, looks
// for shared addresses and takes the password; a refusal there ends the command with no port
// opened. The second runs as jobs: each reads its device, resolves the same assignments with the
// real MAC, applies them to what was read and writes only if the image changes. A refusal there
// fails that job with nothing written to its device.
int RunSet(const Options& o, Terminal& term, const FieldContext& context) {
    std::vector<Assignment> profile;
    std::string error;
    if (!o.profile.empty() && !LoadProfile(o.profile, profile, error)) {
        term.Error(error);
        return kExitRefused;
    }
    // Everything that can be judged without the devices is judged before any port opens.
    const int count = static_cast<int>(o.ports.size());
    // perPort[i] belongs to the i-th port given; the read callback looks it up by the same index.
    std::vector<std::vector<Assignment>> perPort;
    std::vector<std::string> errors;
    std::map<std::string, std::string> localIps;  // address -> port
    for (int i = 0; i < count; ++i) {
        const std::string name = o.ports[static_cast<std::size_t>(i)].Display();
        auto assignments = AssignmentsForPort(profile, o.assignments, name, error);
        if (!assignments) {
            term.Error(error);
            return kExitUsage;
        }
        const DeviceSlot slot{i, count, name, kPlaceholderMac};
        const auto changes = ResolveChanges(*assignments, slot, context, errors);
        if (changes) {
            for (const Assignment& a : *assignments) {
                // A value that depends on the device was resolved with the placeholder MAC, the
                // same for each port, so comparing it here would report clashes that are not real.
                if (a.field != "local_ip" || DependsOnDevice(a))
                    continue;
                // Dereferenced without a test because ResolveChanges has just resolved the same
                // assignment with the same slot.
                const std::string ip = *ResolveValue(a, slot, error);
                // emplace leaves an existing entry alone, so on a clash it->second is still the
                // port that took the address first.
                auto [it, fresh] = localIps.emplace(ip, name);
                if (!fresh) {
                    errors.push_back("local_ip " + ip + " is given to both " + it->second +
                                     " and " + name +
                                     " (use a list or a pattern such as "
                                     "10.1.0.{10})");
                }
            }
        }
        perPort.push_back(std::move(*assignments));
    }
    if (!errors.empty()) {
        // A bad value meant for all ports fails with the same text for each; the set prints it
        // once, and walking the vector keeps the order found.
        std::set<std::string> shown;
        for (const std::string& e : errors) {
            if (shown.insert(e).second)
                term.Error(e);
        }
        return kExitRefused;
    }
    std::optional<PasswordOutcome> password;
    // Asked once for all the ports, and only after the values have passed, so nobody types a
    // password for a run that is about to be refused.
    if (!o.passwordFile.empty() || o.askPassword) {
        int refusal = kExitRefused;
        password = PasswordAsked(o, term, refusal);
        if (!password)
            return refusal;
    }

    JobSet set(term, true);
    for (const PortName& p : o.ports)
        set.Add(p, NeedsPrefix(o));
    // Counts on jobs() keeping the order of the Add calls: the index picks the entry of perPort
    // and is the port's place for lists and {N}.
    int index = 0;
    std::map<const Job*, int> indexOf;
    for (const auto& j : set.jobs())
        indexOf[j.get()] = index++;
    std::map<const Job*, PortOutcome> outcomes;
    const int code = set.Run([&](Job& job) {
        const int i = indexOf[&job];
        job.Plan(o.check ? 1 : o.Verify() ? 3 : 2);
        // `i` is copied because it is a local of the job callback, which may have returned by the
        // time the port is open; `count` and perPort live until Run returns.
        job.Open([&, i] {
            job.Read([&, i](const DeviceView& read) {
                std::vector<std::string> problems;
                const DeviceSlot slot{i, count, job.name(), FormatMac(read.image, "")};
                const auto changes =
                    ResolveChanges(perPort[static_cast<std::size_t>(i)], slot, context, problems);
                ChangeOutcome outcome;
                if (changes) {
                    outcome = ApplyChanges(read, *changes, context);
                    // No earlier problem is lost here: ResolveChanges gives changes only when the
                    // list is empty.
                    problems = outcome.errors;
                }
                if (!problems.empty()) {
                    for (const std::string& p : problems)
                        job.Error(p);
                    return job.Fail(kExitRefused, "nothing written");
                }
                // Warnings are printed like errors but do not stop the write.
                for (const std::string& w : outcome.warnings)
                    job.Error("warning: " + w);
                // Stored before the comparison below, so that a new password alone is enough to
                // cause a write.
                if (password)
                    StorePasswordOutcome(outcome.result.image, *password);
                // Byte for byte over what a write sends: a device already as asked is not
                // written at all, so that set can be run again and again.
                std::vector<std::string> names;
                PortOutcome& result = outcomes[&job];
                result = WhatChanges(read.image, outcome.result.image, names);
                AddValues(result, read, outcome.result, context);
                if (!result.changed)
                    return job.Succeed("already as asked; nothing written");
                if (o.check)
                    return job.Succeed("would set " + Join(names) + "; nothing written");
                // Set before the outcome is known: it records that a write was begun, not that it
                // succeeded.
                result.written = true;
                job.Write(outcome.result.image, o.Verify(), [&, names] {
                    job.Succeed("set " + Join(names) + (o.Verify() ? "; verified" : ""));
                });
            });
        });
    });
    // Printed once the run is over; a port refused or failed before the comparison has no entry in
    // `outcomes`.
    if (o.json)
        PrintOutcomes(set, outcomes, o.Verify(), o.check, term);
    return code;
}

}  // namespace cli
