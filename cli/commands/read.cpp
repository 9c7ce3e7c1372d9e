// rallyconf-cli read: each device's settings, and its image saved with -o.

#include "cli/commands/commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "cli/exit_codes.h"
#include "cli/image_saver.h"
#include "config/image_file.h"
#include "cli/jobs.h"
#include "cli/render.h"

namespace cli {
namespace {

// Images flushed to the disk at once: enough for the disk to take them together in one go.
constexpr std::size_t kMaxSavingThreads = 16;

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
            "per device, named by MAC; - is standard output, which then holds the image only)",
        .rule = OperandRule::SomePorts,
        .options = {OptionId::Output, OptionId::Json, OptionId::ShowSecrets, OptionId::CodePage,
                    OptionId::Log},
        .details = nullptr,
        .run = RunRead};
    return declaration;
}

int RunRead(const Options& o, Terminal& term, const FieldContext& context) {
    // "-o -" is the raw image on standard output and nothing else there: one port only, and
    // its table not printed.
    const bool toStdout = o.output == "-";
    if (toStdout && o.ports.size() > 1) {
        term.Error("-o - takes one port: standard output holds one image");
        return kExitUsage;
    }
    // A folder is named by a trailing slash, or by several ports; a missing one is made, so
    // "-o site/" works on the first run as on the next.
    const bool slash = !o.output.empty() && o.output.back() == '/';
    const bool toDirectory =
        !o.output.empty() && !toStdout && (o.ports.size() > 1 || slash || IsDirectory(o.output));
    if (toDirectory && !IsDirectory(o.output)) {
        std::error_code error;
        std::filesystem::create_directories(o.output, error);
        if (!IsDirectory(o.output)) {
            term.Error("-o " + o.output + ": cannot make a folder to save the images in" +
                       (error ? ": " + error.message() : std::string()));
            return kExitFailure;
        }
    }
    std::string target;  // the one file of -o FILE
    if (!o.output.empty() && !toDirectory) {
        // Judged before any device is read: a device node or a FIFO is never replaced.
        std::string error;
        if (!ImageTarget(o.output, target, error)) {
            term.Error("-o " + o.output + ": " + error);
            return kExitFailure;
        }
    }
    std::string folder = o.output;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    JobSet set(term, true);
    for (const PortName& p : o.ports)
        set.Add(p, NeedsPrefix(o));
    // Each image goes to the disk (a temporary file, flushed) on a worker as soon as its device
    // is done, while the others are still being read. The names are settled once every read
    // ended, in the order the ports were given, so that two devices with one MAC get the same
    // file names whichever answered first.
    std::map<const Job*, std::size_t> slotOf;
    for (std::size_t i = 0; i < set.jobs().size(); ++i)
        slotOf[set.jobs()[i].get()] = i;
    ImageSaver saver(std::min<std::size_t>(o.ports.size(), kMaxSavingThreads));
    std::map<const Job*, EnvImage> images;
    int code = set.Run([&](Job& job) {
        job.Open([&] {
            job.Read([&](const DeviceView& v) {
                const std::string dialect = *v.monitorDialect ? "monitor" : "shell";
                if (!o.output.empty())
                    images[&job] = v.image;
                if (toDirectory) {
                    const std::string near = folder + "/" + FormatMac(v.image, "") + ".img";
                    saver.Stage(slotOf[&job], near, v.image, near);
                } else if (!o.output.empty() && !toStdout) {
                    saver.Stage(slotOf[&job], target, v.image, o.output);
                }
                if (toStdout) {
                    // Standard output is the image's.
                } else if (o.json) {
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
    saver.Finish();
    std::set<std::string> saved;  // file names of this run: two devices never share one
    int saveCode = kExitOk;
    for (const auto& j : set.jobs()) {
        const auto it = images.find(j.get());
        if (it == images.end())
            continue;
        std::string name = FormatMac(it->second, "") + ".img";
        if (!saved.insert(name).second) {
            std::string port = j->name();
            std::replace(port.begin(), port.end(), '/', '_');
            name = FormatMac(it->second, "") + "-" + port + ".img";
            saved.insert(name);
        }
        const std::string path = toDirectory ? folder + "/" + name : o.output;
        std::string error;
        StagedImage* staged = saver.Result(slotOf[j.get()]);
        const bool ok = staged ? CommitImageFile(*staged, path, it->second, error)
                               : SaveImageFile(path, it->second, error);
        if (!ok) {
            j->Error(error);
            if (saveCode == kExitOk)
                saveCode = kExitFailure;
            continue;
        }
        j->Info(toStdout ? std::string("image written to standard output")
                         : "image saved to " + path);
    }
    if (code == kExitOk)
        code = saveCode;
    return code;
}

}  // namespace cli
