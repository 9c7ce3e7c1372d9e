// rallyconf-cli write: an image file's offsets 32-479 sent to one device.

#include "cli/commands/commands.h"

#include "cli/changes.h"
#include "cli/exit_codes.h"
#include "config/image_file.h"
#include "cli/jobs.h"
#include "config/image_codec.h"

namespace cli {

// Sends an image file to one device once the file has loaded and its local IP is accepted; a
// refusal of either ends the command before the port is opened. The device is not read first, so
// the write goes out even if it already holds the same bytes.
const CommandDeclaration& WriteCommand() {
    static const CommandDeclaration declaration{
        .command = Command::Write,
        .name = "write",
        .operands = "PORT IMAGE",
        .summary = "send offsets 32-479 of an image file, byte for byte",
        .rule = OperandRule::PortAndImage,
        .options = {OptionId::Verify},
        .details = nullptr,
        .run = RunWrite};
    return declaration;
}

int RunWrite(const Options& o, Terminal& term, const FieldContext&) {
    EnvImage image;
    std::string error;
    if (!LoadImageFile(o.image, image, error)) {
        term.Error(error);
        return kExitRefused;
    }
    if (!IsValidLocalIp(image)) {
        term.Error(o.image + ": " + LocalIpRefusal(image));
        return kExitRefused;
    }
    JobSet set(term, true);
    set.Add(o.ports.front(), false);
    return set.Run([&](Job& job) {
        // With no read beforehand, the write is the only step, and verifying adds a second.
        job.Plan(o.Verify() ? 2 : 1);
        job.Open([&] {
            job.Write(image, o.Verify(), [&] {
                job.Succeed(std::string("written from ") + o.image +
                            (o.Verify() ? ", verified" : ""));
            });
        });
    });
}

}  // namespace cli
