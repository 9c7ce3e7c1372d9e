#pragma once
// What the logic decides about a form's controls, as one plain value: which controls are
// enabled or disabled (by ID), which check boxes were given a value, which labels show which
// string. The form rules and the port commands decide; a window applies the value with one
// function of its own and decides nothing.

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

struct ControlValue {
    int id;
    int value;
    bool operator==(const ControlValue&) const = default;
};

struct ControlLabel {
    int id;
    int stringId;  // shown in the interface language
    bool operator==(const ControlLabel&) const = default;
};

struct ControlDecisions {
    // Controls to enable or disable, each once, in the order decided. Controls not listed
    // keep their state.
    std::vector<ControlEnable> enables{};
    // Values given to check boxes of the form (the form rules forcing DHCP and EAPoL off).
    // They are in the form model already when the value reaches a window, and the
    // UpdateData(false) that follows shows them; a window need not set them itself.
    std::vector<ControlValue> values{};
    // Labels whose text changes, by string ID.
    std::vector<ControlLabel> labels{};

    std::optional<bool> EnabledState(int id) const { return EnabledStateIn(enables, id); }
    std::optional<int> LabelString(int id) const {
        for (const ControlLabel& l : labels) {
            if (l.id == id)
                return l.stringId;
        }
        return std::nullopt;
    }
    bool operator==(const ControlDecisions&) const = default;
};
