// rallyconf-cli ports: the COM port list as the window shows it.

#include "cli/commands/commands.h"

#include <algorithm>

#include "cli/exit_codes.h"
#include "cli/render.h"

namespace cli {

const CommandDeclaration& PortsCommand() {
    static const CommandDeclaration declaration{
        .command = Command::Ports,
        .name = "ports",
        .operands = "",
        .summary = "the COM ports, as the Rallyconf window lists them",
        .rule = OperandRule::None,
        .options = {OptionId::Json},
        .details = nullptr,
        .run = [](const Options& o, Terminal& term, const FieldContext&) {
            return RunPorts(o, term);
        }};
    return declaration;
}

int RunPorts(const Options& o, Terminal& term) {
    const std::vector<PortEntry> ports = ListPorts();
    if (ports.empty())
        term.Info("no COM ports found");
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
        line.append(itemWidth + 2 - line.size(), ' ');
        line += p.devicePath;
        line.append(pathWidth + 2 - p.devicePath.size(), ' ');
        line += p.canOpen ? "can open" : p.hint;
        term.Out(line);
    }
    return kExitOk;
}

}  // namespace cli
