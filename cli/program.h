#pragma once
// rallyconf-cli as a function: runs one command line and returns its exit code
// (cli/exit_codes.h). Needs a QCoreApplication on the calling thread, whose event loop it runs
// while devices are at work.

#include <string>
#include <vector>

namespace cli {

int RunProgram(const std::vector<std::string>& args);

}  // namespace cli
