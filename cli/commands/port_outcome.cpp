/*
 * Works out what a write changes on a device and prints the result as one JSON line for each port.
 * WhatChanges comes first, since it makes the PortOutcome and names its fields; AddValues then
 * looks up those names in the two views. Neither sets `written`, which is left to the caller and
 * decides what PrintOutcomes says under "verified".
 */
#include "cli/commands/port_outcome.h"

#include <algorithm>

#include "cli/exit_codes.h"
#include "cli/image_difference.h"
#include "cli/render.h"

namespace cli {
namespace {

std::string JsonList(const std::vector<std::string>& items) {
    std::string text = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i ? ", " : "") + JsonString(items[i]);
    return text + "]";
}

// Only the names are quoted here. The values go in as they are and must already be JSON, as
// AddValues makes them with JsonValue.
std::string JsonObject(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string text = "{";
    for (std::size_t i = 0; i < members.size(); ++i)
        text += (i ? ", " : "") + JsonString(members[i].first) + ": " + members[i].second;
    return text + "}";
}

}  // namespace

void AddValues(PortOutcome& out, const DeviceView& held, const DeviceView& asked,
               const FieldContext& context) {
    for (const std::string& name : out.fields) {
        const Field* f = FindField(name);
        // Skipping the name before either list is touched keeps `before` and `after` in step.
        if (!f)
            continue;
        out.before.emplace_back(name, JsonValue(ShownValue(*f, held, context)));
        out.after.emplace_back(name, JsonValue(ShownValue(*f, asked, context)));
    }
}

PortOutcome WhatChanges(const EnvImage& held, const EnvImage& write,
                        std::vector<std::string>& labels) {
    PortOutcome out;
    const std::vector<ByteDifference> bytes = DifferingBytes(held, write, env::kFirstWritten);
    // Taken from the bytes and not from the field names, so a difference only in offsets that no
    // field covers still counts as a change.
    out.changed = !bytes.empty();
    for (const ByteDifference& d : bytes) {
        // A null field marks the offsets outside all fields. They are assigned, not appended, so
        // this counts on a single entry that holds all the ranges.
        if (!d.field) {
            out.unnamed = d.offsets;
            labels.push_back("offsets " + Join(d.offsets));
            continue;
        }
        if (std::find(out.fields.begin(), out.fields.end(), d.field->name) != out.fields.end())
            continue;  // a part of a field already named
        out.fields.emplace_back(d.field->name);
        labels.push_back(d.Label());
    }
    return out;
}

void PrintOutcomes(const JobSet& set, const std::map<const Job*, PortOutcome>& outcomes,
                   bool verify, bool check, Terminal& term) {
    // Stands in for a job without an outcome, which then prints as unchanged with empty lists.
    const PortOutcome none;
    // Walks the jobs rather than the map, whose order follows addresses and not the order of the
    // ports.
    for (const auto& j : set.jobs()) {
        const auto it = outcomes.find(j.get());
        const PortOutcome& r = it == outcomes.end() ? none : it->second;
        std::string line = "{\"port\": " + JsonString(j->name()) +
                           ", \"check\": " + (check ? "true" : "false") +
                           ", \"changed\": " + (r.changed ? "true" : "false") +
                           ", \"fields\": " + JsonList(r.fields) +
                           ", \"unnamed_offsets\": " + JsonList(r.unnamed) +
                           ", \"before\": " + JsonObject(r.before) +
                           ", \"after\": " + JsonObject(r.after);
        // A job that ended well with `verify` on and a write sent prints true; with --check or
        // nothing written it prints null, never false.
        if (j->exitCode() == kExitOk) {
            line += std::string(", \"verified\": ") + (verify && r.written ? "true" : "null");
        } else {
            line += ", \"exit_code\": " + std::to_string(j->exitCode()) +
                    ", \"error\": " + JsonString(j->LastMessage());
        }
        term.Out(line + "}");
    }
}

}  // namespace cli
