/*
 * Checks the upper limits put on ports, timeouts, water marks and comment text. Ports are tested
 * directly; the other three run as parameterized tables, where a row holds the input and the
 * expected result and ParamName() supplies the test name. Timeouts and water marks share one row
 * type, so the timeout rows carry a product code that their test does not read. The numeric limits
 * cut from above and let negative numbers through.
 */
#include "config/field_limits.h"

#include <gtest/gtest.h>

#include "config/param_name.h"

#include <string>

namespace {

TEST(FieldLimitsTest, PortsOnlyHaveAnUpperBound) {
    EXPECT_EQ(LimitPort(70000), 65535);
    EXPECT_EQ(LimitPort(65535), 65535);
    // The limit is one-sided: -5 comes back unchanged, so the result need not lie between 0 and
    // 65535.
    EXPECT_EQ(LimitPort(-5), -5);
    EXPECT_EQ(LimitPort(0), 0);
}

struct NumberCase {
    const char* name;
    int value;
    // A 1 raises the timeout limit from 3600 to 30000: 5000 becomes 3600 with 0 here and stays
    // 5000 with 1.
    int extendedRange;
    uint8_t productCode;
    int expected;
};

class TimeoutLimitTest : public ::testing::TestWithParam<NumberCase> {};
class WaterMarkLimitTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(TimeoutLimitTest, Rule) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(LimitTimeout(c.value, c.extendedRange), c.expected);
}

TEST_P(WaterMarkLimitTest, Rule) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(LimitWaterMark(c.value, c.extendedRange, c.productCode), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeoutLimitTest,
                         ::testing::Values(NumberCase{"FlagClearCut", 5000, 0, 0, 3600},
                                           NumberCase{"FlagSetKept", 5000, 1, 0, 5000},
                                           NumberCase{"FlagSetCut", 40000, 1, 0, 30000},
                                           NumberCase{"AtLimit", 3600, 0, 0, 3600},
                                           NumberCase{"Negative", -7, 0, 0, -7}),
                         ParamName());

// A set flag outranks the product code and gives a limit of 2048, so 3000 on product 9 is cut with
// the flag but kept without it. With the flag clear, products 3 and 8 stop at 512 and products 7,
// 10 and 11 at 32768.
INSTANTIATE_TEST_SUITE_P(Cases, WaterMarkLimitTest,
                         ::testing::Values(NumberCase{"Product9Kept", 1000, 0, 9, 1000},
                                           NumberCase{"Product3Cut", 1000, 0, 3, 512},
                                           NumberCase{"FlagSetKeptProduct3", 1000, 1, 3, 1000},
                                           NumberCase{"FlagSetKeptProduct9", 1000, 1, 9, 1000},
                                           NumberCase{"FlagSetCutProduct3", 3000, 1, 3, 2048},
                                           NumberCase{"FlagSetCutProduct9", 3000, 1, 9, 2048},
                                           NumberCase{"Product9Kept3000", 3000, 0, 9, 3000},
                                           NumberCase{"Product7Cut", 40000, 0, 7, 32768},
                                           NumberCase{"Product10AtLimit", 32768, 0, 10, 32768},
                                           NumberCase{"Product11Cut", 32769, 0, 11, 32768},
                                           NumberCase{"Product8Cut", 513, 0, 8, 512},
                                           NumberCase{"Negative", -1, 0, 3, -1}),
                         ParamName());

struct CommentCase {
    const char* name;
    std::string text;
    bool doubleByte;
    bool warn;
    std::string expected;
    // True when the cut falls back to 31 bytes because byte 32 would be the first half of a
    // double-byte character.
    bool cutBeforeLeadByte;
};

class CommentLimitTest : public ::testing::TestWithParam<CommentCase> {};

TEST_P(CommentLimitTest, Rule) {
    const CommentCase& c = GetParam();
    const CommentLimit r = LimitComment(CodePageText(c.text), c.doubleByte);
    EXPECT_EQ(r.warn, c.warn);
    EXPECT_EQ(r.text.str(), c.expected);
    EXPECT_EQ(r.cutBeforeLeadByte, c.cutBeforeLeadByte);
}

// "제" in code page 949 is C1 A6.
const std::string kHangul = "\xC1\xA6";

// The limit counts bytes, not characters. In KoreanWhole the character fills bytes 31 and 32 and
// stays; in KoreanStraddling it would need bytes 32 and 33, so it is dropped whole. The trail byte
// A6 is also a possible lead byte in code page 949, so looking at byte 32 alone cannot tell the
// two cases apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommentLimitTest,
    ::testing::Values(
        CommentCase{"Exactly32", std::string(32, 'a'), false, false, std::string(32, 'a'), false},
        CommentCase{"Over32", std::string(40, 'a'), false, true, std::string(32, 'a'), false},
        CommentCase{"KoreanWhole", std::string(30, 'a') + kHangul + "b", true, true,
                    std::string(30, 'a') + kHangul, false},
        CommentCase{"KoreanStraddling", std::string(31, 'a') + kHangul, true, true,
                    std::string(31, 'a'), true},
        CommentCase{"KoreanOnlyHangul",
                    kHangul + kHangul + kHangul + kHangul + kHangul + kHangul + kHangul + kHangul +
                        kHangul + kHangul + kHangul + kHangul + kHangul + kHangul + kHangul +
                        kHangul + kHangul,
                    true, true,
                    kHangul + kHangul + kHangul + kHangul + kHangul + kHangul + kHangul + kHangul +
                        kHangul + kHangul + kHangul + kHangul + kHangul + kHangul + kHangul +
                        kHangul,
                    false},
        // Code page 1252 has no double-byte characters: the same bytes cut at 32.
        CommentCase{"WesternSameBytes", std::string(31, 'a') + kHangul, false, true,
                    std::string(31, 'a') + "\xC1", false}),
    ParamName());

}  // namespace
