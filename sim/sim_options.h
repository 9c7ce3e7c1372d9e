#pragma once
// The simulator's command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/dialect.h"

namespace sim {

enum class DialectKind { kMonitor, kShell };

struct SimOptions {
    DialectKind dialect = DialectKind::kMonitor;
    uint32_t baud = 0;  // the console's rate; 0: its dialect's own
    int comNumber = 0;  // 0: the first free number from 30 down
    std::string imagePath;
    std::string transcriptPath;
    std::string saveImagePath;
    bool silent = false;
    int dieAfter = -1;  // -1: never
    int noise = 0;
    int garblePercent = 0;
    uint32_t seed = 1;
    std::optional<uint32_t> failReadAddress;
    int latencyMs = 0;
    int splitMs = 0;
    bool byteFrames = false;
    std::string gapsPath;
    bool extraPrompt = false;
    KeptBytes keepOld;
    bool verbose = false;
    bool help = false;
    bool version = false;
};

// Accepts "--name value" and "--name=value". False with a message for anything it does not
// understand.
bool ParseOptions(const std::vector<std::string>& args, SimOptions& options, std::string& error);

std::string UsageText();

}  // namespace sim
