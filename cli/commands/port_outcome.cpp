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

}  // namespace

PortOutcome WhatChanges(const EnvImage& held, const EnvImage& write,
                        std::vector<std::string>& labels) {
    PortOutcome out;
    const std::vector<ByteDifference> bytes = DifferingBytes(held, write, env::kFirstWritten);
    out.changed = !bytes.empty();
    for (const ByteDifference& d : bytes) {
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
                   bool verify, Terminal& term) {
    const PortOutcome none;
    for (const auto& j : set.jobs()) {
        const auto it = outcomes.find(j.get());
        const PortOutcome& r = it == outcomes.end() ? none : it->second;
        std::string line = "{\"port\": " + JsonString(j->name()) +
                           ", \"changed\": " + (r.changed ? "true" : "false") +
                           ", \"fields\": " + JsonList(r.fields) +
                           ", \"unnamed_offsets\": " + JsonList(r.unnamed);
        if (j->exitCode() == kExitOk) {
            line += std::string(", \"verified\": ") + (verify && r.changed ? "true" : "false");
        } else {
            line += ", \"exit_code\": " + std::to_string(j->exitCode()) +
                    ", \"error\": " + JsonString(j->LastMessage());
        }
        term.Out(line + "}");
    }
}

}  // namespace cli
