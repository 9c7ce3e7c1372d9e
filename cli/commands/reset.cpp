// rallyconf-cli reset: the factory values written (Initialize ENV), verified.

#include "cli/commands/commands.h"

#include <map>

#include "cli/commands/port_outcome.h"
#include "cli/exit_codes.h"
#include "cli/jobs.h"
#include "config/factory.h"
#include "config/image_codec.h"

namespace cli {

// Puts the factory values on each port given, but only where the image read from the device
// differs from what the reset would leave. RunReset nests its steps as callbacks: open, read,
// compare, then the reset itself. What happened on each port is kept in a map keyed by its job,
// filled while the jobs run and printed as JSON after they end.
const CommandDeclaration& ResetCommand() {
    static const CommandDeclaration declaration{
        .command = Command::Reset,
        .name = "reset",
        .operands = "PORT...",
        .summary = "factory reset (Initialize ENV), then verify",
        .rule = OperandRule::SomePorts,
        .options = {OptionId::Verify, OptionId::Check, OptionId::Json},
        .details = nullptr,
        .run = RunReset};
    return declaration;
}

int RunReset(const Options& o, Terminal& term, const FieldContext& context) {
    JobSet set(term, true);
    for (const PortName& p : o.ports)
        set.Add(p, NeedsPrefix(o));
    std::map<const Job*, PortOutcome> outcomes;
    const int code = set.Run([&](Job& job) {
        // A check only reads, so it is one step; read and reset are two, and verifying makes
        // three.
        job.Plan(o.check ? 1 : o.Verify() ? 3 : 2);
        job.Open([&] {
            job.Read([&](const DeviceView&) {
                // What Initialize ENV would send, worked out as the engine does it: the form
                // encoded over the image read, the factory values laid over that.
                const DeviceSession& session = job.line().session();
                // A copy, as the encoder and the factory values are laid over it while
                // session.Image() is still needed below as the state before.
                EnvImage factory = session.Image();
                MainForm form = session.Form();
                EncodeImage(factory, form, [](const std::string&) {});
                ApplyFactoryValues(factory);
                std::vector<std::string> names;
                PortOutcome& result = outcomes[&job];
                result = WhatChanges(session.Image(), factory, names);
                const bool monitor = session.MonitorDialect();
                AddValues(result, ViewOfImage(session.Image(), monitor),
                          ViewOfImage(factory, monitor), context);
                if (!result.changed)
                    return job.Succeed("already as asked (factory values); nothing written");
                if (o.check)
                    return job.Succeed("would set " + Join(names) + "; nothing written");
                // Marked as the reset starts: it tells that one was begun, not how it ended.
                result.written = true;
                // `names` is captured by value because this callback can run after the read
                // callback, whose local it is, has returned.
                job.FactoryReset(o.Verify(), [&, names] {
                    job.Succeed(std::string("factory values written") +
                                (o.Verify() ? "; verified" : "") + "; changed " + Join(names));
                });
            });
        });
    });
    if (o.json)
        PrintOutcomes(set, outcomes, o.Verify(), o.check, term);
    return code;
}

}  // namespace cli
