#pragma once
// The commands of rallyconf-cli, one file each in this folder: each declares its operands and
// options (cli/command_line.h) beside what it does.

#include "cli/args.h"
#include "cli/command_line.h"
#include "cli/fields.h"
#include "cli/terminal.h"

namespace cli {

// The declarations.
const CommandDeclaration& PortsCommand();
const CommandDeclaration& ScanCommand();
const CommandDeclaration& ReadCommand();
const CommandDeclaration& WriteCommand();
const CommandDeclaration& SetCommand();
const CommandDeclaration& ResetCommand();
const CommandDeclaration& DiffCommand();
const CommandDeclaration& FieldsCommand();

// The commands.
int RunPorts(const Options& o, Terminal& term);
int RunScan(const Options& o, Terminal& term);
int RunRead(const Options& o, Terminal& term, const FieldContext& context);
int RunWrite(const Options& o, Terminal& term, const FieldContext& context);
int RunSet(const Options& o, Terminal& term, const FieldContext& context);
int RunReset(const Options& o, Terminal& term, const FieldContext& context);
// diff with ports among its sides reads them first; images only need no device.
int RunDiff(const Options& o, Terminal& term, const FieldContext& context);
int RunFields(const Options& o, Terminal& term, const FieldContext& context);

}  // namespace cli
