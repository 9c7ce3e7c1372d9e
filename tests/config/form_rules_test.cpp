/*
 * Checks which controls of the settings form are enabled, which label ids it shows and which
 * values are forced, given the device, the dialect and the current selections. The tests fill a
 * FormRulesInput, pass it to ApplyFormRules and inspect the FormRulesResult; ApplyFormRulesResult
 * then carries forced values back to the form. One table covers the fields that depend on the
 * mode, a second covers single conditions, and both start from the same loaded-device baseline.
 * The last tests cover two smaller rules for the multi-connection box and the serial type list.
 */
#include "config/form_rules.h"

#include <gtest/gtest.h>

#include "config/param_name.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "config/control_ids.h"

namespace {

using namespace ctl;

// Baseline for a device whose image has been read. Product 5 stays clear of the product 9 rules,
// mode 1 allows DHCP, and serial type 0 leaves flow control enabled. Everything else keeps its
// FormRulesInput default, and the tables count on that for DHCP being off and the device flags
// being clear.
FormRulesInput Loaded(uint8_t productCode = 5, int mode = 1) {
    FormRulesInput in;
    in.imageValid = true;
    in.productCode = productCode;
    in.m_modeSel = mode;
    in.m_serialTypeSel = 0;
    return in;
}

std::string Name(int id) {
    return std::to_string(id);
}

TEST(FormRulesTest, NoImageDisablesEverySettingAndCommand) {
    FormRulesInput in;
    in.m_modeSel = 3;  // the labels still read the non-U2S texts
    in.m_dhcp = 1;
    in.m_eapol = 1;
    in.allowedIp = 1;
    const FormRulesResult r = ApplyFormRules(in);
    const int disabled[] = {
        kBaudrate,  kDataBits,       kParity, kFlowControl, kMode,         kComment,    kTavcfg,
        kArp,       kTelnet,         kEapol,  kPowerDown,   kRead,         kWrite,      kEapId,
        kChangePwd, kStartOption,    kWepKey, kInitEnv,     kWlanMode,     kSsid,       kChannel,
        kWep,       kAuthentication, kDhcp,   kLocalIp,     kSubnetMask,   kGatewayIp,  kTimeout,
        kLocalPort, kWaterMark,      kPeerIp, kPeerPort,    kRemoteSearch, kSerialType, kMultiConn,
        kStopBit,   kPppoe,          kSecure, kWlanCfg};
    for (int id : disabled) {
        // An empty optional does not equal one that holds false, so a control without an enabled
        // state fails here instead of passing as disabled.
        EXPECT_EQ(r.EnabledState(id), std::optional<bool>(false)) << Name(id);
    }
    // Together with the loop this makes the list exhaustive: the rules may set no control outside
    // it. A control newly added to the no-image rules has to be added to the array too.
    EXPECT_EQ(r.enables.size(), std::size(disabled));
    EXPECT_EQ(r.labelPeerIp, 106);
    EXPECT_EQ(r.labelTimeout, 1046);
    EXPECT_EQ(r.labelWaterMark, 1045);
    EXPECT_EQ(r.m_dhcp, 1);  // the form is not read, so nothing is forced
    EXPECT_EQ(r.m_eapol, 1);
}

TEST(FormRulesTest, PortCommandsAreNeverTouchedAndReadNeverEnabled) {
    for (bool valid : {false, true}) {
        for (bool monitor : {false, true}) {
            FormRulesInput in = Loaded(9, 0);
            in.imageValid = valid;
            in.monitorDialect = monitor;
            const FormRulesResult r = ApplyFormRules(in);
            for (int id : kFormRulesNeverTouched) {
                EXPECT_FALSE(r.Touches(id)) << Name(id);
            }
            // Read is touched only to switch it off. Without an image it is disabled; with one the
            // rules leave it as it is, so whoever enables it must do so elsewhere.
            EXPECT_EQ(r.Touches(kRead), !valid);
            EXPECT_NE(r.EnabledState(kRead), std::optional<bool>(true));
        }
    }
}

// The mode's fields, by mode and device.
struct ModeCase {
    const char* name;
    uint8_t productCode;
    int mode;
    // Matters in mode 0, where a 1 opens the peer IP field and changes its label from 106 to 107.
    // The rows for modes 1 to 3 set it as well, to show that the label stays at 106 there.
    int allowedIp;
    // Expected states, filled by position. Six bools in a row convert silently, so a swapped pair
    // in a table row still compiles.
    bool dhcp, timeout, localPort, waterMark, peerIp, peerPort;
    int labelPeerIp, labelTimeout, labelWaterMark;
};

class FormRulesModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(FormRulesModeTest, FieldsAndLabels) {
    const ModeCase& c = GetParam();
    FormRulesInput in = Loaded(c.productCode, c.mode);
    in.allowedIp = c.allowedIp;
    const FormRulesResult r = ApplyFormRules(in);
    // Comparing an optional with a plain bool is false when the optional is empty, so a row also
    // requires the rules to decide on all six fields, even when no mode is selected.
    EXPECT_EQ(r.EnabledState(kDhcp), c.dhcp);
    EXPECT_EQ(r.EnabledState(kTimeout), c.timeout);
    EXPECT_EQ(r.EnabledState(kLocalPort), c.localPort);
    EXPECT_EQ(r.EnabledState(kWaterMark), c.waterMark);
    EXPECT_EQ(r.EnabledState(kPeerIp), c.peerIp);
    EXPECT_EQ(r.EnabledState(kPeerPort), c.peerPort);
    EXPECT_EQ(r.labelPeerIp, c.labelPeerIp);
    EXPECT_EQ(r.labelTimeout, c.labelTimeout);
    EXPECT_EQ(r.labelWaterMark, c.labelWaterMark);
    // The address fields follow DHCP (off here) in every mode.
    EXPECT_EQ(r.EnabledState(kLocalIp), true);
}

// DHCP is closed in T2S on product 5 but open there on product 9. U2S is the one mode that changes
// the timeout and water mark labels, to 1049 and 1048. With no selection all six fields close,
// even on product 9 with allowedIp set, and the labels keep their non-U2S values.
INSTANTIATE_TEST_SUITE_P(
    Modes, FormRulesModeTest,
    ::testing::Values(
        // name, pc, mode, allowedIp, dhcp, timeout, localPort, waterMark, peerIp, peerPort
        ModeCase{"T2S", 5, 0, 0, false, true, true, false, false, false, 106, 1046, 1045},
        ModeCase{"T2SAllowedIp", 5, 0, 1, false, true, true, false, true, false, 107, 1046, 1045},
        ModeCase{"T2SProduct9", 9, 0, 0, true, true, true, false, false, false, 106, 1046, 1045},
        ModeCase{"ATC", 5, 1, 1, true, true, false, false, false, false, 106, 1046, 1045},
        ModeCase{"COD", 5, 2, 1, true, true, false, true, true, true, 106, 1046, 1045},
        ModeCase{"U2S", 5, 3, 1, false, true, true, true, true, true, 106, 1049, 1048},
        ModeCase{"NoSelection", 9, -1, 1, false, false, false, false, false, false, 106, 1046,
                 1045}),
    ParamName());

// Device, dialect and form values.
struct RuleCase {
    const char* name;
    // Runs on top of Loaded(), so a row states just what differs from product 5 in mode 1 with
    // serial type 0.
    std::function<void(FormRulesInput&)> setup;
    // Controls that are not listed go unchecked; a row does not describe the whole form.
    std::vector<std::pair<int, bool>> expected;
    int dhcp;   // -1: not checked
    int eapol;  // -1: not checked
};

class FormRulesRowTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(FormRulesRowTest, Enables) {
    const RuleCase& c = GetParam();
    FormRulesInput in = Loaded();
    c.setup(in);
    const FormRulesResult r = ApplyFormRules(in);
    for (const auto& [id, enabled] : c.expected) {
        EXPECT_EQ(r.EnabledState(id), std::optional<bool>(enabled)) << Name(id);
    }
    if (c.dhcp >= 0) {
        EXPECT_EQ(r.m_dhcp, c.dhcp);
    }
    if (c.eapol >= 0) {
        EXPECT_EQ(r.m_eapol, c.eapol);
    }
}

// Flow control needs serial type 0. The last two rows show that 1 closes it and that -1, no
// selection, closes it as well instead of counting as the default.
INSTANTIATE_TEST_SUITE_P(
    Rows, FormRulesRowTest,
    ::testing::Values(
        RuleCase{"DhcpTickedDisablesAddresses",
                 [](FormRulesInput& in) { in.m_dhcp = 1; },
                 {{kDhcp, true}, {kLocalIp, false}, {kSubnetMask, false}, {kGatewayIp, false}},
                 1,
                 -1},
        RuleCase{"NoDhcpFlagForcesDhcpOff",
                 [](FormRulesInput& in) {
                     // DHCP starts ticked and mode 2 would allow it, so the closed box and the
                     // forced 0 can come only from noDhcp. The address fields follow the forced
                     // value, not the ticked one, and therefore open.
                     in.m_dhcp = 1;
                     in.noDhcp = 1;
                     in.m_modeSel = 2;
                 },
                 {{kDhcp, false}, {kLocalIp, true}, {kSubnetMask, true}, {kGatewayIp, true}},
                 0,
                 -1},
        RuleCase{"MonitorDialectForcesEapolOff",
                 [](FormRulesInput& in) {
                     // The two dialects offer opposite sets: this one closes EAPOL and opens
                     // power-down and start options, the shell dialect does the reverse. Starting
                     // from 1 proves that the 0 was forced.
                     in.monitorDialect = true;
                     in.m_eapol = 1;
                 },
                 {{kEapol, false}, {kEapId, false}, {kPowerDown, true}, {kStartOption, true}},
                 -1,
                 0},
        RuleCase{"ShellDialectOffersEapol",
                 [](FormRulesInput& in) { in.m_eapol = 2; },
                 {{kEapol, true}, {kEapId, true}, {kPowerDown, false}, {kStartOption, false}},
                 -1,
                 2},
        RuleCase{"ShellDialectEapolOff",
                 [](FormRulesInput& in) { in.m_eapol = 0; },
                 {{kEapol, true}, {kEapId, false}},
                 -1,
                 0},
        RuleCase{"NoEapolFlag",
                 [](FormRulesInput& in) {
                     // The dialect stays at its default, which offers EAPOL in the rows above, so
                     // the flag alone closes both controls and forces the value to 0.
                     in.noEapol = 1;
                     in.m_eapol = 1;
                 },
                 {{kEapol, false}, {kEapId, false}},
                 -1,
                 0},
        RuleCase{"OtherProduct",
                 [](FormRulesInput&) {},
                 {{kTelnet, false},     {kStopBit, false},
                  {kSerialType, false}, {kMultiConn, false},
                  {kComment, false},    {kMode, true},
                  {kFlowControl, true}, {kRemoteSearch, false},
                  {kTavcfg, true},      {kArp, true},
                  {kBaudrate, true},    {kParity, true},
                  {kDataBits, true},    {kWrite, true},
                  {kChangePwd, true},   {kWepKey, true},
                  {kWlanMode, true},    {kSsid, true},
                  {kChannel, true},     {kWep, true},
                  {kInitEnv, true},     {kAuthentication, true},
                  {kPppoe, false},      {kSecure, false},
                  {kWlanCfg, false}},
                 -1,
                 -1},
        RuleCase{"OtherProductCommentAndRemoteSearchFlags",
                 [](FormRulesInput& in) {
                     // On product 5 the comment and remote search fields need these device flags;
                     // the row above has them clear and finds both closed. Product 9 opens the
                     // comment field without the flag.
                     in.commentFlag = 1;
                     in.remoteSearch = 1;
                     in.m_multiConn = 1;  // has no effect off product 9
                 },
                 {{kComment, true}, {kRemoteSearch, true}, {kMode, true}, {kMultiConn, false}},
                 -1,
                 -1},
        RuleCase{"Product9InT2S",
                 [](FormRulesInput& in) {
                     // The multi-connection box needs product 9 and mode 0 together.
                     // Product9OutsideT2S keeps the product, changes the mode and finds the box
                     // closed.
                     in.productCode = 9;
                     in.m_modeSel = 0;
                 },
                 {{kTelnet, true},
                  {kStopBit, true},
                  {kSerialType, true},
                  {kMultiConn, true},
                  {kComment, true},
                  {kMode, true},
                  {kFlowControl, true}},
                 -1,
                 -1},
        RuleCase{"Product9MultiConn",
                 [](FormRulesInput& in) {
                     // A ticked box locks mode, flow control and serial type, but stays enabled
                     // itself, which leaves a way to untick it.
                     in.productCode = 9;
                     in.m_modeSel = 0;
                     in.m_multiConn = 1;
                 },
                 {{kMode, false},
                  {kFlowControl, false},
                  {kSerialType, false},
                  {kStopBit, true},
                  {kMultiConn, true}},
                 -1,
                 -1},
        RuleCase{"Product9OutsideT2S",
                 [](FormRulesInput& in) {
                     in.productCode = 9;
                     in.m_modeSel = 2;
                 },
                 {{kMultiConn, false}, {kSerialType, true}},
                 -1,
                 -1},
        RuleCase{"Rs422DisablesFlowControl",
                 [](FormRulesInput& in) { in.m_serialTypeSel = 1; },
                 {{kFlowControl, false}, {kMode, true}},
                 -1,
                 -1},
        RuleCase{"SerialTypeNoneDisablesFlowControl",
                 [](FormRulesInput& in) { in.m_serialTypeSel = -1; },
                 {{kFlowControl, false}},
                 -1,
                 -1}),
    ParamName());

// Guards the array that the never-touched loop runs over: if it became empty, that loop would pass
// without checking anything. Vectors compare element by element, so the order counts too.
TEST(FormRulesTest, NeverTouchedListNamesThePortControls) {
    EXPECT_EQ(
        std::vector<int>(std::begin(kFormRulesNeverTouched), std::end(kFormRulesNeverTouched)),
        (std::vector<int>{kOpen, kClose, kExit, kComPort}));
}

// Runs the whole chain: MakeFormRulesInput collects device and form state, ApplyFormRules decides,
// and ApplyFormRulesResult writes the decision into the form. Mode 1 would allow DHCP, so its 0
// comes from noDhcp.
TEST(FormRulesTest, ForcedValuesReachTheForm) {
    MainForm form;
    form.m_modeSel = 1;
    form.m_dhcp = 1;
    form.m_eapol = 1;
    DeviceState device;
    device.noDhcp = 1;
    const FormRulesResult r = ApplyFormRules(MakeFormRulesInput(true, true, device, form));
    ApplyFormRulesResult(r, form);
    EXPECT_EQ(form.m_dhcp, 0);
    EXPECT_EQ(form.m_eapol, 0);
}

}  // namespace

namespace {

// The selections start at non-zero positions so that both outcomes show: unchanged at 2, 1, 2 or
// reset to 0, 0, 0. Since an unticked box changes nothing, unticking does not bring earlier
// selections back.
TEST(WindowListRulesTest, MultiConnTickedResetsTheThreeLists) {
    MainForm form;
    form.m_modeSel = 2;
    form.m_flowSel = 1;
    form.m_serialTypeSel = 2;
    form.m_multiConn = 0;
    ApplyMultiConnRule(form);  // clearing changes nothing
    EXPECT_EQ(form.m_modeSel, 2);
    EXPECT_EQ(form.m_flowSel, 1);
    EXPECT_EQ(form.m_serialTypeSel, 2);
    form.m_multiConn = 1;
    ApplyMultiConnRule(form);
    EXPECT_EQ(form.m_modeSel, 0);
    EXPECT_EQ(form.m_flowSel, 0);
    EXPECT_EQ(form.m_serialTypeSel, 0);
}

// The two results are opposites for the three list positions: where the list is disabled,
// selectNone is set as well.
TEST(WindowListRulesTest, FlowControlFollowsSerialType) {
    EXPECT_TRUE(FlowControlRuleFor(0).enabled);
    EXPECT_FALSE(FlowControlRuleFor(0).selectNone);
    for (int sel : {1, 2}) {
        EXPECT_FALSE(FlowControlRuleFor(sel).enabled);
        EXPECT_TRUE(FlowControlRuleFor(sel).selectNone);
    }
}

}  // namespace
