/*
 * Covers both directions between the device's settings image and the form. DecodeImage fills a
 * MainForm and a DeviceState from an EnvImage, and EncodeImage writes the form back; list fields
 * travel as positions, with -1 for no selection. Decoding tests set stored values and read the
 * form, while most encoding tests decode a startup image first, change the form and read the
 * image. Encoding also cuts numbers in the form itself, and it stops at the first bad WEP key with
 * earlier writes left in place. The last tests cover the local address check and the hex helpers.
 */
#include "config/image_codec.h"

#include <gtest/gtest.h>

#include "config/param_name.h"

#include <string>
#include <vector>

#include "config/factory.h"
#include "config/string_table.h"

namespace {

constexpr uint32_t Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return (uint32_t{a} << 24) | (uint32_t{b} << 16) | (uint32_t{c} << 8) | d;
}

struct Decoded {
    MainForm form;
    DeviceState device;
};

// Decodes into a fresh form and device, so nothing carries over from an earlier decode. Tests in
// which the form's previous contents matter call DecodeImage directly.
Decoded Decode(const EnvImage& image, bool imageValid = true) {
    Decoded d;
    DecodeImage(image, imageValid, d.form, d.device);
    return d;
}

// ---- Decoding ----

TEST(DecodeImageTest, StartupImageShowsNoMacVersionOrComment) {
    EnvImage image;
    FillStartupImage(image);
    image.Set(env::kCommentFlag, 1);
    image.SetComment("left over");
    const Decoded d = Decode(image, false);
    EXPECT_EQ(d.form.m_macText.str(), "");
    EXPECT_EQ(d.form.m_versionText.str(), "");
    EXPECT_EQ(d.device.productCode, 0);
    EXPECT_EQ(d.form.m_comment.str(), "left over");  // the flag decides, not the validity
}

TEST(DecodeImageTest, ProductCodeZeroShowsMacButNoVersion) {
    EnvImage image;
    const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    // The MAC address occupies bytes 4 to 9 of the image, first octet first.
    std::copy(mac, mac + 6, image.bytes.begin() + 4);
    // The image counts as valid here, so the empty version text is due to product code 0 and not
    // to the validity flag.
    const Decoded d = Decode(image);
    EXPECT_EQ(d.form.m_macText.str(), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(d.form.m_versionText.str(), "");
}

TEST(DecodeImageTest, VersionLineInBothLanguages) {
    EnvImage image;
    // In binary 0100 1001: the low four bits give product code 9, and the bit set at position 6
    // gives major version 1.
    image.bytes[30] = 0x49;
    // The high nibble is the minor version, 2, and the low nibble the revision, 1. The version
    // text shows the revision as a letter counted from A, so 1 prints as B and 15 as P.
    image.bytes[31] = 0x21;
    SetInterfaceLanguage(InterfaceLanguage::kEnglish);
    Decoded d = Decode(image);
    EXPECT_EQ(d.device.productCode, 9);
    EXPECT_EQ(d.device.majorVersion, 1);
    EXPECT_EQ(d.device.minorVersion, 2);
    EXPECT_EQ(d.device.revision, 1);
    EXPECT_EQ(d.form.m_versionText.str(), "Version:1.2B");

    SetInterfaceLanguage(InterfaceLanguage::kKorean);
    image.bytes[31] = 0x4F;  // minor 4, revision 15
    d = Decode(image);
    // The language setting outlives the test, so English is restored as soon as the Korean text
    // has been built. The WEP key messages compared further down are English.
    SetInterfaceLanguage(InterfaceLanguage::kEnglish);
    EXPECT_EQ(d.form.m_versionText.str(), "버전:1.4P");
}

struct BaudCase {
    const char* name;
    uint32_t rate;
    int position;
};

class DecodeBaudTest : public ::testing::TestWithParam<BaudCase> {};

TEST_P(DecodeBaudTest, SelectsTheNearestItem) {
    EnvImage image;
    image.SetBaudRate(GetParam().rate);
    EXPECT_EQ(Decode(image).form.m_baudSel, GetParam().position);
}

// The band limits lie halfway between neighbouring rates: 1800 between 1200 and 2400, 16800
// between 14400 and 19200. A rate exactly on a limit goes to the higher position. Below 1800
// everything maps to position 0, but there is an upper end: from 172800, which is halfway from
// 115200 to 230400, nothing is selected.
INSTANTIATE_TEST_SUITE_P(
    Bands, DecodeBaudTest,
    ::testing::Values(BaudCase{"Zero", 0, 0}, BaudCase{"Below1800", 1799, 0},
                      BaudCase{"At1800", 1800, 1}, BaudCase{"Below3600", 3599, 1},
                      BaudCase{"At3600", 3600, 2}, BaudCase{"Exact9600", 9600, 3},
                      BaudCase{"At12000", 12000, 4}, BaudCase{"Below16800", 16799, 4},
                      BaudCase{"At16800", 16800, 5}, BaudCase{"Below28800", 28799, 5},
                      BaudCase{"At28800", 28800, 6}, BaudCase{"At48000", 48000, 7},
                      BaudCase{"Below86400", 86399, 7}, BaudCase{"At86400", 86400, 8},
                      BaudCase{"Below172800", 172799, 8}, BaudCase{"At172800", 172800, -1},
                      BaudCase{"Rate230400", 230400, -1}, BaudCase{"Max", 0xFFFFFFFFu, -1}),
    ParamName());

struct SelectionCase {
    const char* name;
    env::BitField field;  // field written; commMode uses width 0 as a marker
    uint32_t value;
    // A pointer to member lets one table and one test body check any list position of the form.
    int MainForm::*selection;
    int expected;
};

class DecodeSelectionTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(DecodeSelectionTest, StoredValueGivesPositionOrNone) {
    const SelectionCase& c = GetParam();
    EnvImage image;
    // The communication mode is written through its own setter, not through a bit field. A width
    // of 0 could hold no value, so it is free to send the row down this path.
    if (c.field.width == 0) {
        image.SetCommMode(static_cast<uint8_t>(c.value));
    } else {
        image.Set(c.field, c.value);
    }
    EXPECT_EQ(Decode(image).form.*c.selection, c.expected);
}

constexpr env::BitField kCommModeMarker{0, 0, 0};

// Most lists store the position itself, so a value past the last item gives -1: parity 2 is an
// item, 3 is not. Data bits store the count instead, with 7 and 8 at positions 0 and 1 and 0, 6
// and 9 giving -1. Channel 15 is a real position, although it is also the largest value in a
// four-bit field.
INSTANTIATE_TEST_SUITE_P(
    Lists, DecodeSelectionTest,
    ::testing::Values(
        SelectionCase{"ParityOdd", env::kParity, 2, &MainForm::m_paritySel, 2},
        SelectionCase{"ParityThree", env::kParity, 3, &MainForm::m_paritySel, -1},
        SelectionCase{"DataBitsSeven", env::kDataBits, 7, &MainForm::m_dataBitsSel, 0},
        SelectionCase{"DataBitsEight", env::kDataBits, 8, &MainForm::m_dataBitsSel, 1},
        SelectionCase{"DataBitsSix", env::kDataBits, 6, &MainForm::m_dataBitsSel, -1},
        SelectionCase{"DataBitsNine", env::kDataBits, 9, &MainForm::m_dataBitsSel, -1},
        SelectionCase{"DataBitsZero", env::kDataBits, 0, &MainForm::m_dataBitsSel, -1},
        SelectionCase{"StopBitsTwo", env::kStopBits, 2, &MainForm::m_stopBitSel, -1},
        SelectionCase{"SerialTypeRs485", env::kSerialType, 2, &MainForm::m_serialTypeSel, 2},
        SelectionCase{"SerialTypeThree", env::kSerialType, 3, &MainForm::m_serialTypeSel, -1},
        SelectionCase{"ModeU2S", kCommModeMarker, 3, &MainForm::m_modeSel, 3},
        SelectionCase{"ModeFour", kCommModeMarker, 4, &MainForm::m_modeSel, -1},
        SelectionCase{"TopologyInfra", env::kWlanTopology, 1, &MainForm::m_wlanModeSel, 1},
        SelectionCase{"TopologyTwo", env::kWlanTopology, 2, &MainForm::m_wlanModeSel, -1},
        SelectionCase{"ChannelFifteen", env::kChannel, 15, &MainForm::m_channelSel, 15},
        SelectionCase{"WepThree", env::kWep, 3, &MainForm::m_wepSel, -1},
        SelectionCase{"AuthShared", env::kAuthentication, 1, &MainForm::m_authSel, 1},
        SelectionCase{"AuthTwo", env::kAuthentication, 2, &MainForm::m_authSel, -1}),
    ParamName());

struct FlowCase {
    const char* name;
    uint32_t xonXoffFlag;  // deviceInfo bit 5
    uint8_t productCode;
    uint32_t rtsCts;   // serialFlags bit 6
    uint32_t xonXoff;  // serialFlags bit 7
    bool hasThirdItem;
    int selection;
};

class DecodeFlowTest : public ::testing::TestWithParam<FlowCase> {};

TEST_P(DecodeFlowTest, ThirdItemAndSelection) {
    const FlowCase& c = GetParam();
    EnvImage image;
    image.Set(env::kXonXoffFlag, c.xonXoffFlag);
    image.Set(env::kProductCode, c.productCode);
    image.Set(env::kRtsCts, c.rtsCts);
    image.Set(env::kXonXoff, c.xonXoff);

    // Starting from a form that already carries the item (a previous decode) and from one
    // that does not gives the same list.
    for (bool before : {false, true}) {
        MainForm form;
        DeviceState device;
        form.m_flowHasXonXoff = before;
        DecodeImage(image, true, form, device);
        EXPECT_EQ(form.m_flowHasXonXoff, c.hasThirdItem);
        EXPECT_EQ(form.FlowItems(), c.hasThirdItem ? 3 : 2);
        EXPECT_EQ(form.m_flowSel, c.selection);
        // Decoding again into the same form must not add the third item a second time or remove
        // it.
        DecodeImage(image, true, form, device);
        EXPECT_EQ(form.FlowItems(), c.hasThirdItem ? 3 : 2);
    }
}

// The third item is offered when the flag is set or the product code is 7, 8 or 9, but not for 5
// or 10. RTS/CTS takes precedence, so both bits set read as position 1. A stored XON/XOFF bit
// without the item gives -1, because position 2 would point past a list of two.
INSTANTIATE_TEST_SUITE_P(Flow, DecodeFlowTest,
                         ::testing::Values(FlowCase{"NoneOnPlainDevice", 0, 5, 0, 0, false, 0},
                                           FlowCase{"RtsCts", 0, 5, 1, 0, false, 1},
                                           FlowCase{"BothBitsReadAsRtsCts", 1, 5, 1, 1, true, 1},
                                           FlowCase{"XonXoffWithFlag", 1, 5, 0, 1, true, 2},
                                           FlowCase{"XonXoffWithoutItem", 0, 5, 0, 1, false, -1},
                                           FlowCase{"ProductSevenOffersItem", 0, 7, 0, 1, true, 2},
                                           FlowCase{"ProductEightOffersItem", 0, 8, 0, 0, true, 0},
                                           FlowCase{"ProductNineOffersItem", 0, 9, 0, 1, true, 2},
                                           FlowCase{"ProductTenDoesNot", 0, 10, 0, 1, false, -1}),
                         ParamName());

TEST(DecodeImageTest, FieldsTextsAndDialogState) {
    EnvImage image;
    image.Set(env::kEapol, 3);  // handed on unchanged
    image.Set(env::kCommentFlag, 1);
    image.SetComment(std::string(32, 'C'));
    image.SetSsid("net");
    // The SSID starts at byte 144, so "net" and its closing zero take bytes 144 to 147.
    image.bytes[144 + 4] = 'x';  // after the zero: not shown
    // The form has to show the main SSID; a different copy makes a mix-up visible. Encoding writes
    // the same text to both.
    image.SetSsidCopy("other");
    image.SetLocalIp(Ip(192, 168, 1, 20));
    image.SetTimeout(65535);
    image.SetAccountName(std::string(32, 'n'));
    image.SetAccountPassword("secret");
    image.Set(env::kWepKeyId, 2);
    image.Set(env::kInfraStart, 1);
    // Keys are binary, so the zero in the middle must not end the text: all five bytes appear, as
    // 01AB00FF10.
    const uint8_t key[5] = {0x01, 0xAB, 0x00, 0xFF, 0x10};
    std::copy(key, key + 5, image.Wep64Key(1).begin());
    // Index 12 is the last byte of a 13-byte key, so C3 must end up as the last two of the 26
    // digits.
    image.Wep128Key(3)[12] = 0xC3;
    // The 64-bit entries start at byte 208 and are six bytes apart: five key bytes followed by the
    // reserved one.
    image.bytes[208 + 5] = 0x77;  // reserved byte of 64-bit entry 0: not shown

    MainForm form;
    form.m_portCount = 3;
    DeviceState device;
    DecodeImage(image, true, form, device);

    EXPECT_EQ(form.m_eapol, 3);
    EXPECT_EQ(form.m_comment.str(), std::string(32, 'C'));
    EXPECT_EQ(form.m_ssid.str(), "net");
    EXPECT_EQ(form.m_localIp, Ip(192, 168, 1, 20));
    EXPECT_EQ(form.m_timeout, 65535);
    EXPECT_EQ(form.AccountNameText().str(), std::string(32, 'n'));
    // A 32-character name leaves no room for a zero among its own characters, so the form's buffer
    // needs this further element to hold the terminator.
    EXPECT_EQ(form.m_accountName[32], 0);
    EXPECT_EQ(form.AccountPasswordText().str(), "secret");
    // The image holds one key id and decoding gives it to both dialogs. On encoding, the WEP
    // selection decides which dialog's id is written back.
    EXPECT_EQ(form.m_wep64Dlg.m_keyId, 2);
    EXPECT_EQ(form.m_wep128Dlg.m_keyId, 2);
    EXPECT_EQ(form.m_startOptDlg.m_adhocStart, 0);
    EXPECT_EQ(form.m_startOptDlg.m_infraStart, 1);
    EXPECT_EQ(form.m_wep64Dlg.m_keyText[0].str(), "0000000000");
    EXPECT_EQ(form.m_wep64Dlg.m_keyText[1].str(), "01AB00FF10");
    EXPECT_EQ(form.m_wep128Dlg.m_keyText[3].str(), "000000000000000000000000C3");
    // Three ports are listed and the test chose none, so decoding selects the first. With an empty
    // list the selection stays at -1.
    EXPECT_EQ(form.m_portSel, 0);
}

TEST(DecodeImageTest, CommentHiddenWhenTheDeviceKeepsNone) {
    EnvImage image;
    image.SetComment("stored");
    MainForm form;
    // Text already in the form shows that decoding clears the field; a skipped assignment would
    // leave it standing.
    form.m_comment = CodePageText("typed before");
    DeviceState device;
    DecodeImage(image, true, form, device);
    EXPECT_EQ(form.m_comment.str(), "");
    EXPECT_EQ(device.commentFlag, 0);
}

TEST(DecodeImageTest, ComPortSelectionKeptWhenPresent) {
    EnvImage image;
    MainForm form;
    DeviceState device;
    DecodeImage(image, true, form, device);
    EXPECT_EQ(form.m_portSel, -1);  // an empty port list stays without a selection
    form.m_portCount = 4;
    form.m_portSel = 2;
    DecodeImage(image, true, form, device);
    EXPECT_EQ(form.m_portSel, 2);
}

// ---- Encoding ----

class EncodeTest : public ::testing::Test {
protected:
    // Decoding the startup image first makes the form agree with the image, so a test changes just
    // the fields it is about. EncodeImage does not take the device state, so the product code
    // behind its limits has to come from the image.
    void SetUp() override {
        FillStartupImage(image);
        DecodeImage(image, true, form, device);
    }
    // Runs one encode and collects its reports. Clearing first keeps the list to the latest call
    // when a test encodes in a loop.
    bool Encode() {
        messages.clear();
        return EncodeImage(image, form, [this](const std::string& m) { messages.push_back(m); });
    }
    EnvImage image;
    MainForm form;
    DeviceState device;
    std::vector<std::string> messages;
};

TEST_F(EncodeTest, NoSelectionWritesAllOnes) {
    form.m_paritySel = form.m_dataBitsSel = form.m_serialTypeSel = form.m_stopBitSel = -1;
    form.m_wlanModeSel = form.m_channelSel = form.m_wepSel = form.m_authSel = -1;
    form.m_modeSel = form.m_baudSel = form.m_flowSel = -1;
    // Both bits start set, so the zeros expected below prove that encoding without a flow
    // selection clears them.
    image.Set(env::kRtsCts, 1);
    image.Set(env::kXonXoff, 1);
    ASSERT_TRUE(Encode());
    EXPECT_EQ(image.Get(env::kParity), 3u);
    // Data bits are stored as position plus 7, so -1 becomes 6 and not all ones. Decoding 6 gives
    // -1 again.
    EXPECT_EQ(image.Get(env::kDataBits), 6u);
    EXPECT_EQ(image.Get(env::kSerialType), 3u);
    EXPECT_EQ(image.Get(env::kStopBits), 3u);
    EXPECT_EQ(image.Get(env::kWlanTopology), 15u);
    // No selection does not survive a round trip for the channel: -1 is stored as 15, and decoding
    // 15 selects position 15.
    EXPECT_EQ(image.Get(env::kChannel), 15u);
    EXPECT_EQ(image.Get(env::kWep), 3u);
    EXPECT_EQ(image.Get(env::kAuthentication), 3u);
    EXPECT_EQ(image.CommMode(), 255);
    EXPECT_EQ(image.BaudRate(), 19200u);
    EXPECT_EQ(image.Get(env::kRtsCts), 0u);
    EXPECT_EQ(image.Get(env::kXonXoff), 0u);
    // Neighbouring bits untouched by the all-ones values.
    EXPECT_EQ(image.Get(env::kTelnet), 0u);
    // These are the top 11 bits of the serial word, followed by the upper half of the WLAN word. A
    // -1 that was not cut to the width of its field would spill ones into them.
    EXPECT_EQ(image.Get(env::BitField{env::kSerialFlags, 21, 11}), 0u);
    EXPECT_EQ(image.Get(env::BitField{env::kWlanFlags, 16, 16}), 0u);
}

TEST_F(EncodeTest, BaudPositionsAndFlowBits) {
    const uint32_t rates[] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};
    for (int p = 0; p < 9; ++p) {
        form.m_baudSel = p;
        ASSERT_TRUE(Encode());
        EXPECT_EQ(image.BaudRate(), rates[p]);
    }
    struct {
        int sel;
        uint32_t rts, xon;
    } flows[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {-1, 0, 0}};
    for (const auto& f : flows) {
        // The bits start as the opposite of what is expected, so encoding has to set as well as
        // clear them; leaving them alone would fail.
        image.Set(env::kRtsCts, f.rts ^ 1);
        image.Set(env::kXonXoff, f.xon ^ 1);
        form.m_flowSel = f.sel;
        ASSERT_TRUE(Encode());
        EXPECT_EQ(image.Get(env::kRtsCts), f.rts) << f.sel;
        EXPECT_EQ(image.Get(env::kXonXoff), f.xon) << f.sel;
    }
}

struct LimitCase {
    const char* name;
    uint8_t productCode;
    int timeout, waterMark;
    int expectedTimeout, expectedWaterMark;
};

class EncodeLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(EncodeLimitTest, CutsFormAndImageToTheProductLimits) {
    const LimitCase& c = GetParam();
    EnvImage image;
    image.Set(env::kProductCode, c.productCode);
    MainForm form;
    form.m_timeout = c.timeout;
    form.m_waterMark = c.waterMark;
    // No callback is passed because this form has no key text that could fail, so there is nothing
    // to report.
    ASSERT_TRUE(EncodeImage(image, form, nullptr));
    // Encoding changes the form too, so after a write the form holds the cut value that went into
    // the image and not the number typed.
    EXPECT_EQ(form.m_timeout, c.expectedTimeout);
    EXPECT_EQ(form.m_waterMark, c.expectedWaterMark);
    EXPECT_EQ(image.Timeout(), static_cast<uint16_t>(c.expectedTimeout));
    EXPECT_EQ(image.WaterMark(), static_cast<uint16_t>(c.expectedWaterMark));
}

// The rows set no device field but the product code, so the wider limits of 30000 and 2048 must
// follow from code 2. Product 5 stops at 3600 and 512. Products 7, 9 and 10 stop at a water mark
// of 32768, and 11 keeps 600 where 8 cuts it to 512. Negative values pass the limits and are
// stored modulo 65536, so -2 becomes 65534.
INSTANTIATE_TEST_SUITE_P(Products, EncodeLimitTest,
                         ::testing::Values(LimitCase{"Product5", 5, 40000, 1000, 3600, 512},
                                           LimitCase{"Product2", 2, 40000, 1000, 30000, 1000},
                                           LimitCase{"Product2Wide", 2, 30001, 2049, 30000, 2048},
                                           LimitCase{"Product9", 9, 3600, 40000, 3600, 32768},
                                           LimitCase{"Product7AtLimit", 7, 3601, 32768, 3600,
                                                     32768},
                                           LimitCase{"Product10", 10, 0, 32769, 0, 32768},
                                           LimitCase{"Product11", 11, 0, 600, 0, 600},
                                           LimitCase{"Product8", 8, 0, 600, 0, 512},
                                           LimitCase{"NegativeKeepsLow16Bits", 5, -1, -2, -1, -2}),
                         ParamName());

TEST_F(EncodeTest, NegativeNumbersAreWrittenAsTheirLow16Bits) {
    form.m_localPort = -1;
    // Encoding does not cut ports to 65535. The number loses its upper bits, so 70000 is stored as
    // 70000 - 65536 = 4464.
    form.m_peerPort = 70000;
    form.m_timeout = -1;
    ASSERT_TRUE(Encode());
    EXPECT_EQ(image.LocalPort(), 65535);
    EXPECT_EQ(image.PeerPort(), 70000 & 0xFFFF);
    EXPECT_EQ(image.Timeout(), 65535);
}

TEST_F(EncodeTest, OneBitFieldsTakeTheLowestBitAndEapolTwo) {
    form.m_tavcfg = 2;
    form.m_arp = 3;
    // Fields take the low bits that fit. 6 is binary 110, and its low two bits give 2; in the same
    // way a one-bit field stores 2 as 0 and 3 as 1.
    form.m_eapol = 6;
    ASSERT_TRUE(Encode());
    EXPECT_EQ(image.Get(env::kTavcfg), 0u);
    EXPECT_EQ(image.Get(env::kArp), 1u);
    EXPECT_EQ(image.Get(env::kEapol), 2u);
}

TEST_F(EncodeTest, TextsAndAccount) {
    form.m_ssid = CodePageText("my-net");
    form.m_comment = CodePageText("hello");
    form.SetAccountNameText(CodePageText(std::string(32, 'u')));
    form.SetAccountPasswordText(CodePageText("pw"));
    // An outdated copy shows that encoding refreshes both SSID fields from the one text in the
    // form.
    image.SetSsidCopy("stale");
    ASSERT_TRUE(Encode());
    EXPECT_EQ(image.Ssid(), "my-net");
    EXPECT_EQ(image.SsidCopy(), "my-net");
    EXPECT_EQ(image.Comment(), "hello");  // written although the comment flag is 0
    EXPECT_EQ(image.AccountName(), std::string(32, 'u'));
    EXPECT_EQ(image.AccountPassword(), "pw");
}

TEST_F(EncodeTest, KeyTextLengths) {
    image.Wep64Key(0)[0] = 0x11;
    const std::vector<uint8_t> before(image.Wep64Key(1).begin(), image.Wep64Key(1).end());
    // The filler makes bytes that the encoder leaves alone recognizable afterwards.
    for (auto& b : image.Wep64Key(1))
        b = 0xEE;
    for (auto& b : image.Wep64Key(2))
        b = 0xEE;
    image.bytes[208 + 6 + 5] = 0x99;  // reserved byte of entry 1

    // The length of a key text is no error. Digits are converted in pairs, up to five bytes for a
    // 64-bit key, and a shorter text replaces only the start: CAFE writes two bytes and leaves
    // three bytes of the old key behind it. An empty text therefore keeps the stored key and does
    // not erase it.
    form.m_wep64Dlg.m_keyText = {CodePageText("0102030405AA"), CodePageText("CAFE"), CodePageText(),
                                 CodePageText("abcdef0123")};
    ASSERT_TRUE(Encode());
    EXPECT_EQ(BytesToHex(image.Wep64Key(0).data(), 5), "0102030405");  // 12 digits: first 10
    EXPECT_EQ(BytesToHex(image.Wep64Key(1).data(), 5), "CAFEEEEEEE");  // 4 digits: two bytes
    EXPECT_EQ(BytesToHex(image.Wep64Key(2).data(), 5), "EEEEEEEEEE");  // empty: unchanged
    EXPECT_EQ(BytesToHex(image.Wep64Key(3).data(), 5), "ABCDEF0123");
    EXPECT_EQ(image.bytes[208 + 6 + 5], 0x99);
    EXPECT_TRUE(messages.empty());
}

struct BadKeyCase {
    const char* name;
    bool bits64;
    int index;
    const char* message;
};

class EncodeBadKeyTest : public ::testing::TestWithParam<BadKeyCase> {};

TEST_P(EncodeBadKeyTest, ReportsTheKeyAndStops) {
    const BadKeyCase& c = GetParam();
    EnvImage image;
    MainForm form;
    // All eight keys start out well formed, so the one replaced below is the only one that can
    // fail.
    for (int i = 0; i < 4; ++i) {
        form.m_wep64Dlg.m_keyText[static_cast<std::size_t>(i)] = CodePageText("1111111111");
        form.m_wep128Dlg.m_keyText[static_cast<std::size_t>(i)] =
            CodePageText(std::string(26, '2'));
    }
    WepKeySet& bad = c.bits64 ? form.m_wep64Dlg : form.m_wep128Dlg;
    // The first pair converts to 0x55, the second fails and the third is not reached, so the key
    // in the image becomes 55 followed by its old zeros.
    bad.m_keyText[static_cast<std::size_t>(c.index)] = CodePageText("55GG55");
    form.m_ssid = CodePageText("written first");

    std::vector<std::string> messages;
    EXPECT_FALSE(EncodeImage(image, form, [&](const std::string& m) { messages.push_back(m); }));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.message);
    // The SSID is written before the keys, so a false result does not mean an untouched image. A
    // caller that needs the old contents after a failure has to keep a copy.
    EXPECT_EQ(image.Ssid(), "written first");

    // Keys are converted 64-bit then 128-bit for each index; the failing key keeps the pairs
    // before the bad one, later keys are untouched.
    for (int i = 0; i < 4; ++i) {
        // If 128-bit key 2 is bad, 64-bit keys 0 to 2 and 128-bit keys 0 and 1 are already
        // written, while key 3 of both sizes keeps its zeros.
        const bool done64 = i < c.index || (i == c.index && !c.bits64);
        const bool done128 = i < c.index;
        const auto k64 = BytesToHex(image.Wep64Key(i).data(), 5);
        const auto k128 = BytesToHex(image.Wep128Key(i).data(), 13);
        if (i == c.index && c.bits64) {
            EXPECT_EQ(k64, "5500000000");
        } else {
            EXPECT_EQ(k64, done64 ? "1111111111" : "0000000000") << i;
        }
        if (i == c.index && !c.bits64) {
            EXPECT_EQ(k128, "55000000000000000000000000");
        } else {
            EXPECT_EQ(k128, done128 ? std::string(26, '2') : std::string(26, '0')) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EncodeBadKeyTest,
    ::testing::Values(BadKeyCase{"Wep64Key0", true, 0, "The WEP64 Key0 is wrong!"},
                      BadKeyCase{"Wep64Key3", true, 3, "The WEP64 Key3 is wrong!"},
                      BadKeyCase{"Wep128Key0", false, 0, "The WEP128 Key0 is wrong!"},
                      BadKeyCase{"Wep128Key2", false, 2, "The WEP128 Key2 is wrong!"}),
    ParamName());

TEST_F(EncodeTest, KeyIdComesFromTheDialogOfTheWepSelection) {
    // Different ids show which dialog was read. WEP position 1 uses the 64-bit dialog; positions
    // 2, 0 and -1 use the 128-bit one, so an id is written even when WEP is not selected.
    form.m_wep64Dlg.m_keyId = 1;
    form.m_wep128Dlg.m_keyId = 3;
    const struct {
        int wepSel;
        uint32_t keyId;
    } cases[] = {{1, 1}, {2, 3}, {0, 3}, {-1, 3}};
    for (const auto& c : cases) {
        form.m_wepSel = c.wepSel;
        ASSERT_TRUE(Encode());
        EXPECT_EQ(image.Get(env::kWepKeyId), c.keyId) << "WEP position " << c.wepSel;
    }
}

TEST_F(EncodeTest, StartOptionsAndWlanLists) {
    form.m_startOptDlg = {1, 1};
    form.m_wlanModeSel = 0;
    form.m_channelSel = 11;
    form.m_authSel = 1;
    form.m_wepSel = 2;
    ASSERT_TRUE(Encode());
    EXPECT_EQ(image.Get(env::kAdhocStart), 1u);
    EXPECT_EQ(image.Get(env::kInfraStart), 1u);
    EXPECT_EQ(image.Get(env::kWlanTopology), 0u);
    EXPECT_EQ(image.Get(env::kChannel), 11u);
    EXPECT_EQ(image.Get(env::kAuthentication), 1u);
    EXPECT_EQ(image.Get(env::kWep), 2u);
}

// ---- Local IP check ----

struct LocalIpCase {
    const char* name;
    uint32_t address;
    uint32_t mask;
    bool valid;
};

class LocalIpTest : public ::testing::TestWithParam<LocalIpCase> {};

TEST_P(LocalIpTest, Rule) {
    const LocalIpCase& c = GetParam();
    EnvImage image;
    // IsValidLocalIp reads address and mask from the image and not from the form, so form values
    // have to be encoded before they can be checked.
    image.SetLocalIp(c.address);
    image.SetSubnetMask(c.mask);
    EXPECT_EQ(IsValidLocalIp(image), c.valid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocalIpTest,
    ::testing::Values(
        LocalIpCase{"ClassAHost", Ip(10, 1, 0, 1), Ip(255, 0, 0, 0), true},
        LocalIpCase{"ClassANetwork", Ip(10, 0, 0, 0), Ip(255, 0, 0, 0), false},
        LocalIpCase{"ClassANetworkWideMask", Ip(10, 0, 0, 0), Ip(0, 0, 0, 0), false},
        LocalIpCase{"ClassABroadcast", Ip(10, 255, 255, 255), Ip(255, 255, 0, 0), false},
        LocalIpCase{"ClassABroadcastNarrowMask", Ip(10, 255, 255, 255), Ip(255, 255, 255, 0),
                    false},
        LocalIpCase{"SubnetAddress", Ip(10, 1, 0, 0), Ip(255, 255, 0, 0), false},
        LocalIpCase{"SubnetAddressClassfulMask", Ip(10, 1, 0, 0), Ip(255, 0, 0, 0), true},
        LocalIpCase{"SubnetBroadcast", Ip(10, 1, 255, 255), Ip(255, 255, 0, 0), false},
        LocalIpCase{"SubnetBroadcastClassfulMask", Ip(10, 1, 255, 255), Ip(255, 0, 0, 0), true},
        LocalIpCase{"Loopback", Ip(127, 0, 0, 1), Ip(255, 0, 0, 0), false},
        LocalIpCase{"Multicast", Ip(224, 0, 0, 1), Ip(255, 255, 255, 0), false},
        LocalIpCase{"Limited", Ip(255, 1, 2, 3), Ip(255, 0, 0, 0), false},
        LocalIpCase{"Zero", Ip(0, 0, 0, 0), Ip(0, 0, 0, 0), false},
        LocalIpCase{"AllOnesMask", Ip(172, 16, 5, 4), Ip(255, 255, 255, 255), false},
        LocalIpCase{"ClassBHost", Ip(172, 16, 5, 4), Ip(255, 255, 0, 0), true},
        LocalIpCase{"ClassBNetwork", Ip(172, 16, 0, 0), Ip(255, 255, 255, 0), false},
        LocalIpCase{"ClassCHost", Ip(192, 168, 1, 20), Ip(255, 255, 255, 0), true},
        LocalIpCase{"ClassCBroadcast", Ip(192, 168, 1, 255), Ip(255, 255, 0, 0), false},
        LocalIpCase{"ZeroMaskHost", Ip(192, 168, 1, 20), Ip(0, 0, 0, 0), true}),
    ParamName());

// ---- Hex helpers ----

TEST(HexToBytesTest, PairsCaseAndFailure) {
    // The 0xEE filler shows which output bytes were not written.
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_TRUE(HexToBytes("aBc", out, 4));  // last odd digit ignored
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(out[1], 0xEE);

    // A failure does not undo the pairs before it: 01 and 02 are stored, x3 fails, and the third
    // byte keeps its filler.
    EXPECT_FALSE(HexToBytes("0102x3", out, 4));
    EXPECT_EQ(out[0], 0x01);
    EXPECT_EQ(out[1], 0x02);
    EXPECT_EQ(out[2], 0xEE);

    // The last argument counts bytes, not digits. Ten digits would give five bytes, but writing
    // stops after two, and the surplus is not an error.
    EXPECT_TRUE(HexToBytes("FFFFFFFFFF", out, 2));  // at most width pairs
    EXPECT_EQ(out[2], 0xEE);

    // Library parsers such as strtol skip leading blanks and accept a sign, so they would read
    // both texts as 1. Here each character of a pair must be a hex digit.
    EXPECT_FALSE(HexToBytes(" 1", out, 4));  // a blank is not a digit here
    EXPECT_FALSE(HexToBytes("+1", out, 4));
}

TEST(BytesToHexTest, UpperCaseTwoDigitsEach) {
    // Small values test the leading zero: 0x0F has to print as 0F, because with one digit the
    // pairs behind it would shift when the text is read back.
    const uint8_t bytes[] = {0x00, 0x0f, 0xA0, 0xff};
    EXPECT_EQ(BytesToHex(bytes, 4), "000FA0FF");
    // A count of 0 gives an empty text, which HexToBytes would treat as holding no pairs.
    EXPECT_EQ(BytesToHex(bytes, 0), "");
}

}  // namespace
