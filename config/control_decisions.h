#pragma once
// What the logic decides about a form's controls, as one plain value: which controls are
// enabled or disabled (by ID) and which labels show which string. The form rules and the port
// commands decide; a window applies the value with one function of its own and decides nothing.

#include <optional>
#include <vector>

struct ControlEnable {
    int id;
    bool enabled;
    bool operator==(const ControlEnable&) const = default;
};

// The state `enables` gives control `id`, or none when it leaves the control alone.
inline std::optional<bool> EnabledStateIn(const std::vector<ControlEnable>& enables, int id) {
    for (const ControlEnable& e : enables) {
        if (e.id == id)
            return e.enabled;
    }
    return std::nullopt;
}

struct ControlLabel {
    int id;
    int stringId;  // shown in the interface language
    bool operator==(const ControlLabel&) const = default;
};

struct ControlDecisions {
    // Controls to enable or disable, each once, in the order decided. Controls not listed
    // keep their state.
    std::vector<ControlEnable> enables{};
    // Labels whose text changes, by string ID.
    std::vector<ControlLabel> labels{};
    bool operator==(const ControlDecisions&) const = default;
};
