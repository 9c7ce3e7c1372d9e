#include "cli/changes.h"

#include "config/control_ids.h"
#include "config/form_rules.h"
#include "config/image_codec.h"
#include "config/string_ids.h"
#include "config/string_table.h"

namespace cli {
namespace {

// The fields whose change moves other lists, as their controls' handlers do.
bool IsListRuleField(const Field& f) {
    return f.control == ctl::kMultiConn || f.control == ctl::kSerialType;
}

void RunListRule(const Field& f, MainForm& form, int before) {
    if (f.control == ctl::kMultiConn) {
        if (form.m_multiConn == 1 && before != 1)
            ApplyMultiConnRule(form);
    } else if (f.control == ctl::kSerialType) {
        if (FlowControlRuleFor(form.m_serialTypeSel).selectNone)
            form.m_flowSel = 0;
    }
}

// The first line of a message box text.
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\r'));
}

std::string DeviceDescription(const DeviceView& v) {
    std::string d = "product " + std::to_string(v.device.productCode);
    if (v.monitorDialect)
        d += *v.monitorDialect ? ", monitor dialect" : ", shell dialect";
    if (v.form.m_modeSel >= 0 && v.form.m_modeSel < form::kModeItems)
        d += std::string(", mode ") + kModeNames[v.form.m_modeSel];
    if (v.form.m_dhcp)
        d += ", DHCP on";
    if (v.form.m_multiConn)
        d += ", Multi Conn. on";
    return d;
}

}  // namespace

std::string LocalIpRefusal(const EnvImage& image) {
    return LoadString(InterfaceLanguage::kEnglish, ids::kBadLocalIp) + " (local_ip " +
           FormatIpv4(image.LocalIp()) + ", subnet_mask " + FormatIpv4(image.SubnetMask()) + ")";
}

ChangeOutcome ApplyChanges(const DeviceView& read, const std::vector<FieldChange>& changes,
                           const FieldContext& context) {
    ChangeOutcome out;
    out.result = read;
    DeviceView& v = out.result;
    ApplyTarget target{v.form, v.device, v.image.ProductCode()};
    const bool monitor = v.monitorDialect.value_or(false);

    // The form as the window shows it after the read: the rules have forced DHCP and EAPoL off
    // where the device lacks them.
    ApplyFormRulesResult(::ApplyFormRules(MakeFormRulesInput(true, monitor, v.device, v.form)),
                         v.form);
    const MainForm shown = v.form;

    // Each change is judged against the value the form held just before it: what the list
    // rules of the earlier changes left there.
    std::vector<bool> changed(changes.size(), false);
    auto apply = [&](std::size_t i) {
        const FieldChange& c = changes[i];
        const FieldValue before = c.field->get(*c.field, v, context);
        const int beforeInt = c.field->intMember ? v.form.*c.field->intMember : 0;
        const std::string error = c.field->apply(*c.field, c.value, target, context);
        if (!error.empty()) {
            out.errors.push_back(error);
            return;
        }
        changed[i] = c.field->get(*c.field, v, context) != before;
        if (IsListRuleField(*c.field))
            RunListRule(*c.field, v.form, beforeInt);
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (IsListRuleField(*changes[i].field))
            apply(i);
    }
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (!IsListRuleField(*changes[i].field))
            apply(i);
    }
    if (!out.errors.empty())
        return out;

    const FormRulesResult rules =
        ::ApplyFormRules(MakeFormRulesInput(true, monitor, v.device, v.form));
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Field& f = *changes[i].field;
        if (changed[i] && rules.EnabledState(f.control) == false) {
            out.errors.push_back(std::string(f.name) +
                                 " cannot be changed on this device: the window disables it (" +
                                 DeviceDescription(v) + ")");
        }
    }
    if (!out.errors.empty())
        return out;
    ApplyFormRulesResult(rules, v.form);

    if (shown.m_tavcfg != 0 && v.form.m_tavcfg == 0) {
        out.warnings.push_back(
            FirstLine(LoadString(InterfaceLanguage::kEnglish, ids::kTavcfgWarning)));
    }

    // Every key text is checked hexadecimal before it gets here; a message would be a fault.
    EncodeImage(v.image, v.form,
                [&out](const std::string& message) { out.errors.push_back(message); });
    if (!IsValidLocalIp(v.image))
        out.errors.push_back(LocalIpRefusal(v.image));
    return out;
}

}  // namespace cli
