/*
 * Turns the device flags and a few form values into enable states, forced DHCP and EAPoL values
 * and label texts. MakeFormRulesInput gathers the values, ApplyFormRules decides,
 * ApplyFormRulesResult puts the forced values back into the form, and DecisionsOf packs the result
 * for a window. Inside ApplyFormRules, Enables holds final states by control, while FieldSet holds
 * the controls the current case wants on; a loop near the end turns membership into states.
 * ApplyMultiConnRule changes the mode and serial type, so it has to run before the input is
 * gathered.
 */
#include "config/form_rules.h"

#include <algorithm>

#include "config/control_ids.h"

namespace {

// One entry per control, in the order first set. A later Set overwrites the state in place, so the
// last rule to speak wins; ApplyFormRules relies on this to enable a control first and disable it
// again in a special case.
class Enables {
public:
    void Set(int id, bool enabled) {
        for (ControlEnable& e : list_) {
            if (e.id == id) {
                e.enabled = enabled;
                return;
            }
        }
        list_.push_back({id, enabled});
    }
    // Moves the list out, so it comes last, once no more Set calls follow.
    std::vector<ControlEnable> Take() { return std::move(list_); }

private:
    std::vector<ControlEnable> list_;
};

// Controls the current case wants enabled. Being absent is also a decision: the control ends up
// disabled.
class FieldSet {
public:
    void Add(int id) {
        if (!Has(id)) {
            ids_.push_back(id);
        }
    }
    void Remove(int id) { ids_.erase(std::remove(ids_.begin(), ids_.end(), id), ids_.end()); }
    bool Has(int id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }

private:
    std::vector<int> ids_;
};

// Set by the "in the set" rule at the end, whatever the case.
constexpr int kSetControls[] = {
    ctl::kDhcp,    ctl::kEapol,        ctl::kLocalIp,    ctl::kSubnetMask, ctl::kGatewayIp,
    ctl::kTimeout, ctl::kLocalPort,    ctl::kWaterMark,  ctl::kPeerIp,     ctl::kPeerPort,
    ctl::kComment, ctl::kRemoteSearch, ctl::kSerialType, ctl::kMultiConn,  ctl::kStopBit,
};

// Disabled while no device image is loaded.
constexpr int kNoImageDisabled[] = {
    ctl::kBaudrate, ctl::kDataBits, ctl::kParity,         ctl::kFlowControl,
    ctl::kMode,     ctl::kComment,  ctl::kTavcfg,         ctl::kArp,
    ctl::kTelnet,   ctl::kEapol,    ctl::kPowerDown,      ctl::kRead,
    ctl::kWrite,    ctl::kEapId,    ctl::kChangePwd,      ctl::kStartOption,
    ctl::kWepKey,   ctl::kInitEnv,  ctl::kWlanMode,       ctl::kSsid,
    ctl::kChannel,  ctl::kWep,      ctl::kAuthentication,
};

// Always enabled once an image is loaded.
constexpr int kImageEnabled[] = {
    ctl::kWrite,   ctl::kChangePwd, ctl::kWepKey,  ctl::kWlanMode,       ctl::kSsid,
    ctl::kChannel, ctl::kWep,       ctl::kInitEnv, ctl::kAuthentication,
};

}  // namespace

std::optional<bool> FormRulesResult::EnabledState(int id) const {
    return EnabledStateIn(enables, id);
}

ControlDecisions DecisionsOf(const FormRulesResult& result) {
    ControlDecisions d;
    d.enables = result.enables;
    // Each pair is a label's control ID and the string ID chosen for it.
    d.labels = {{kPeerIpRuleLabel.label, result.labelPeerIp},
                {kTimeoutRuleLabel.label, result.labelTimeout},
                {kWaterMarkRuleLabel.label, result.labelWaterMark}};
    return d;
}

FormRulesResult ApplyFormRules(const FormRulesInput& in) {
    FormRulesResult result;
    // Start from the form's own values, so they pass through unchanged unless a rule below forces
    // them to 0.
    result.m_dhcp = in.m_dhcp;
    result.m_eapol = in.m_eapol;
    Enables enables;
    FieldSet set;

    if (!in.imageValid) {
        // The set stays empty in this branch, so the loop over kSetControls disables its controls
        // too; this list adds the ones outside it.
        for (int id : kNoImageDisabled) {
            enables.Set(id, false);
        }
    } else {
        const bool productNine = in.productCode == 9;
        switch (in.m_modeSel) {
            case 0:  // T2S
                // In this mode DHCP is offered for product code 9 alone; modes 1 and 2 offer it
                // for every product code, and mode 3 does not offer it.
                if (productNine) {
                    set.Add(ctl::kDhcp);
                }
                set.Add(ctl::kTimeout);
                set.Add(ctl::kLocalPort);
                // Adding Peer IP in this mode also switches its label to the alternative text
                // further down.
                if (in.allowedIp) {
                    set.Add(ctl::kPeerIp);
                }
                break;
            case 1:  // ATC
                set.Add(ctl::kDhcp);
                set.Add(ctl::kTimeout);
                break;
            case 2:  // COD
                set.Add(ctl::kDhcp);
                set.Add(ctl::kTimeout);
                set.Add(ctl::kWaterMark);
                set.Add(ctl::kPeerIp);
                set.Add(ctl::kPeerPort);
                break;
            case 3:  // U2S
                set.Add(ctl::kTimeout);
                set.Add(ctl::kLocalPort);
                set.Add(ctl::kWaterMark);
                set.Add(ctl::kPeerIp);
                set.Add(ctl::kPeerPort);
                break;
            default:  // no selection
                break;
        }

        // Enabled as a starting point; the serial type and Multi Conn. rules below may turn Flow
        // Control and the mode off again, so they must come after this loop.
        for (int id :
             {ctl::kBaudrate, ctl::kDataBits, ctl::kParity, ctl::kMode, ctl::kFlowControl}) {
            enables.Set(id, true);
        }
        // No selection is nonzero as well, so it disables Flow Control just like the second and
        // later items.
        if (in.m_serialTypeSel != 0) {
            enables.Set(ctl::kFlowControl, false);
        }

        if (productNine) {
            set.Add(ctl::kStopBit);
            set.Add(ctl::kComment);
            if (in.m_modeSel == 0) {
                set.Add(ctl::kMultiConn);
            }
            if (in.m_multiConn != 0) {
                // Serial Type is not added to the set here, so it ends up disabled too. These are
                // the three lists ApplyMultiConnRule puts on their first items.
                enables.Set(ctl::kMode, false);
                enables.Set(ctl::kFlowControl, false);
            } else {
                set.Add(ctl::kSerialType);
            }
        } else if (in.commentFlag) {
            set.Add(ctl::kComment);
        }

        if (in.remoteSearch) {
            set.Add(ctl::kRemoteSearch);
        }

        if (in.noDhcp) {
            // Must follow the mode switch, which may have added DHCP, and precede the m_dhcp test
            // below: with m_dhcp 1 and noDhcp set, the value becomes 0 and the three address
            // fields open for typing.
            result.m_dhcp = 0;
            set.Remove(ctl::kDhcp);
        }

        if (!in.noEapol && !in.monitorDialect) {
            set.Add(ctl::kEapol);
        } else {
            result.m_eapol = 0;
        }

        // Tests the value after the rules, not the input, so a forced 0 disables this control as
        // well.
        enables.Set(ctl::kEapId, result.m_eapol != 0);

        if (result.m_dhcp == 0) {
            set.Add(ctl::kLocalIp);
            set.Add(ctl::kSubnetMask);
            set.Add(ctl::kGatewayIp);
        }

        enables.Set(ctl::kTavcfg, true);
        enables.Set(ctl::kArp, true);
        enables.Set(ctl::kTelnet, productNine);

        enables.Set(ctl::kPowerDown, in.monitorDialect);
        enables.Set(ctl::kStartOption, in.monitorDialect);

        for (int id : kImageEnabled) {
            enables.Set(id, true);
        }
    }

    // Runs with or without an image. An ID added to the set has an effect only if kSetControls
    // lists it, so a new set.Add needs an entry there too.
    for (int id : kSetControls) {
        enables.Set(id, set.Has(id));
    }

    // The mode selection can still be 3 with no image loaded, hence the image test. The Peer IP
    // label needs none, because the set is then empty.
    const bool udp = in.imageValid && in.m_modeSel == 3;
    result.labelPeerIp = kPeerIpRuleLabel.Text(set.Has(ctl::kPeerIp) && in.m_modeSel == 0);
    result.labelTimeout = kTimeoutRuleLabel.Text(udp);
    result.labelWaterMark = kWaterMarkRuleLabel.Text(udp);

    enables.Set(ctl::kPppoe, false);
    enables.Set(ctl::kSecure, false);
    enables.Set(ctl::kWlanCfg, false);

    result.enables = enables.Take();
    return result;
}

// Call it once DecodeImage has filled the device state, and again after a form value used here
// changes, since the input is a snapshot.
FormRulesInput MakeFormRulesInput(bool imageValid, bool monitorDialect, const DeviceState& device,
                                  const MainForm& form) {
    FormRulesInput in;
    in.imageValid = imageValid;
    in.monitorDialect = monitorDialect;
    in.productCode = device.productCode;
    in.noDhcp = device.noDhcp;
    in.noEapol = device.noEapol;
    in.allowedIp = device.allowedIp;
    in.remoteSearch = device.remoteSearch;
    in.commentFlag = device.commentFlag;
    in.m_modeSel = form.m_modeSel;
    in.m_serialTypeSel = form.m_serialTypeSel;
    in.m_dhcp = form.m_dhcp;
    in.m_eapol = form.m_eapol;
    in.m_multiConn = form.m_multiConn;
    return in;
}

void ApplyFormRulesResult(const FormRulesResult& result, MainForm& form) {
    form.m_dhcp = result.m_dhcp;
    form.m_eapol = result.m_eapol;
}

void ApplyMultiConnRule(MainForm& form) {
    if (form.m_multiConn == 1) {
        // The rules read the mode and serial type from the form, so these resets must be in place
        // before MakeFormRulesInput is called.
        form.m_modeSel = 0;
        form.m_flowSel = 0;
        form.m_serialTypeSel = 0;
    }
}

FlowControlRule FlowControlRuleFor(int serialTypeSel) {
    FlowControlRule rule;
    // The same test as in ApplyFormRules, so both paths agree on when Flow Control is enabled; no
    // selection counts as nonzero here too.
    if (serialTypeSel != 0) {
        rule.enabled = false;
        rule.selectNone = true;
    }
    return rule;
}
