#pragma once
// The commands of rallyconf-cli, one file each in this folder.

#include "cli/args.h"
#include "cli/fields.h"
#include "cli/terminal.h"

namespace cli {

// The commands.
int RunPorts(const Options& o, Terminal& term);
int RunScan(const Options& o, Terminal& term);
int RunRead(const Options& o, Terminal& term, const FieldContext& context);
int RunWrite(const Options& o, Terminal& term, const FieldContext& context);
int RunSet(const Options& o, Terminal& term, const FieldContext& context);
int RunReset(const Options& o, Terminal& term, const FieldContext& context);
// diff with ports among its sides reads them first; images only need no device.
int RunDiff(const Options& o, Terminal& term, const FieldContext& context);

}  // namespace cli
