// rallyconf-cli diff: the settings that differ between two images or ports.

#include "cli/commands/commands.h"

#include <sys/stat.h>

#include <map>

#include "cli/exit_codes.h"
#include "config/image_file.h"
#include "cli/jobs.h"
#include "cli/render.h"

namespace cli {

// The declaration is built on the first call and lives until the program ends, so DeclaredCommands
// can keep its address.
const CommandDeclaration& DiffCommand() {
    static const CommandDeclaration declaration{
        .command = Command::Diff,
        .name = "diff",
        .operands = "A B",
        .summary = "what differs in the bytes a write sends (32-479), by field, and the identity; "
                   "A and B are image files or ports",
        .rule = OperandRule::TwoSides,
        .options = {OptionId::Json, OptionId::ShowSecrets, OptionId::CodePage},
        .details = nullptr,
        .run = RunDiff};
    return declaration;
}

// Image files are loaded while the operands are looked at, and ports are only noted. An image that
// cannot be loaded is thus refused before any device is opened.
int RunDiff(const Options& o, Terminal& term, const FieldContext& context) {
    DeviceView sides[2];
    std::vector<std::size_t> portSides;
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string& side = o.diffSides[i];
        struct stat st {};
        const auto port = ParsePortName(side);
        // A COMn name counts as a port without looking at the file system. Any other name that
        // parses as a port does so only if it exists as a character device; the rest, such as a
        // path to a regular file, is loaded as an image.
        const bool device =
            port && (port->com || (::stat(side.c_str(), &st) == 0 && S_ISCHR(st.st_mode)));
        if (device) {
            portSides.push_back(i);
            continue;
        }
        EnvImage image;
        std::string error;
        if (!LoadImageFile(side, image, error)) {
            term.Error(error);
            return kExitRefused;
        }
        sides[i] = ViewOfImage(image);
    }
    if (!portSides.empty()) {
        JobSet set(term, true);
        // Ties each job to its operand, so that the result lands on the right side whichever read
        // ends first.
        std::map<const Job*, std::size_t> sideOf;
        for (std::size_t i : portSides)
            sideOf[&set.Add(*ParsePortName(o.diffSides[i]), false)] = i;
        const int code = set.Run([&](Job& job) {
            job.Open([&] {
                job.Read([&](const DeviceView& v) {
                    sides[sideOf[&job]] = v;
                    job.Succeed();
                });
            });
        });
        // Without both reads one side would still be an empty view, so nothing is compared and the
        // code of the failed run is passed on.
        if (code != kExitOk)
            return code;
    }
    const std::string& a = o.diffSides[0];
    const std::string& b = o.diffSides[1];
    if (o.json) {
        term.Out(DiffJson(sides[0], sides[1], a, b, context));
    } else {
        for (const std::string& line : DiffTable(sides[0], sides[1], a, b, context))
            term.Out(line);
    }
    // The exit code tells whether the sides differ, in the same way for JSON and for the table.
    return ViewsDiffer(sides[0], sides[1], context) ? kExitMismatch : kExitOk;
}

}  // namespace cli
