// `set` through the form model: the window's list rules, the controls the form rules disable,
// the device's limits, the local IP check, and bytes nobody named left as they were.

#include <gtest/gtest.h>

#include "cli/changes.h"
#include "config/image_codec.h"
#include "config/string_table.h"
#include "sim/default_image.h"

namespace cli {
namespace {

const FieldContext kContext{codepage::CodePage::Western, false};

class Changes : public ::testing::Test {
protected:
    void SetUp() override { SetInterfaceLanguage(InterfaceLanguage::kEnglish); }

    // Parses "field=value" pairs and applies them to a device read in `monitor` dialect.
    ChangeOutcome Set(std::initializer_list<std::pair<const char*, const char*>> pairs,
                      bool monitor = true, EnvImage image = sim::DefaultImage()) {
        std::vector<FieldChange> changes;
        for (const auto& [name, text] : pairs) {
            const Field* f = FindField(name);
            EXPECT_NE(f, nullptr) << name;
            std::string error;
            auto value = f->parse(*f, text, kContext, error);
            EXPECT_TRUE(value.has_value()) << error;
            changes.push_back({f, *value});
        }
        return ApplyChanges(ViewOfImage(image, monitor), changes, kContext);
    }

    static bool Mentions(const ChangeOutcome& out, const std::string& text) {
        for (const std::string& e : out.errors) {
            if (e.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
};

TEST_F(Changes, NamedFieldsReachTheImageAndEverythingElseStays) {
    const EnvImage before = sim::DefaultImage();
    const ChangeOutcome out = Set({{"local_ip", "192.168.7.20"},
                                   {"subnet_mask", "255.255.255.0"},
                                   {"local_port", "4001"},
                                   {"baud", "115200"},
                                   {"comment", "Hall 3"}});
    ASSERT_TRUE(out.ok()) << out.errors.front();
    const EnvImage& img = out.result.image;
    EXPECT_EQ(img.LocalIp(), 0xC0A80714u);
    EXPECT_EQ(img.SubnetMask(), 0xFFFFFF00u);
    EXPECT_EQ(img.LocalPort(), 4001);
    EXPECT_EQ(img.BaudRate(), 115200u);
    EXPECT_EQ(img.Comment(), "Hall 3");
    // Identity, uninterpreted bytes and the rest of the settings as they were read.
    for (std::size_t i : {0u, 5u, 30u, 95u, 98u, 124u, 140u, 330u, 400u, 479u})
        EXPECT_EQ(img.bytes[i], before.bytes[i]) << "offset " << i;
    EXPECT_EQ(img.Ssid(), before.Ssid());
    EXPECT_EQ(img.GatewayIp(), before.GatewayIp());
}

TEST_F(Changes, OnlyFieldsTheWindowLetsTheUserChange) {
    // Peer Port is disabled in mode T2S; a change of mode in the same command opens it.
    EXPECT_TRUE(Mentions(Set({{"peer_port", "5000"}}), "peer_port cannot be changed"));
    EXPECT_TRUE(Set({{"mode", "COD"}, {"peer_port", "5000"}}).ok());
    // A disabled field given the value it has already is no change.
    EXPECT_TRUE(Set({{"peer_port", "0"}}).ok());
    // EAPoL: forced off and disabled in the monitor dialect, free in the shell dialect.
    EXPECT_TRUE(Mentions(Set({{"eapol", "on"}}, true), "eapol cannot be changed"));
    EXPECT_TRUE(Set({{"eapol", "on"}}, false).ok());
    // Telnet and Serial Type only on product 9.
    EnvImage product5 = sim::DefaultImage();
    product5.Set(env::kProductCode, 5);
    EXPECT_TRUE(Mentions(Set({{"telnet", "on"}}, true, product5), "product 5"));
    EXPECT_TRUE(Set({{"telnet", "on"}}, true).ok());
}

TEST_F(Changes, ValuesTheWindowForcesAfterAReadAreWrittenToo) {
    // A monitor-dialect device holding EAPoL on: shown as it is, written off as the window
    // writes it.
    EnvImage eapol = sim::DefaultImage();
    eapol.Set(env::kEapol, 1);
    const DeviceView read = ViewOfImage(eapol, true);
    EXPECT_EQ(read.form.m_eapol, 1);
    const ChangeOutcome out = Set({{"local_port", "4001"}}, true, eapol);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.result.image.Get(env::kEapol), 0u);
    EXPECT_EQ(Set({{"local_port", "4001"}}, false, eapol).result.image.Get(env::kEapol), 1u);
}

TEST_F(Changes, ListRulesRunAsTheWindowsHandlersDo) {
    // Multi Conn. puts mode, Flow Control and Serial Type on their first items, and then the
    // mode is no longer the user's to change.
    EnvImage cod = sim::DefaultImage();
    cod.SetCommMode(2);
    ChangeOutcome out = Set({{"multi_conn", "on"}}, true, cod);
    ASSERT_TRUE(out.ok()) << out.errors.front();
    EXPECT_EQ(out.result.image.CommMode(), 0);
    EXPECT_TRUE(Mentions(Set({{"multi_conn", "on"}, {"mode", "COD"}}, true, cod),
                         "mode cannot be changed"));
    EXPECT_TRUE(Set({{"multi_conn", "on"}, {"mode", "T2S"}}, true, cod).ok());

    // RS-485 puts Flow Control on NONE, which then cannot be changed.
    EnvImage rts = sim::DefaultImage();
    rts.Set(env::kRtsCts, 1);
    out = Set({{"serial_type", "rs485"}}, true, rts);
    ASSERT_TRUE(out.ok()) << out.errors.front();
    EXPECT_EQ(out.result.image.Get(env::kRtsCts), 0u);
    EXPECT_TRUE(Mentions(Set({{"serial_type", "RS-485"}, {"flow", "RTS/CTS"}}), "flow cannot"));
}

TEST_F(Changes, DeviceLimitsAreRefusedNotCut) {
    // Product 9 with the extended range: the encoder's 3600 s is the lower bound; 2048 bytes.
    EXPECT_TRUE(Set({{"mode", "COD"}, {"timeout", "3600"}, {"water_mark", "2048"}}).ok());
    EXPECT_TRUE(Mentions(Set({{"timeout", "3601"}}), "above this device's limit of 3600"));
    EXPECT_TRUE(Mentions(Set({{"water_mark", "2049"}}), "limit of 2048"));
    // XON/XOFF only where the list offers it.
    EnvImage plain = sim::DefaultImage();
    plain.Set(env::kProductCode, 5);
    plain.Set(env::kXonXoffFlag, 0);
    EXPECT_TRUE(Mentions(Set({{"flow", "XON/XOFF"}}, true, plain), "not offered"));
    EXPECT_TRUE(Set({{"flow", "XON/XOFF"}}).ok());
}

TEST_F(Changes, AnUnusableLocalIpIsRefusedInTheWindowsWords) {
    const ChangeOutcome out = Set({{"local_ip", "10.1.0.255"}, {"subnet_mask", "255.255.255.0"}});
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0],
              "Writing has failed.[incorrect local IP address] (local_ip 10.1.0.255, "
              "subnet_mask 255.255.255.0)");
}

TEST_F(Changes, ClearingTavcfgWarnsAsTheWindowDoes) {
    const ChangeOutcome out = Set({{"tavcfg", "off"}});
    ASSERT_TRUE(out.ok());
    ASSERT_EQ(out.warnings.size(), 1u);
    EXPECT_EQ(out.warnings[0],
              "If the \"Tavcfg\" is disabled, you cannot search this Tavlink next time.");
    EXPECT_EQ(out.result.image.Get(env::kTavcfg), 0u);
}

}  // namespace
}  // namespace cli
