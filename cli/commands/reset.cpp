// rallyconf-cli reset: the factory values written (Initialize ENV), verified.

#include "cli/commands/commands.h"

#include "cli/exit_codes.h"
#include "cli/jobs.h"

namespace cli {

const CommandDeclaration& ResetCommand() {
    static const CommandDeclaration declaration{
        .command = Command::Reset,
        .name = "reset",
        .operands = "PORT...",
        .summary = "factory reset (Initialize ENV), then verify",
        .rule = OperandRule::SomePorts,
        .options = {OptionId::Verify},
        .details = nullptr,
        .run = RunReset};
    return declaration;
}

int RunReset(const Options& o, Terminal& term, const FieldContext&) {
    JobSet set(term, true);
    for (const PortName& p : o.ports)
        set.Add(p, NeedsPrefix(o));
    return set.Run([&](Job& job) {
        job.Plan(o.Verify() ? 3 : 2);
        job.Open([&] {
            job.Read([&](const DeviceView&) {
                job.FactoryReset(o.Verify(), [&] {
                    job.Succeed(std::string("factory values written") +
                                (o.Verify() ? "; verified" : ""));
                });
            });
        });
    });
}

}  // namespace cli
