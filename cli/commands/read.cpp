// rallyconf-cli read: each device's settings, and its image saved with -o.

#include "cli/commands/commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "cli/exit_codes.h"
#include "cli/image_file.h"
#include "cli/jobs.h"
#include "cli/render.h"

namespace cli {
namespace {

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

const CommandDeclaration& ReadCommand() {
    static const CommandDeclaration declaration{
        .command = Command::Read,
        .name = "read",
        .operands = "PORT...",
        .summary =
            "read each device, print its settings; -o saves the raw image (a folder gets one file "
            "per device, named by MAC)",
        .rule = OperandRule::SomePorts,
        .options = {OptionId::Output, OptionId::Json, OptionId::ShowSecrets, OptionId::CodePage},
        .details = nullptr,
        .run = RunRead};
    return declaration;
}

int RunRead(const Options& o, Terminal& term, const FieldContext& context) {
    // A folder is named by a trailing slash, or by several ports; a missing one is made, so
    // "-o site/" works on the first run as on the next.
    const bool slash = !o.output.empty() && o.output.back() == '/';
    const bool toDirectory =
        !o.output.empty() && (o.ports.size() > 1 || slash || IsDirectory(o.output));
    if (toDirectory && !IsDirectory(o.output)) {
        std::error_code error;
        std::filesystem::create_directories(o.output, error);
        if (!IsDirectory(o.output)) {
            term.Error("-o " + o.output + ": cannot make a folder to save the images in" +
                       (error ? ": " + error.message() : std::string()));
            return kExitFailure;
        }
    }
    std::string folder = o.output;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    JobSet set(term, true);
    for (const PortName& p : o.ports)
        set.Add(p, NeedsPrefix(o));
    std::set<std::string> saved;  // file names of this run: two devices never share one
    return set.Run([&](Job& job) {
        job.Open([&] {
            job.Read([&](const DeviceView& v) {
                const std::string dialect = *v.monitorDialect ? "monitor" : "shell";
                if (!o.output.empty()) {
                    std::string name = FormatMac(v.image, "") + ".img";
                    if (!saved.insert(name).second) {
                        std::string port = job.name();
                        std::replace(port.begin(), port.end(), '/', '_');
                        name = FormatMac(v.image, "") + "-" + port + ".img";
                    }
                    const std::string path = toDirectory ? folder + "/" + name : o.output;
                    std::string error;
                    if (!SaveImageFile(path, v.image, error))
                        return job.Fail(kExitFailure, error);
                    job.Info("image saved to " + path);
                }
                if (o.json) {
                    job.OutJson(SettingsJson(
                        v, context,
                        {{"port", JsonString(job.name())}, {"dialect", JsonString(dialect)}}));
                } else {
                    for (const std::string& line :
                         SettingsTable(v, context, {{"dialect", dialect}}))
                        job.Out(line);
                }
                job.Succeed();
            });
        });
    });
}

}  // namespace cli
