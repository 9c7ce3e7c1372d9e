#pragma once
// What set and reset did to each port: whether they wrote, and which fields their write
// changed, byte for byte over offsets 32-479; and the lines of their --json output.

#include <map>
#include <string>
#include <vector>

#include "cli/jobs.h"
#include "cli/terminal.h"
#include "config/env_image.h"

namespace cli {

struct PortOutcome {
    bool changed = false;              // a write was (to be) sent
    std::vector<std::string> fields;   // the fields whose bytes it changes, in display order
    std::vector<std::string> unnamed;  // the offsets no field covers, as ranges
};

// What writing `write` over a device holding `held` changes. `labels` gets each change as a
// message names it: "ssid", "ssid (stored copy)" when the SSID shown stays the same,
// "offsets 320-323".
PortOutcome WhatChanges(const EnvImage& held, const EnvImage& write,
                        std::vector<std::string>& labels);

// One JSON line a port, in the order the ports were given, once every job ended:
//   {"port": "COM5", "changed": true, "fields": ["local_ip"], "unnamed_offsets": [],
//    "verified": true}
// and for a port that failed, its "exit_code" and "error" in place of "verified".
void PrintOutcomes(const JobSet& set, const std::map<const Job*, PortOutcome>& outcomes,
                   bool verify, Terminal& term);

}  // namespace cli
