/*
 * Checks the text layer of the monitor and shell dialects: the commands sent, and the replies
 * turned back into bytes. Two kinds of reading are held apart. The converters are lenient and take
 * whatever digits they find, while the matchers accept a reply only in its exact form and tell an
 * unfinished one from a wrong one. Tables of named rows drive most of the checks, and no test
 * changes anything that another uses.
 */
#include "console/dialects.h"
#include "config/hex.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace dialect;

namespace {

// The command is built while the table is filled, so the test body only compares two finished
// strings. `name` becomes part of the test's name and must be unique within its table.
struct CommandCase {
    const char* name;
    std::string text;
    std::string expected;
};

class Commands : public ::testing::TestWithParam<CommandCase> {};

// The first four values cover a zero byte, a leading zero, a letter digit and the largest byte, so
// short prefixes already test padding and lower case.
const uint8_t kSixteen[16] = {0x00, 0x01, 0x0a, 0xff, 0x10, 0x20, 0x30, 0x40,
                              0x50, 0x60, 0x70, 0x80, 0x90, 0xa0, 0xb0, 0xc0};

TEST_P(Commands, AreExact) {
    EXPECT_EQ(GetParam().text, GetParam().expected);
}

// The four read chunks join without a gap: 0x20 + 0x80 = 0xa0, then 0x120, 0x1a0, and 0x1a0 + 0x60
// = 0x200. Monitor addresses use as many digits as they need, while shell addresses are padded to
// three.
INSTANTIATE_TEST_SUITE_P(
    Dialects, Commands,
    ::testing::Values(
        CommandCase{"ReadChunk1", MonitorReadCommand(0x20, 0x80), "r 20 80\r"},
        CommandCase{"ReadChunk2", MonitorReadCommand(0xa0, 0x80), "r a0 80\r"},
        CommandCase{"ReadChunk3", MonitorReadCommand(0x120, 0x80), "r 120 80\r"},
        CommandCase{"ReadChunk4", MonitorReadCommand(0x1a0, 0x60), "r 1a0 60\r"},
        CommandCase{"WriteEnable", MonitorWriteEnableCommand(0x0A), "!u 0a\r"},
        CommandCase{"MonitorWriteShort", MonitorWriteCommand(0x40, kSixteen, 3),
                    "!w 40 00 01 0a\r"},
        CommandCase{"MonitorWrite3Digits", MonitorWriteCommand(0x1f0, kSixteen, 1), "!w 1f0 00\r"},
        CommandCase{"ShellWrite", ShellWriteCommand(0x20, kSixteen, 4), "WH 020 00010aff\r"},
        CommandCase{"ShellWriteLast", ShellWriteCommand(0x1d0, kSixteen, 2), "WH 1d0 0001\r"}),
    [](const auto& row) { return std::string(row.param.name); });

// A monitor write of 16 bytes is "!w 40" (5), 16 times a space and two digits (48) and CR (1), 54
// in all; a three-digit address adds one. The shell form is always 7 + 32 + 1 = 40.
TEST(Dialects, WriteChunkLengths) {
    EXPECT_EQ(MonitorWriteCommand(0x40, kSixteen, 16).size(), 54u);
    EXPECT_EQ(MonitorWriteCommand(0xf0, kSixteen, 16).size(), 54u);
    EXPECT_EQ(MonitorWriteCommand(0x100, kSixteen, 16).size(), 55u);
    EXPECT_EQ(ShellWriteCommand(0x020, kSixteen, 16).size(), 40u);
    EXPECT_EQ(ShellWriteCommand(0x1d0, kSixteen, 16).size(), 40u);
    // The second argument is the command's length with its CR, since the reply starts with the
    // echo. 8 for the echo, 6 for LF, 701 and CR LF, 128 × 3 = 384 for the data and 2 for the last
    // CR LF make 400.
    EXPECT_EQ(MonitorReadReplyLength(0x80, 8), 400);
    EXPECT_EQ(MonitorReadReplyLength(0x80, 9), 401);
    EXPECT_EQ(MonitorReadReplyLength(0x60, 9), 305);
}

struct HexCase {
    const char* name;
    std::string text;
    long expected;
};

class HexConversion : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexConversion, LikeStrtolBase16) {
    EXPECT_EQ(HexToLong(GetParam().text), GetParam().expected);
}

// Conversion stops at the first character that is no digit and gives 0 when there was none, so a
// bad token cannot be told from a real zero. The limits are written as LONG_MAX and LONG_MIN
// because the width of long differs between platforms.
INSTANTIATE_TEST_SUITE_P(
    Dialects, HexConversion,
    ::testing::Values(HexCase{"Plain", "0a", 0x0a}, HexCase{"Upper", "FF", 0xff},
                      HexCase{"LeadingLf", "\n0a", 0x0a}, HexCase{"TrailingCrLf", "1b\r\n", 0x1b},
                      HexCase{"LeadingBlanks", " \t\v\f\rff", 0xff},
                      HexCase{"StopsAtNonHex", "4g", 4}, HexCase{"NoDigit", "g4", 0},
                      HexCase{"Empty", "", 0}, HexCase{"OnlySpace", "  ", 0},
                      HexCase{"Negative", "-1", -1}, HexCase{"Plus", "+f", 15},
                      HexCase{"Prefix", "0x1f", 0x1f}, HexCase{"PrefixAlone", "0x", 0},
                      HexCase{"PrefixNoDigit", "0xg", 0},
                      HexCase{"Saturates", "ffffffffffffffffffffffff", LONG_MAX},
                      HexCase{"SaturatesNegative", "-ffffffffffffffffffffffff", LONG_MIN}),
    [](const auto& row) { return std::string(row.param.name); });

// Leading separators are skipped, and `rest` starts at the separator that ended the token. LF is
// not a separator here, so it stays in front of "ab"; the hex conversion has to skip it.
TEST(Dialects, NextTokenSkipsRunsOfTheSeparator) {
    std::string_view rest;
    EXPECT_EQ(NextToken("\r\r\nab\rcd", '\r', rest), "\nab");
    EXPECT_EQ(rest, "\rcd");
    // `rest` is both input and output here, the way a caller walks through a text; the function
    // must not lose its input when it stores the remainder.
    EXPECT_EQ(NextToken(rest, '\r', rest), "cd");
    EXPECT_TRUE(rest.empty());
    EXPECT_EQ(NextToken("   ", ' ', rest), "");
}

// `stored` gives both the bytes expected and, by its size, the count to be returned; an empty one
// means that the text is refused.
struct DumpCase {
    const char* name;
    std::string text;
    int length;
    std::vector<uint8_t> stored;
};

class MonitorDump : public ::testing::TestWithParam<DumpCase> {};

TEST_P(MonitorDump, StoresWhatTheDigitsGive) {
    const DumpCase& c = GetParam();
    // The filler 0xEE reveals any write beyond the returned count, even when the count itself is
    // right.
    std::vector<uint8_t> dest(8, 0xEE);
    const int n = ParseMonitorDump(c.text, dest.data(), c.length);
    ASSERT_EQ(n, static_cast<int>(c.stored.size()));
    for (std::size_t i = 0; i < dest.size(); ++i) {
        EXPECT_EQ(dest[i], i < c.stored.size() ? c.stored[i] : 0xEE) << "byte " << i;
    }
}

// Values are taken only after a 701 line, up to the requested length or the end of the text. "4g
// zz" yields 4 and 0, as the conversion allows, but an 801 line after the 701 stores nothing
// although values follow it.
INSTANTIATE_TEST_SUITE_P(
    Dialects, MonitorDump,
    ::testing::Values(
        DumpCase{"LfFirstAndCrLfLast", "r 20 03\r\n701\r\n0a 1b ff \r\n", 3, {0x0a, 0x1b, 0xff}},
        DumpCase{"StopsAtRequestedLength", "r 20 02\r\n701\r\n01 02 03 ", 2, {0x01, 0x02}},
        DumpCase{"StopsAtEndOfText", "r 20 05\r\n701\r\n01 02", 5, {0x01, 0x02}},
        DumpCase{"NonHexConvertsWhatItCan", "x\r701\r4g zz", 2, {0x04, 0x00}},
        DumpCase{"Refused801", "r 20 03\r\n701\r\n801\r\n01 02 03", 3, {}},
        DumpCase{"Empty", "", 3, {}}, DumpCase{"No701Line", "r 20 03\r\n702\r\n01 02 03", 3, {}},
        DumpCase{"NothingAfter701Line", "r 20 03\r\n701\r", 3, {}},
        DumpCase{"TextEndsOn701Line", "r 20 03\r\n701", 3, {}}),
    [](const auto& row) { return std::string(row.param.name); });

// Byte n comes from the two characters at 2n. The text has 9 characters, so byte 4 finds only the
// "1" at offset 8, and byte 5 would start at 10, past the end.
TEST(Dialects, ShellDumpPairs) {
    const std::string text = "0a4gff z1";
    EXPECT_EQ(ShellDumpByte(text, 0), 0x0a);
    EXPECT_EQ(ShellDumpByte(text, 1), 0x04);  // "4g"
    EXPECT_EQ(ShellDumpByte(text, 2), 0xff);
    EXPECT_EQ(ShellDumpByte(text, 3), 0x00);  // " z": blank skipped, no digit
    EXPECT_EQ(ShellDumpByte(text, 4), 0x01);  // "1" at the very end: half a pair
    EXPECT_EQ(ShellDumpByte(text, 5), 0x00);  // beyond the text
}

TEST(Dialects, TextEndsAtAZeroByte) {
    const char buffer[8] = {'7', '0', '1', '\0', 'x', 'y', '\0', '\0'};
    EXPECT_EQ(TextOf(buffer, 6), "701");
    EXPECT_EQ(TextOf(buffer, 2), "70");
}

}  // namespace

namespace {

// kPartial means that more input could still complete the reply, kMalformed that none could, so
// waiting longer is pointless.
struct MatchCase {
    const char* name;
    std::string text;
    ReplyMatch expected;
};

// 25 characters: an echo of 8, 6 up to the data, 3 × 3 for the values and 2 for the end. The
// capital B shows that either case of hex digit is accepted.
const std::string kRead3 = "r 40 03\r\n701\r\n0a 1B ff \r\n";

class MonitorReadMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MonitorReadMatch, TakesOnlyTheExactAnswer) {
    EXPECT_EQ(MatchMonitorReadReply(GetParam().text, "r 40 03\r", 3), GetParam().expected);
}

// A wrong character decides at once, whatever the length: the 801 reply has only 14 of the 25
// characters, yet is malformed and not partial. The row with the zero byte passes its length of 25
// because a plain literal would end at that byte.
INSTANTIATE_TEST_SUITE_P(
    Dialects, MonitorReadMatch,
    ::testing::Values(
        MatchCase{"Whole", kRead3, ReplyMatch::kWhole},
        MatchCase{"Nothing", "", ReplyMatch::kPartial},
        MatchCase{"EchoOnly", "r 40 03\r", ReplyMatch::kPartial},
        MatchCase{"AllButTheLf", kRead3.substr(0, kRead3.size() - 1), ReplyMatch::kPartial},
        MatchCase{"TrailingByte", kRead3 + ">", ReplyMatch::kMalformed},
        MatchCase{"OtherEcho", "r 20 03\r\n701\r\n0a 1b ff \r\n", ReplyMatch::kMalformed},
        MatchCase{"Refused", "r 40 03\r\n801\r\n", ReplyMatch::kMalformed},
        MatchCase{"NotHex", "r 40 03\r\n701\r\n0a 1g ff \r\n", ReplyMatch::kMalformed},
        MatchCase{"Nul", std::string("r 40 03\r\n701\r\n0a \0b ff \r\n", 25),
                  ReplyMatch::kMalformed},
        MatchCase{"OneDigit", "r 40 03\r\n701\r\n0a b ff \r\n", ReplyMatch::kMalformed},
        MatchCase{"TwoSpaces", "r 40 03\r\n701\r\n0a  1b ff \r\n", ReplyMatch::kMalformed},
        MatchCase{"ValueMissing", "r 40 03\r\n701\r\n0a 1b \r\n", ReplyMatch::kMalformed},
        MatchCase{"ValueExtra", "r 40 03\r\n701\r\n0a 1b ff 00 \r\n", ReplyMatch::kMalformed},
        MatchCase{"ControlFor701Cr", "r 40 03\r\n701\x0b\n0a 1b ff \r\n", ReplyMatch::kMalformed}),
    [](const auto& row) { return std::string(row.param.name); });

class ShellDumpMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ShellDumpMatch, TakesOnlyTheExactAnswer) {
    EXPECT_EQ(MatchShellDump(GetParam().text), GetParam().expected);
}

// 480 bytes at two digits each.
const std::string kDigits(960, 'A');

// The digits must start at the first character and number exactly 960; with one lost, CR stands
// where the last digit belongs. "4g" is refused here although ShellDumpByte would read it as 4.
INSTANTIATE_TEST_SUITE_P(
    Dialects, ShellDumpMatch,
    ::testing::Values(
        MatchCase{"Whole", kDigits + "\r\n@701\r\n", ReplyMatch::kWhole},
        MatchCase{"DigitsOnly", kDigits, ReplyMatch::kPartial},
        MatchCase{"LockReplyFirst", "@701\r\n" + kDigits + "\r\n@701\r\n", ReplyMatch::kMalformed},
        MatchCase{"OnlyTheEnd", "\r\n@701\r\n", ReplyMatch::kMalformed},
        MatchCase{"OneDigitShort", kDigits.substr(1) + "\r\n@701\r\n", ReplyMatch::kMalformed},
        MatchCase{"Pair4g", "4g" + kDigits.substr(2) + "\r\n@701\r\n", ReplyMatch::kMalformed},
        MatchCase{"Refused", "@801\r\n", ReplyMatch::kMalformed},
        MatchCase{"PromptAfter", kDigits + "\r\n@701\r\nmsh>", ReplyMatch::kMalformed}),
    [](const auto& row) { return std::string(row.param.name); });

// The echo ties an acknowledgement to its command, so a late 701 for address 40 cannot confirm the
// write to 50. Stray text before the echo does no harm, but the final LF must have arrived.
TEST(Dialects, MonitorWriteAckCountsOnlyAfterTheEchoOfItsCommand) {
    EXPECT_TRUE(IsMonitorWriteAck("!w 50 01\r\n701\r\n", "!w 50 01\r"));
    EXPECT_TRUE(IsMonitorWriteAck("xx!u a5\r\n701\r\n", "!u a5\r"));
    EXPECT_FALSE(IsMonitorWriteAck("!w 40 01\r\n701\r\n", "!w 50 01\r")) << "an earlier command's";
    EXPECT_FALSE(IsMonitorWriteAck("\r\n701\r\n", "!w 50 01\r"));
    EXPECT_FALSE(IsMonitorWriteAck("!w 50 01\r\n801\r\n", "!w 50 01\r"));
    EXPECT_FALSE(IsMonitorWriteAck("!w 50 01\r\n701\r", "!w 50 01\r"));
}

}  // namespace
