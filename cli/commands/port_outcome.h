#pragma once
// What set and reset did to each port: whether they wrote, and which fields their write
// changed, byte for byte over offsets 32-479; and the lines of their --json output.

#include <map>
#include <string>
#include <vector>

#include "cli/fields.h"
#include "cli/jobs.h"
#include "cli/terminal.h"
#include "config/env_image.h"

namespace cli {

struct PortOutcome {
    bool changed = false;              // a write was (to be) sent
    std::vector<std::string> fields;   // the fields whose bytes it changes, in display order
    std::vector<std::string> unnamed;  // the offsets no field covers, as ranges
    // Each named field's value as the device held it and as asked, as JSON values shown the
    // way read --json shows them (secrets as "(set)" or "").
    std::vector<std::pair<std::string, std::string>> before;
    std::vector<std::pair<std::string, std::string>> after;
    bool written = false;  // a write went out (not with --check, not when nothing changed)
};

// What writing `write` over a device holding `held` changes. `labels` gets each change as a
// message names it: "ssid", "ssid (stored copy)" when the SSID shown stays the same,
// "offsets 320-323".
PortOutcome WhatChanges(const EnvImage& held, const EnvImage& write,
                        std::vector<std::string>& labels);

// Fills `out.before` and `out.after` for the fields `out` names, from the two views.
void AddValues(PortOutcome& out, const DeviceView& held, const DeviceView& asked,
               const FieldContext& context);

// One JSON line a port, in the order the ports were given, once every job ended:
//   {"port": "COM5", "check": false, "changed": true, "fields": ["local_ip"],
//    "unnamed_offsets": [], "before": {"local_ip": "10.1.0.1"},
//    "after": {"local_ip": "10.1.0.20"}, "verified": true}
// "changed" with --check says a write would go out; "verified" is null when nothing was
// written or the write was not read back. A port that failed has its "exit_code" and "error"
// in place of "verified".
void PrintOutcomes(const JobSet& set, const std::map<const Job*, PortOutcome>& outcomes,
                   bool verify, bool check, Terminal& term);

}  // namespace cli
