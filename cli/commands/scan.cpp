// rallyconf-cli scan: which ports hold a device.

#include "cli/commands/commands.h"

#include "cli/exit_codes.h"
#include "cli/jobs.h"
#include "cli/render.h"

namespace cli {

// Probes ports by opening and reading each one, and prints a finding for those that answer and
// those that do not. RunScan gives every job one report function, used by the read callback for a
// device and by the onEnded hook for a failure. A counter shared by the jobs settles the exit
// code.
const CommandDeclaration& ScanCommand() {
    static const CommandDeclaration declaration{
        .command = Command::Scan,
        .name = "scan",
        .operands = "[PORT...]",
        .summary = "probe the ports given, or every listed port, at once; show which hold a device",
        .rule = OperandRule::Ports,
        .options = {OptionId::Json},
        .details = nullptr,
        .run = [](const Options& o, Terminal& term, const FieldContext&) {
            return RunScan(o, term);
        }};
    return declaration;
}

int RunScan(const Options& o, Terminal& term) {
    std::vector<PortName> ports = o.ports;
    if (ports.empty()) {
        for (const PortEntry& p : ListPorts())
            ports.push_back(PortName{p.number, {}});
    }
    if (ports.empty()) {
        term.Error("no COM ports to scan");
        return kExitFailure;
    }
    // Every port is probed; a port without a device is a finding, not an error line.
    JobSet set(term, false);
    for (const PortName& p : ports)
        set.Add(p, false);
    int found = 0;
    set.Run([&](Job& job) {
        // `what` is the text form and `json` the tail of the object, so it has to start with a
        // comma: an error tail gives {"port": ..., "device": false, "error": ...}.
        auto report = [&job, &o](bool device, const std::string& what, const std::string& json) {
            if (o.json) {
                job.OutJson("{\"port\": " + JsonString(job.name()) +
                            ", \"device\": " + (device ? "true" : "false") + json + "}");
            } else {
                job.Out(job.name() + "  " + what);
            }
        };
        job.Open([&, report] {
            job.Read([&, report](const DeviceView& v) {
                ++found;
                const std::string mac = FormatMac(v.image);
                const std::string firmware = FirmwareText(v.device);
                const std::string dialect = *v.monitorDialect ? "monitor" : "shell";
                // An unknown firmware is left out of the text line but stays in the JSON as null,
                // so the keys are the same for each device found.
                report(true,
                       dialect + "  " + mac + "  product " + std::to_string(v.device.productCode) +
                           (firmware.empty() ? "" : "  firmware " + firmware),
                       ", \"dialect\": " + JsonString(dialect) + ", \"mac\": " + JsonString(mac) +
                           ", \"product\": " + std::to_string(v.device.productCode) +
                           ", \"firmware\": " +
                           (firmware.empty() ? std::string("null") : JsonString(firmware)));
                job.Succeed();
            });
        });
        // The hook replaces the one already on the job, so that one is kept in `prev` and called
        // last. An interrupted port gets no finding, as nothing was learned about it.
        job.onEnded = [&job, report, prev = job.onEnded] {
            // A port that does not open says why; one that opens and does not answer is empty.
            if (job.exitCode() != kExitOk && job.exitCode() != kExitInterrupted) {
                const std::string why = job.LastMessage();
                report(false, job.exitCode() == kExitOpenFailed ? why : "no device",
                       ", \"error\": " + JsonString(why));
            }
            if (prev)
                prev();
        };
    });
    // The result of Run is not used: one device among five ports is still kExitOk.
    if (found == 0) {
        term.Info("no device answered");
        return kExitNoResponse;
    }
    return kExitOk;
}

}  // namespace cli
