// rallyconf-cli ports: the COM port list as the window shows it.

#include "cli/commands/commands.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "cli/exit_codes.h"
#include "cli/render.h"
#include "platform/port_paths.h"
#include "platform/remote_line.h"

namespace cli {
namespace {

// Makes the comN link; an existing link is left alone unless it already says the same.
int AddPort(const Options& o, Terminal& term) {
    namespace fs = std::filesystem;
    const std::string name = o.addPort->Display();
    const auto remote = ParseRemoteAddress(o.addTarget);
    // The empty test must come before the look at the first character. A path has to be absolute
    // because a relative link target would be resolved from the link's own folder, not from where
    // the user stands.
    if (!remote && (o.addTarget.empty() || o.addTarget[0] != '/')) {
        term.Error("\"" + o.addTarget +
                   "\" is no target: rfc2217://HOST:PORT, tcp://HOST:PORT or an absolute "
                   "device path");
        return kExitUsage;
    }
    // For an address the link stores the text made from the parsed form, and the comparison with
    // an existing link below uses that same text.
    const std::string target = remote ? remote->Text() : o.addTarget;
    const fs::path link = fs::path(DosDevicesDir()) / ("com" + std::to_string(o.addPort->com));
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(link, ec))) {
        const fs::path current = fs::read_symlink(link, ec);
        if (!ec && current == target) {
            term.Out(name + " -> " + target + " (" + link.string() + ", as it was)");
            return kExitOk;
        }
        term.Error(name + " is a link to " + current.string() + " already; remove it first (rm " +
                   link.string() + ")");
        return kExitFailure;
    }
    // Links have been dealt with above, so what is found here is something else, such as a regular
    // file or a folder, and it is not overwritten.
    if (fs::exists(fs::symlink_status(link, ec))) {
        term.Error(link.string() + " is there and is no link; remove it first");
        return kExitFailure;
    }
    // An error from this call is not tested by itself: create_symlink sets `ec` anew, and it fails
    // too when the folder could not be made.
    fs::create_directories(link.parent_path(), ec);
    fs::create_symlink(target, link, ec);
    if (ec) {
        term.Error("cannot make " + link.string() + ": " + ec.message());
        return kExitFailure;
    }
    term.Out(name + " -> " + target + " (" + link.string() + ")");
    return kExitOk;
}

}  // namespace

const CommandDeclaration& PortsCommand() {
    static const CommandDeclaration declaration{
        .command = Command::Ports,
        .name = "ports",
        .operands = "[--add COMn TARGET]",
        .summary = "the COM ports, as the Rallyconf window lists them; with --add, make COMn "
                   "a link to TARGET (a port on a network server, or a device)",
        .rule = OperandRule::LinkTarget,
        .options = {OptionId::Add, OptionId::Json},
        .details = nullptr,
        .run = [](const Options& o, Terminal& term, const FieldContext&) {
            // RunPorts takes no FieldContext, so this wrapper drops it to fit the signature of
            // `run`.
            return RunPorts(o, term);
        }};
    return declaration;
}

int RunPorts(const Options& o, Terminal& term) {
    if (o.addPort)
        return AddPort(o, term);
    const std::vector<PortEntry> ports = ListPorts();
    // An empty list is not a failure: both loops do nothing and the exit code is still kExitOk.
    if (ports.empty())
        term.Info("no COM ports found");
    // The widths need a pass of their own, since the first line can be padded only once the
    // longest entry is known.
    std::size_t itemWidth = 0, pathWidth = 0;
    for (const PortEntry& p : ports) {
        itemWidth = std::max(itemWidth, p.item.size());
        pathWidth = std::max(pathWidth, p.devicePath.size());
    }
    for (const PortEntry& p : ports) {
        if (o.json) {
            term.Out("{\"port\": " + JsonString("COM" + std::to_string(p.number)) +
                     ", \"number\": " + std::to_string(p.number) + ", \"item\": " +
                     JsonString(p.item) + ", \"device\": " + JsonString(p.devicePath) +
                     ", \"description\": " + JsonString(p.description) + ", \"can_open\": " +
                     (p.canOpen ? "true" : "false") + ", \"hint\": " + JsonString(p.hint) + "}");
            continue;
        }
        std::string line = p.item;
        // The count cannot go below 2, because `itemWidth` is the largest size. With items of 4
        // and 5 characters the width is 5, so they get 3 and 2 blanks and the paths line up.
        line.append(itemWidth + 2 - line.size(), ' ');
        line += p.devicePath;
        line.append(pathWidth + 2 - p.devicePath.size(), ' ');
        // The last column says why a port cannot be opened, using its hint, or that it can.
        line += p.canOpen ? "can open" : p.hint;
        term.Out(line);
    }
    return kExitOk;
}

}  // namespace cli
