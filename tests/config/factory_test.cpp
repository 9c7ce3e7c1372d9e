/*
 * Checks the two sets of preset values an image can be given. The startup fill replaces everything
 * and is then decoded into a form to see what the user would get. The factory reset changes
 * settings only, so it is run over random bytes and compared with a copy taken before it, range by
 * range and bit by bit. A last sequence decodes, edits the form, encodes and then resets, which is
 * the order a reset needs to win over the form's values.
 */
#include "config/factory.h"

#include <gtest/gtest.h>

#include "config/param_name.h"

#include <random>
#include <string>

#include "config/image_codec.h"
#include "config/string_table.h"

namespace {

// Puts the first octet on top, so Ip(10, 1, 0, 1) is 0x0A010001. The octets are widened before the
// shift; otherwise 255 << 24 would be done in a signed int and not fit.
constexpr uint32_t Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return (uint32_t{a} << 24) | (uint32_t{b} << 16) | (uint32_t{c} << 8) | d;
}

TEST(FillStartupImageTest, OverwritesAllThreeBlocksAndDecodesToTheStartupForm) {
    EnvImage image;
    image.bytes.fill(0xFF);
    FillStartupImage(image);
    EnvImage clean;
    FillStartupImage(clean);
    // Two fills from different starting contents must end equal, so any byte the fill skipped
    // would show up as 0xFF here.
    ASSERT_EQ(image.bytes, clean.bytes);  // nothing of the old contents survives

    EXPECT_EQ(image.U32(env::kDeviceInfo), 0x1u);
    EXPECT_EQ(image.U32(env::kOptionFlags), 0x14u);
    EXPECT_EQ(image.U32(env::kSerialFlags), (1u << 5) | (1u << 10) | (1u << 13));
    EXPECT_EQ(image.U32(env::kWlanFlags), 0x1u);

    MainForm form;
    DeviceState device;
    DecodeImage(image, false, form, device);
    EXPECT_EQ(form.m_modeSel, 1);
    EXPECT_EQ(form.m_baudSel, 5);
    EXPECT_EQ(form.m_paritySel, 0);
    // This is a position in a list, not the number of data bits. Bit 5 of the serial word above is
    // the same as the 8u << 2 expected after a factory reset.
    EXPECT_EQ(form.m_dataBitsSel, 1);
    EXPECT_EQ(form.m_stopBitSel, 0);
    EXPECT_EQ(form.m_serialTypeSel, 0);
    EXPECT_EQ(form.m_flowSel, 0);
    EXPECT_FALSE(form.m_flowHasXonXoff);
    EXPECT_EQ(form.m_localIp, Ip(10, 1, 0, 1));
    EXPECT_EQ(form.m_subnetIp, Ip(255, 0, 0, 0));
    EXPECT_EQ(form.m_gatewayIp, 0u);
    EXPECT_EQ(form.m_peerIp, 0u);
    EXPECT_EQ(form.m_arp, 1);
    EXPECT_EQ(form.m_tavcfg, 1);
    EXPECT_EQ(form.m_dhcp, 0);
    // The startup values are not the factory values: here the water mark is 1 and the local port
    // 0, while the reset gives 0 and 1470.
    EXPECT_EQ(form.m_waterMark, 1);
    EXPECT_EQ(form.m_timeout, 0);
    EXPECT_EQ(form.m_localPort, 0);
    EXPECT_EQ(form.m_peerPort, 0);
    EXPECT_EQ(form.m_wlanModeSel, 1);
    EXPECT_EQ(form.m_channelSel, 0);
    EXPECT_EQ(form.m_wepSel, 0);
    EXPECT_EQ(form.m_authSel, 0);
    EXPECT_EQ(form.m_ssid.str(), "");
    EXPECT_EQ(form.m_macText.str(), "");
    EXPECT_EQ(form.m_versionText.str(), "");
    EXPECT_EQ(form.m_comment.str(), "");
    // Each key byte takes two hex digits, so a key of 5 bytes gives 10 zeros and one of 13 bytes
    // gives 26.
    EXPECT_EQ(form.m_wep64Dlg.m_keyText[0].str(), "0000000000");
    EXPECT_EQ(form.m_wep128Dlg.m_keyText[3].str(), std::string(26, '0'));
}

// telnet is the bit expected after the reset; the other two numbers are written into the image
// before it.
struct FactoryCase {
    const char* name;
    uint8_t productCode;
    uint32_t remoteSearchFlag;
    uint32_t telnet;
};

class FactoryValuesTest : public ::testing::TestWithParam<FactoryCase> {};

// Over a random image: what is reset, what is kept.
TEST_P(FactoryValuesTest, ResetsTheSettingsAndKeepsIdentityPasswordAndUnnamedBytes) {
    const FactoryCase& c = GetParam();
    // The seed comes from the row, so a failure repeats with the same bytes. Doubling the product
    // code gives the two rows for product 9 different seeds, 19 and 18.
    std::mt19937 rng(c.productCode * 2 + c.remoteSearchFlag);
    EnvImage before;
    for (auto& b : before.bytes)
        b = static_cast<uint8_t>(rng());
    before.Set(env::kProductCode, c.productCode);
    before.Set(env::kRemoteSearchFlag, c.remoteSearchFlag);
    // Starts as the opposite of the flag, so a reset that left this bit alone would fail.
    before.Set(env::kRemoteSearch, c.remoteSearchFlag ^ 1);

    EnvImage image = before;
    ApplyFactoryValues(image);

    auto keptRange = [&](std::size_t first, std::size_t count) {
        for (std::size_t i = first; i < first + count; ++i) {
            EXPECT_EQ(image.bytes[i], before.bytes[i]) << "offset " << i;
        }
    };
    auto zeroRange = [&](std::size_t first, std::size_t count) {
        for (std::size_t i = first; i < first + count; ++i) {
            EXPECT_EQ(image.bytes[i], 0) << "offset " << i;
        }
    };
    // Besides identity and password, the kept ranges include the gaps between fields, such as byte
    // 95 after the one-byte mode and 98 to 99 after the water mark.
    keptRange(0, 32);   // MAC, device info
    keptRange(72, 12);  // device password
    keptRange(95, 1);
    keptRange(98, 2);
    keptRange(124, 4);
    keptRange(352, 128);
    zeroRange(48, 24);    // account name bytes 8-31
    zeroRange(108, 16);   // account name bytes 0-7, account password
    zeroRange(132, 156);  // WLAN block after its flag word
    zeroRange(288, 64);   // comment and the 32 bytes after it

    // These bits keep their random values. Of the rest, bits 4 and 7 become 1, bit 17 takes the
    // remote search flag, and the others become 0. Comparing the whole word covers all three
    // groups.
    const uint32_t optKeep = 0xFC000000u | (1u << 23) | (3u << 20) | (1u << 18) | (1u << 16) |
                             (1u << 14) | (3u << 12) | (0xFu << 8) | (1u << 5) | (1u << 1);
    const uint32_t optExpected = (before.U32(env::kOptionFlags) & optKeep) | (1u << 4) | (1u << 7) |
                                 (c.remoteSearchFlag << 17);
    EXPECT_EQ(image.U32(env::kOptionFlags), optExpected);

    // Bits 9 to 15 and 21 to 31 are kept. The lower bits are rebuilt with 8 at bit 2 and telnet at
    // bit 8, and bits 16 to 20 are cleared.
    const uint32_t serialKeep = 0xFFE00000u | (0x7Fu << 9);
    const uint32_t serialExpected =
        (before.U32(env::kSerialFlags) & serialKeep) | (8u << 2) | (c.telnet << 8);
    EXPECT_EQ(image.U32(env::kSerialFlags), serialExpected);

    EXPECT_EQ(image.U32(env::kWlanFlags), 1u);
    EXPECT_EQ(image.LocalIp(), Ip(10, 1, 0, 1));
    EXPECT_EQ(image.SubnetMask(), Ip(255, 0, 0, 0));
    EXPECT_EQ(image.GatewayIp(), 0u);
    EXPECT_EQ(image.PeerIp(), 0u);
    EXPECT_EQ(image.LocalPort(), 1470);
    EXPECT_EQ(image.PeerPort(), 0);
    EXPECT_EQ(image.BaudRate(), 19200u);
    EXPECT_EQ(image.Timeout(), 0);
    EXPECT_EQ(image.WaterMark(), 0);
    EXPECT_EQ(image.CommMode(), 0);
}

// Telnet is expected for products 7, 9 and 11 but not for 0, 5 and 8. As 8 lies between 7 and 9, a
// simple comparison with a limit cannot replace the choice by code. Product 9 appears with both
// flags to show that telnet does not depend on remote search.
INSTANTIATE_TEST_SUITE_P(Products, FactoryValuesTest,
                         ::testing::Values(FactoryCase{"Product9RemoteSearch", 9, 1, 1},
                                           FactoryCase{"Product9NoRemoteSearch", 9, 0, 1},
                                           FactoryCase{"Product7", 7, 0, 1},
                                           FactoryCase{"Product11", 11, 1, 1},
                                           FactoryCase{"Product5", 5, 1, 0},
                                           FactoryCase{"Product8", 8, 0, 0},
                                           FactoryCase{"Product0", 0, 0, 0}),
                         ParamName());

TEST(FactoryResetTest, AfterEncodeKeepsPasswordEapolAndWlanCfgAndClearsTheAccount) {
    EnvImage image;
    FillStartupImage(image);
    // Product 5 is one of those without telnet, which the check near the end relies on.
    image.Set(env::kProductCode, 5);
    image.SetDevicePassword({1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0});
    MainForm form;
    DeviceState device;
    DecodeImage(image, true, form, device);
    form.m_wlanCfg = 1;
    form.m_eapol = 1;
    form.SetAccountNameText(CodePageText("someone"));
    form.SetAccountPasswordText(CodePageText("pw"));
    form.m_wep64Dlg.m_keyText[0] =
        CodePageText("ZZ");  // reported, then cleared by the reset anyway

    bool reported = false;
    // "ZZ" is not hex, so the callback must be called. Encoding still carries on, since the EAPOL
    // and WLAN settings from the form are found in the image below.
    EncodeImage(image, form, [&](const std::string&) { reported = true; });
    // The reset must follow the encode. The other way round, the form would write "someone" and
    // its password back into the cleared fields.
    ApplyFactoryValues(image);
    EXPECT_TRUE(reported);

    EXPECT_EQ(image.DevicePassword()[0], 1);
    // This bit and the next came from the form, so they show that the reset keeps what the encode
    // has just written.
    EXPECT_EQ(image.Get(env::kEapol), 1u);
    EXPECT_EQ(image.Get(env::kWlanCfg), 1u);
    EXPECT_EQ(image.AccountName(), "");
    EXPECT_EQ(image.AccountPassword(), "");
    EXPECT_EQ(image.Get(env::kTelnet), 0u);
    EXPECT_TRUE(IsValidLocalIp(image));
}

TEST(FactoryResetTest, ProgressText) {
    // The language is set for the whole program, so it is chosen here and not left to whatever an
    // earlier test used.
    SetInterfaceLanguage(InterfaceLanguage::kEnglish);
    // The text is compared exactly, including the carriage return and line feed between its two
    // lines and the MAC address as passed in.
    EXPECT_EQ(FactoryResetProgressText("00:1A:2B:3C:4D:5E"),
              "Writting the environment variables of the Tavlink...\r\nMAC address "
              "00:1A:2B:3C:4D:5E");
}

}  // namespace
