#pragma once
// Which controls of the main form the user may touch, from the device, the dialect, whether an
// image is loaded and a few form values; which options are forced off; three label texts.
//
// Controls the rules never touch: the Open, Close and Exit buttons, the COM port list, every
// label other than the Peer IP, Timeout and Water Mark labels, and the read-only texts. The
// Read button is only ever disabled (with no image loaded), never enabled: the port commands
// own it.

#include <cstdint>
#include <optional>
#include <vector>

#include "config/control_decisions.h"
#include "config/control_ids.h"
#include "config/form_model.h"
#include "config/string_ids.h"

// The controls the rules leave to the port commands.
inline constexpr int kFormRulesNeverTouched[] = {ctl::kOpen, ctl::kClose, ctl::kExit,
                                                 ctl::kComPort};

// A label whose text the rules choose: `usual`, or `alternative` where its rule holds.
struct RuleLabel {
    int label;
    int usual;
    int alternative;
    constexpr int Text(bool ruleHolds) const { return ruleHolds ? alternative : usual; }
};
inline constexpr RuleLabel kPeerIpRuleLabel{ctl::kLabelPeerIp, ids::kPeerIpLabel,
                                            ids::kAllowedIpLabel};
inline constexpr RuleLabel kTimeoutRuleLabel{ctl::kLabelTimeout, ids::kTimeoutLabel,
                                             ids::kBlockIntervalLabel};
inline constexpr RuleLabel kWaterMarkRuleLabel{ctl::kLabelWaterMark, ids::kEventByteLabel,
                                               ids::kBlockSizeLabel};
// All three, with every text each can get.
inline constexpr RuleLabel kRuleLabels[] = {kPeerIpRuleLabel, kTimeoutRuleLabel,
                                            kWaterMarkRuleLabel};

// The form's values keep the names of the form's members (m_); the engine's state and the
// decoded device state keep theirs.
struct FormRulesInput {
    bool imageValid = false;
    bool monitorDialect = false;
    uint8_t productCode = 0;
    int noDhcp = 0;
    int noEapol = 0;
    int allowedIp = 0;
    int remoteSearch = 0;
    int commentFlag = 0;
    int m_modeSel = form::kNoSelection;
    int m_serialTypeSel = form::kNoSelection;
    int m_dhcp = 0;
    int m_eapol = 0;
    int m_multiConn = 0;
};

struct FormRulesResult {
    // Every control the rules set, each once, with its final state, in the order first set.
    std::vector<ControlEnable> enables;
    // m_dhcp and m_eapol after the rules (forced to 0 where the device lacks them; unchanged
    // when no image is loaded).
    int m_dhcp = 0;
    int m_eapol = 0;
    // String IDs of the Peer IP, Timeout and Water Mark labels.
    int labelPeerIp = kPeerIpRuleLabel.usual;
    int labelTimeout = kTimeoutRuleLabel.usual;
    int labelWaterMark = kWaterMarkRuleLabel.usual;

    // The state the rules give control `id`, or none when they leave it alone.
    std::optional<bool> EnabledState(int id) const;
    bool Touches(int id) const { return EnabledState(id).has_value(); }
};

FormRulesResult ApplyFormRules(const FormRulesInput& input);

// The result as the value a window applies: the enables, DHCP and EAPoL as the rules leave
// them, and the Peer IP, Timeout and Water Mark labels.
ControlDecisions DecisionsOf(const FormRulesResult& result);

// The input from the form model and the decoded device state.
FormRulesInput MakeFormRulesInput(bool imageValid, bool monitorDialect, const DeviceState& device,
                                  const MainForm& form);

// Puts the forced values into the form (the window then writes the form and applies the
// enables and labels).
void ApplyFormRulesResult(const FormRulesResult& result, MainForm& form);

// The main window's own list rules, for its handlers.
// Multi Conn. clicked: when ticked, the mode, Flow Control and Serial Type lists go to their
// first items (then the form rules run); clearing it changes no list.
void ApplyMultiConnRule(MainForm& form);

// Serial Type selection changed: RS-422/RS-485 put Flow Control on "NONE" and disable it;
// RS-232 enables it and keeps its selection.
struct FlowControlRule {
    bool enabled = true;
    bool selectNone = false;
};
FlowControlRule FlowControlRuleFor(int serialTypeSel);
