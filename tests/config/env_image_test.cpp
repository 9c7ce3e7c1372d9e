/*
 * Pins down where each setting sits in the image and how it is stored: numbers, addresses, bit
 * fields, text and the account name split in pieces. Most tests fill the image with a known byte,
 * call a setter, and compare both the value and the bytes around it. Offsets are written as plain
 * numbers, so a field that moves fails here even if its getter and setter still agree. Each test
 * builds its own image, so their order does not matter.
 */
#include "config/env_image.h"

#include <gtest/gtest.h>

#include "config/param_name.h"

#include <functional>
#include <string>

namespace {

// A background that is not zero makes stray clearing visible as well as stray writing, which a
// fresh image might not show.
EnvImage Filled(uint8_t value) {
    EnvImage image;
    image.bytes.fill(value);
    return image;
}

TEST(EnvImageTest, NumbersAreLittleEndianAndAddressesInNetworkOrder) {
    EnvImage image;
    // 19200 is 0x4B00, so the lowest byte, 0x00, comes first and 0x4B second.
    image.SetBaudRate(19200);
    EXPECT_EQ(image.bytes[88], 0x00);
    EXPECT_EQ(image.bytes[89], 0x4B);
    EXPECT_EQ(image.bytes[90], 0x00);
    EXPECT_EQ(image.bytes[91], 0x00);

    // The address goes the other way round from the numbers: its first octet, 10, is stored first.
    image.SetLocalIp(0x0A010001);  // 10.1.0.1
    EXPECT_EQ(image.bytes[36], 0x0A);
    EXPECT_EQ(image.bytes[37], 0x01);
    EXPECT_EQ(image.bytes[38], 0x00);
    EXPECT_EQ(image.bytes[39], 0x01);
    EXPECT_EQ(image.LocalIp(), 0x0A010001u);

    image.SetLocalPort(0x1234);
    EXPECT_EQ(image.bytes[106], 0x34);
    EXPECT_EQ(image.bytes[107], 0x12);
}

TEST(EnvImageTest, DeviceInfoBytesGiveProductCodeAndVersion) {
    EnvImage image;
    // Two bytes pack four numbers: 0x49 and 0x21 together give product code 9, major version 1,
    // minor version 2 and revision 1.
    image.bytes[30] = 0x49;
    image.bytes[31] = 0x21;
    EXPECT_EQ(image.ProductCode(), 9);
    EXPECT_EQ(image.Get(env::kMajorVersion), 1u);
    EXPECT_EQ(image.Get(env::kMinorVersion), 2u);
    EXPECT_EQ(image.Get(env::kRevision), 1u);
}

// The expected value is the written one with the bits beyond the field's width removed.
struct BitFieldCase {
    const char* name;
    env::BitField field;
    uint32_t value;     // written
    uint32_t expected;  // read back
};

class BitFieldTest : public ::testing::TestWithParam<BitFieldCase> {};

// Only the field's own bits change, whatever the neighbours hold, and a wide value is cut.
TEST_P(BitFieldTest, ReplacesOnlyItsOwnBits) {
    const BitFieldCase& c = GetParam();
    // Zeros show a neighbouring bit that is wrongly set, ones show a bit that is wrongly cleared,
    // and 0x5A mixes the two.
    for (uint8_t background : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x5A}}) {
        EnvImage image = Filled(background);
        const uint32_t before = image.U32(c.field.word);
        image.Set(c.field, c.value);
        EXPECT_EQ(image.Get(c.field), c.expected);
        // Marks the field's bits: width 2 at bit 4 gives (4 - 1) << 4 = 0x30. Width 32 is handled
        // apart because shifting a 32-bit value by 32 is undefined; there 0 - 1 wraps round to all
        // ones.
        const uint32_t mask = ((c.field.width == 32 ? 0u : (1u << c.field.width)) - 1u)
                              << c.field.low;
        EXPECT_EQ(image.U32(c.field.word) & ~mask, before & ~mask);
        // The mask covers only the field's own word, so the remaining bytes of the image are
        // checked one by one.
        for (std::size_t i = 0; i < EnvImage::kSize; ++i) {
            if (i < c.field.word || i >= c.field.word + 4) {
                ASSERT_EQ(image.bytes[i], background) << "offset " << i;
            }
        }
    }
}

// The minus-one rows fill the whole field and so show its width: 3 for two bits, 15 for four. The
// others lose their high bits: 6 is binary 110 and keeps 10, which is 2; 17 loses its 16 and
// leaves 1; 2 in a one-bit field leaves 0.
INSTANTIATE_TEST_SUITE_P(
    Fields, BitFieldTest,
    ::testing::Values(BitFieldCase{"ParityMinusOne", env::kParity, 0xFFFFFFFFu, 3},
                      BitFieldCase{"ParityWide", env::kParity, 6, 2},
                      BitFieldCase{"DataBitsSix", env::kDataBits, 6, 6},
                      BitFieldCase{"EapolTwo", env::kEapol, 2, 2},
                      BitFieldCase{"StopBitsMinusOne", env::kStopBits, 0xFFFFFFFFu, 3},
                      BitFieldCase{"ChannelSeventeen", env::kChannel, 17, 1},
                      BitFieldCase{"TopologyMinusOne", env::kWlanTopology, 0xFFFFFFFFu, 15},
                      BitFieldCase{"AuthOne", env::kAuthentication, 1, 1},
                      BitFieldCase{"MultiConnTwo", env::kMultiConn, 2, 0},
                      BitFieldCase{"RemoteSearchOne", env::kRemoteSearch, 1, 1}),
    ParamName());

TEST(EnvImageTest, TextReadsUpToFirstZeroOrWholeWidth) {
    EnvImage image;
    // All 32 bytes are used, so the reader must stop at the width. The next byte, at 176, already
    // belongs to the SSID copy.
    const std::string full(32, 'S');
    image.SetSsid(full);
    EXPECT_EQ(image.Ssid(), full);  // no terminating zero needed

    image.SetSsid(std::string(31, 'x'));
    EXPECT_EQ(image.Ssid(), std::string(31, 'x'));
    // The shorter text must clear the last "S" left by the write before it.
    EXPECT_EQ(image.bytes[144 + 31], 0);

    // Bytes after the first zero are not part of the text.
    image.bytes[144 + 3] = 0;
    EXPECT_EQ(image.Ssid(), "xxx");
}

TEST(EnvImageTest, TextWriteClearsTheFieldAndCutsAtItsWidth) {
    EnvImage image = Filled(0xEE);
    image.SetComment("hi");
    EXPECT_EQ(image.bytes[288], 'h');
    EXPECT_EQ(image.bytes[289], 'i');
    for (std::size_t i = 290; i < 320; ++i) {
        ASSERT_EQ(image.bytes[i], 0) << i;
    }
    // 320 is the first byte after the comment, so it must still hold the fill value.
    EXPECT_EQ(image.bytes[320], 0xEE);

    // The 40 characters are cut to 32, which leaves no room for a zero; the neighbour must still
    // be untouched.
    image.SetComment(std::string(40, 'c'));
    EXPECT_EQ(image.Comment(), std::string(32, 'c'));
    EXPECT_EQ(image.bytes[320], 0xEE);
}

TEST(EnvImageTest, AccountNameIsStoredInThreePiecesInTextOrder) {
    EnvImage image;
    std::string name;
    for (int i = 0; i < 32; ++i) {
        name.push_back(static_cast<char>('A' + i % 26));
    }
    image.SetAccountName(name);
    EXPECT_EQ(image.Text(108, 8), name.substr(0, 8));
    EXPECT_EQ(image.Text(64, 8), name.substr(8, 8));
    EXPECT_EQ(image.Text(48, 16), name.substr(16, 16));
    EXPECT_EQ(image.AccountName(), name);

    // A short name fits in the first piece, yet the other two must be cleared too, or letters of
    // the old name would stay in the image.
    image.SetAccountName("user");
    EXPECT_EQ(image.AccountName(), "user");
    EXPECT_EQ(image.bytes[64], 0);
    EXPECT_EQ(image.bytes[48], 0);
}

// Every named setter writes its own bytes and nothing else.
struct WriterCase {
    // first and count give the range of bytes the writer may change.
    const char* name;
    std::function<void(EnvImage&)> write;
    std::size_t first;
    std::size_t count;
};

class WriterTest : public ::testing::TestWithParam<WriterCase> {};

// Only bytes outside the range are compared, so a row needs no expected value.
TEST_P(WriterTest, TouchesOnlyItsField) {
    const WriterCase& c = GetParam();
    EnvImage image = Filled(0xA5);
    c.write(image);
    for (std::size_t i = 0; i < EnvImage::kSize; ++i) {
        if (i < c.first || i >= c.first + c.count) {
            ASSERT_EQ(image.bytes[i], 0xA5) << "offset " << i;
        }
    }
}

// The key rows show the spacing. WEP64 keys start 6 bytes apart and are 5 long, so key 3 is at 208
// + 3 * 6 = 226. WEP128 keys start 14 apart and are 13 long, so key 1 is at 246. The byte between
// two keys must stay as it was.
INSTANTIATE_TEST_SUITE_P(
    Fields, WriterTest,
    ::testing::Values(
        WriterCase{"LocalIp", [](EnvImage& m) { m.SetLocalIp(0); }, 36, 4},
        WriterCase{"SubnetMask", [](EnvImage& m) { m.SetSubnetMask(0); }, 40, 4},
        WriterCase{"GatewayIp", [](EnvImage& m) { m.SetGatewayIp(0); }, 44, 4},
        WriterCase{"PeerIp", [](EnvImage& m) { m.SetPeerIp(0); }, 100, 4},
        WriterCase{"BaudRate", [](EnvImage& m) { m.SetBaudRate(0); }, 88, 4},
        WriterCase{"Timeout", [](EnvImage& m) { m.SetTimeout(0); }, 92, 2},
        WriterCase{"CommMode", [](EnvImage& m) { m.SetCommMode(0); }, 94, 1},
        WriterCase{"WaterMark", [](EnvImage& m) { m.SetWaterMark(0); }, 96, 2},
        WriterCase{"PeerPort", [](EnvImage& m) { m.SetPeerPort(0); }, 104, 2},
        WriterCase{"LocalPort", [](EnvImage& m) { m.SetLocalPort(0); }, 106, 2},
        WriterCase{"AccountPassword", [](EnvImage& m) { m.SetAccountPassword(""); }, 116, 8},
        WriterCase{"Ssid", [](EnvImage& m) { m.SetSsid(""); }, 144, 32},
        WriterCase{"SsidCopy", [](EnvImage& m) { m.SetSsidCopy(""); }, 176, 32},
        WriterCase{"Comment", [](EnvImage& m) { m.SetComment(""); }, 288, 32},
        WriterCase{"DevicePassword", [](EnvImage& m) { m.SetDevicePassword({}); }, 72, 12},
        WriterCase{"Wep64Key3",
                   [](EnvImage& m) {
                       // Clears the whole range the accessor gives, so a range longer than 5 bytes
                       // would reach a neighbour and fail.
                       for (auto& b : m.Wep64Key(3))
                           b = 0;
                   },
                   208 + 18, 5},
        WriterCase{"Wep128Key1",
                   [](EnvImage& m) {
                       for (auto& b : m.Wep128Key(1))
                           b = 0;
                   },
                   232 + 14, 13}),
    ParamName());

TEST(EnvImageTest, AccountNameWriteTouchesOnlyItsThreePieces) {
    EnvImage image = Filled(0xA5);
    image.SetAccountName("");
    for (std::size_t i = 0; i < EnvImage::kSize; ++i) {
        // The pieces at 48 and 64 touch, so one range of 24 bytes covers both; with the 8 at 108
        // that makes the full 32.
        const bool inPiece = (i >= 48 && i < 72) || (i >= 108 && i < 116);
        ASSERT_EQ(image.bytes[i], inPiece ? 0 : 0xA5) << "offset " << i;
    }
}

// Comparing addresses shows that the blocks are views into the image and not copies. The last one
// must end exactly where the image ends.
TEST(EnvImageTest, BlocksCoverTheImageInOrder) {
    EnvImage image;
    EXPECT_EQ(image.NetworkBlock().data(), image.bytes.data());
    EXPECT_EQ(image.WlanBlock().data(), image.bytes.data() + 128);
    EXPECT_EQ(image.CommentBlock().data(), image.bytes.data() + 288);
    EXPECT_EQ(image.CommentBlock().data() + image.CommentBlock().size(),
              image.bytes.data() + EnvImage::kSize);
}

}  // namespace
