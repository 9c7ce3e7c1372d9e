/*
 * Checks the conversion of WEP keys between ASCII and hex, the lengths a key may have, and the
 * wording of the length error. The plain converters work pair by pair on any input, while the key
 * conversion also takes a key size and pads an empty key to full length in hex.
 */
#include "config/wep.h"

#include <gtest/gtest.h>

#include "config/param_name.h"

#include <string>

namespace {

using namespace std::string_literals;

TEST(WepTest, AsciiToHexGivesTwoUpperCaseDigitsPerByte) {
    EXPECT_EQ(AsciiToHex("ab1"), "616231");
    // Bytes above 7F must stay two digits; sign extension of a char would turn 80 into a longer
    // run of F digits.
    EXPECT_EQ(AsciiToHex("\x80\xFF"s), "80FF");
    EXPECT_EQ(AsciiToHex(""), "");
}

struct PairCase {
    const char* name;
    std::string hex;
    std::string ascii;
};

class HexToAsciiTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(HexToAsciiTest, ReadsPairsLikeStrtol) {
    EXPECT_EQ(HexToAscii(GetParam().hex), GetParam().ascii);
}

// Each pair is read as a number of its own, so a pair with no digits still yields one zero byte,
// and "-1" yields FF. Expected texts holding a zero byte need the s suffix, since a plain literal
// would end at that byte.
INSTANTIATE_TEST_SUITE_P(
    Pairs, HexToAsciiTest,
    ::testing::Values(PairCase{"Plain", "4142", "AB"}, PairCase{"LowerCase", "6a", "j"},
                      PairCase{"OddDropped", "414", "A"}, PairCase{"Empty", "", ""},
                      PairCase{"ZeroKept", "0041", "\0A"s}, PairCase{"NoDigits", "GG", "\0"s},
                      PairCase{"StopsAtNonDigit", "4G", "\x04"},
                      PairCase{"LeadingBlank", " 9", "\x09"}, PairCase{"Sign", "-1", "\xFF"},
                      PairCase{"HighByte", "C8", "\xC8"}),
    ParamName());

struct LengthCase {
    const char* name;
    std::size_t length;
    int format;
    WepKeySize size;
    bool valid;
};

class KeyLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(KeyLengthTest, Rule) {
    const LengthCase& c = GetParam();
    EXPECT_EQ(IsKeyLengthValid(std::string(c.length, 'a'), c.format, c.size), c.valid);
}

// Hex takes two digits per key byte, so the valid lengths are 10 and 26 in hex against 5 and 13 in
// ASCII.
INSTANTIATE_TEST_SUITE_P(
    Lengths, KeyLengthTest,
    ::testing::Values(LengthCase{"Hex64Ten", 10, kKeyFormatHex, WepKeySize::kBits64, true},
                      LengthCase{"Hex64Nine", 9, kKeyFormatHex, WepKeySize::kBits64, false},
                      LengthCase{"Ascii64Five", 5, kKeyFormatAscii, WepKeySize::kBits64, true},
                      LengthCase{"Ascii64Ten", 10, kKeyFormatAscii, WepKeySize::kBits64, false},
                      LengthCase{"Hex128", 26, kKeyFormatHex, WepKeySize::kBits128, true},
                      LengthCase{"Ascii128", 13, kKeyFormatAscii, WepKeySize::kBits128, true},
                      LengthCase{"Empty", 0, kKeyFormatAscii, WepKeySize::kBits64, false}),
    ParamName());

TEST(ConvertKeyTest, EmptyToHexIsAllZero) {
    EXPECT_EQ(ConvertKey("", kKeyFormatHex, WepKeySize::kBits64), "0000000000");
    EXPECT_EQ(ConvertKey("", kKeyFormatHex, WepKeySize::kBits128), std::string(26, '0'));
}

// Unlike the plain pair conversion, which keeps zero bytes, the key conversion gives an empty text
// here, so going to hex and back does not restore a valid key.
TEST(ConvertKeyTest, ZeroKeyToAsciiShowsEmptyAndFailsTheLengthCheck) {
    const std::string ascii = ConvertKey("0000000000", kKeyFormatAscii, WepKeySize::kBits64);
    EXPECT_EQ(ascii, "");
    EXPECT_FALSE(IsKeyLengthValid(ascii, kKeyFormatAscii, WepKeySize::kBits64));
}

TEST(ConvertKeyTest, RoundTrip) {
    const std::string hex = ConvertKey("Ab\xC8yz", kKeyFormatHex, WepKeySize::kBits64);
    // C8 passes through both directions unchanged, so the conversion is not limited to printable
    // characters.
    EXPECT_EQ(hex, "4162C8797A");
    EXPECT_EQ(ConvertKey(hex, kKeyFormatAscii, WepKeySize::kBits64), "Ab\xC8yz");
    const std::string ascii13 = "0123456789abc";
    const std::string hex26 = ConvertKey(ascii13, kKeyFormatHex, WepKeySize::kBits128);
    EXPECT_TRUE(IsKeyLengthValid(hex26, kKeyFormatHex, WepKeySize::kBits128));
}

TEST(WepTest, LengthMessageNumbersKeysFromZero) {
    EXPECT_EQ(WepKeyLengthMessage(0), "The WEP Key0 length is wrong!");
    EXPECT_EQ(WepKeyLengthMessage(3), "The WEP Key3 length is wrong!");
}

}  // namespace
