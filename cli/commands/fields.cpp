// rallyconf-cli fields: the field names and the values each accepts.

#include "cli/commands/commands.h"

#include "cli/exit_codes.h"

namespace cli {

const CommandDeclaration& FieldsCommand() {
    static const CommandDeclaration declaration{
        .command = Command::Fields,
        .name = "fields",
        .operands = "",
        .summary = "the field names and the values each accepts",
        .rule = OperandRule::None,
        .options = {},
        .details = nullptr,
        .run = RunFields};
    return declaration;
}

int RunFields(const Options&, Terminal& term, const FieldContext&) {
    term.OutRaw(FieldsText());
    return kExitOk;
}

}  // namespace cli
