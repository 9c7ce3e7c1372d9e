#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim/default_image.h"
#include "sim/monitor_dialect.h"
#include "talk.h"

namespace {

using sim::MonitorDialect;

// The device's codes, not the program's: these tests are of the device alone.
constexpr unsigned kWriteEnableCode1 = MonitorDialect::kUnlockFirst;
constexpr unsigned kWriteEnableCode2 = MonitorDialect::kUnlockSecond;

std::string Hex2(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02x", v);
    return buf;
}

const std::string kUnlock =
    "!u " + Hex2(kWriteEnableCode1) + "\r!u " + Hex2(kWriteEnableCode2) + "\r";

// "!w AA 00 01 02 ..." with `count` data bytes.
std::string WriteCommand(unsigned address, unsigned count, unsigned first = 0) {
    std::string cmd = "!w " + Hex2(address);
    for (unsigned i = 0; i < count; ++i)
        cmd += " " + Hex2((first + i) & 0xFF);
    return cmd + "\r";
}

struct ReadChunk {
    const char* name;
    const char* command;
    unsigned address;
    unsigned length;
};

class MonitorReadChunk : public testing::TestWithParam<ReadChunk> {};

TEST_P(MonitorReadChunk, AnswerHasTheLengthTheProgramWaitsForAndTheImageBytes) {
    const ReadChunk c = GetParam();
    const EnvImage image = sim::DefaultImage();
    MonitorDialect monitor(image);
    const std::string cmd = c.command;
    const std::string text = Talk(monitor, cmd);

    ASSERT_EQ(text.size(), 3 * c.length + cmd.size() + 8);
    EXPECT_EQ(text.substr(0, cmd.size() + 6), cmd + "\n701\r\n");
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    std::string data;
    for (unsigned i = 0; i < c.length; ++i)
        data += Hex2(image.bytes[c.address - 0x20 + i]) + " ";
    EXPECT_EQ(text.substr(cmd.size() + 6, 3 * c.length), data);
}

INSTANTIATE_TEST_SUITE_P(FourChunks, MonitorReadChunk,
                         testing::Values(ReadChunk{"Network", "r 20 80\r", 0x20, 128},
                                         ReadChunk{"Wlan", "r a0 80\r", 0xa0, 128},
                                         ReadChunk{"Comment", "r 120 80\r", 0x120, 128},
                                         ReadChunk{"Last", "r 1a0 60\r", 0x1a0, 96},
                                         ReadChunk{"UpperCaseDigits", "r 1A0 60\r", 0x1a0, 96}),
                         [](const testing::TestParamInfo<ReadChunk>& i) { return i.param.name; });

TEST(MonitorDialect, ProbeAnswerEndsAtItsFirstLineEnd) {
    // Anything after the first CR LF would spill into the text of the program's next command.
    MonitorDialect monitor(sim::DefaultImage());
    EXPECT_EQ(Talk(monitor, "r\r"), "r\r\n");
}

struct EnableCase {
    const char* name;
    std::string before;  // sent before the write
    bool accepted;
};

class MonitorWriteEnable : public testing::TestWithParam<EnableCase> {};

TEST_P(MonitorWriteEnable, WritesNeedBothCodesInOrder) {
    const EnableCase c = GetParam();
    const EnvImage original = sim::DefaultImage();
    MonitorDialect monitor(original);
    Talk(monitor, c.before);
    const std::string cmd = WriteCommand(0x40, 2, 0xAB);
    const std::string text = Talk(monitor, cmd);
    EXPECT_EQ(text, cmd + (c.accepted ? "\n701\r\n" : "\n801\r\n"));
    EXPECT_EQ(monitor.Image().bytes[32], c.accepted ? 0xAB : original.bytes[32]);
    EXPECT_EQ(monitor.Image().bytes[33], c.accepted ? 0xAC : original.bytes[33]);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, MonitorWriteEnable,
    testing::Values(EnableCase{"NoCode", "", false},
                    EnableCase{"FirstOnly", "!u " + Hex2(kWriteEnableCode1) + "\r", false},
                    EnableCase{"SecondOnly", "!u " + Hex2(kWriteEnableCode2) + "\r", false},
                    EnableCase{
                        "Reversed",
                        "!u " + Hex2(kWriteEnableCode2) + "\r!u " + Hex2(kWriteEnableCode1) + "\r",
                        false},
                    EnableCase{"WrongCodeBetween",
                               "!u " + Hex2(kWriteEnableCode1) + "\r!u 00\r!u " +
                                   Hex2(kWriteEnableCode2) + "\r",
                               false},
                    EnableCase{"BothInOrder", kUnlock, true},
                    EnableCase{"BothTwice", kUnlock + kUnlock, true}),
    [](const testing::TestParamInfo<EnableCase>& i) { return i.param.name; });

TEST(MonitorDialect, EnableCommandsAnswer701OrRefuse) {
    MonitorDialect monitor(sim::DefaultImage());
    const std::string first = "!u " + Hex2(kWriteEnableCode1) + "\r";
    const std::string second = "!u " + Hex2(kWriteEnableCode2) + "\r";
    EXPECT_EQ(Talk(monitor, second), second + "\n801\r\n");
    EXPECT_EQ(Talk(monitor, first), first + "\n701\r\n");
    EXPECT_EQ(Talk(monitor, second), second + "\n701\r\n");
    EXPECT_TRUE(monitor.WriteEnabled());
}

struct WriteCase {
    const char* name;
    unsigned address;
    unsigned count;
    bool accepted;
};

class MonitorWriteRange : public testing::TestWithParam<WriteCase> {};

TEST_P(MonitorWriteRange, IdentityBlockAndEndAreGuarded) {
    const WriteCase c = GetParam();
    const EnvImage original = sim::DefaultImage();
    MonitorDialect monitor(original);
    Talk(monitor, kUnlock);
    const std::string cmd = WriteCommand(c.address, c.count, 0xC0);
    EXPECT_EQ(Talk(monitor, cmd), cmd + (c.accepted ? "\n701\r\n" : "\n801\r\n"));

    EnvImage expected = original;
    if (c.accepted) {
        for (unsigned i = 0; i < c.count; ++i)
            expected.bytes[c.address - 0x20 + i] = 0xC0 + i;
    }
    EXPECT_EQ(monitor.Image().bytes, expected.bytes);
}

INSTANTIATE_TEST_SUITE_P(Ranges, MonitorWriteRange,
                         testing::Values(WriteCase{"FirstByteOfImage", 0x20, 1, false},
                                         WriteCase{"LastReadOnlyByte", 0x3F, 1, false},
                                         WriteCase{"ChunkReachingIntoIdentity", 0x38, 16, false},
                                         WriteCase{"FirstWritableChunk", 0x40, 16, true},
                                         WriteCase{"LastChunk", 0x1F0, 16, true},
                                         WriteCase{"PastTheEnd", 0x1F1, 16, false},
                                         WriteCase{"SeventeenBytes", 0x40, 17, false}),
                         [](const testing::TestParamInfo<WriteCase>& i) { return i.param.name; });

TEST(MonitorDialect, WriteIsReadBack) {
    MonitorDialect monitor(sim::DefaultImage());
    Talk(monitor, kUnlock + WriteCommand(0x100, 4, 0x10));
    EXPECT_EQ(Talk(monitor, "r 100 4\r"), "r 100 4\r\n701\r\n10 11 12 13 \r\n");
}

struct MalformedCase {
    const char* name;
    std::string line;
};

class MonitorMalformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(MonitorMalformed, IsRefusedAndChangesNothing) {
    const EnvImage original = sim::DefaultImage();
    MonitorDialect monitor(original);
    Talk(monitor, kUnlock);
    const std::string cmd = GetParam().line + "\r";
    const std::string text = Talk(monitor, cmd);
    EXPECT_EQ(text.substr(text.size() - 6), "\n801\r\n");
    EXPECT_EQ(monitor.Image().bytes, original.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MonitorMalformed,
    testing::Values(
        MalformedCase{"UnknownCommand", "x"}, MalformedCase{"ReadWithoutLength", "r 20"},
        MalformedCase{"ReadTooLong", "r 20 81"}, MalformedCase{"ReadNothing", "r 20 0"},
        MalformedCase{"ReadPastTheEnd", "r 1ff 2"}, MalformedCase{"ReadBelowTheImage", "r 1f 1"},
        MalformedCase{"NotHex", "r 2g 10"}, MalformedCase{"WriteWithoutData", "!w 40"},
        MalformedCase{"DataWiderThanAByte", "!w 40 100"}, MalformedCase{"EnableWithoutCode", "!u"},
        MalformedCase{"OverlongLine", "!w 40" + std::string(400, ' ') + "01"}),
    [](const testing::TestParamInfo<MalformedCase>& i) { return i.param.name; });

TEST(MonitorDialect, EchoesEveryByteAndEmptyLineOnlyEndsTheLine) {
    MonitorDialect monitor(sim::DefaultImage());
    EXPECT_EQ(Talk(monitor, "\r"), "\r\n");
    // A terminal's LF after the CR is echoed but starts no command.
    EXPECT_EQ(Talk(monitor, "r 20 1\r\n"), "r 20 1\r\n701\r\n54 \r\n\n");
}

TEST(MonitorDialect, FailedReadKeepsTheLengthAndCarriesBoth701And801) {
    sim::MonitorFaults faults;
    faults.failReadAddress = 0xa0;
    MonitorDialect monitor(sim::DefaultImage(), faults);

    const std::string failed = Talk(monitor, "r a0 80\r");
    EXPECT_EQ(failed.size(), 3u * 128 + 8 + 8);
    EXPECT_NE(failed.find("701"), std::string::npos);
    EXPECT_NE(failed.find("801"), std::string::npos);

    const std::string other = Talk(monitor, "r 20 80\r");
    EXPECT_EQ(other.size(), 3u * 128 + 8 + 8);
    EXPECT_EQ(other.find("801"), std::string::npos);
}

TEST(MonitorDialect, KeepOldAnswersTheWriteButKeepsThoseBytes) {
    sim::MonitorFaults faults;
    faults.keepOld = {0x21, 1};  // device address 0x41
    const EnvImage original = sim::DefaultImage();
    MonitorDialect monitor(original, faults);
    Talk(monitor, "!u " + Hex2(kWriteEnableCode1) + "\r");
    Talk(monitor, "!u " + Hex2(kWriteEnableCode2) + "\r");
    EXPECT_EQ(Talk(monitor, "!w 40 aa bb cc\r"), "!w 40 aa bb cc\r\n701\r\n");
    EXPECT_EQ(monitor.Image().bytes[0x20], 0xaa);
    EXPECT_EQ(monitor.Image().bytes[0x21], original.bytes[0x21]);
    EXPECT_EQ(monitor.Image().bytes[0x22], 0xcc);
}

TEST(MonitorDialect, ExtraPromptMakesTheReadAnswerLonger) {
    sim::MonitorFaults faults;
    faults.extraPrompt = true;
    MonitorDialect monitor(sim::DefaultImage(), faults);
    EXPECT_GT(Talk(monitor, "r 20 80\r").size(), 3u * 128 + 8 + 8);
}

}  // namespace
