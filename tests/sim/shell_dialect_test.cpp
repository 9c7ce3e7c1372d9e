#include <gtest/gtest.h>

#include <string>

#include "sim/default_image.h"
#include "sim/shell_dialect.h"
#include "talk.h"

namespace {

using sim::ShellDialect;

std::string Dump(const EnvImage& image) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : image.bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

const std::string kChunk = "00112233445566778899aabbccddeeff";

class Shell : public testing::Test {
protected:
    EnvImage original_ = sim::DefaultImage();
    ShellDialect shell_{original_};

    void EnterConfig() { ASSERT_EQ(Talk(shell_, "env xconfig\r"), "env xconfig\r\n@700\r\n"); }
};

TEST_F(Shell, ProbeTextEndsWithTheAwaitedAnswer) {
    const std::string text = Talk(shell_, "\rC1\r");
    EXPECT_EQ(text, "\r\nmsh>C1\r\nC1: unknown command\r\nmsh>");
}

TEST_F(Shell, ConfigModeDoesNotEchoAndDumpsTheImage) {
    EnterConfig();
    EXPECT_EQ(Talk(shell_, "L0\r"), "@701\r\n");
    const std::string dump = Talk(shell_, "RA 00\r");
    ASSERT_EQ(dump.size(), 960u + 8);
    EXPECT_EQ(dump, Dump(original_) + "\r\n@701\r\n");
}

TEST_F(Shell, WritesGoToAWorkingCopyThatC0StoresAndC1Drops) {
    EnterConfig();
    EXPECT_EQ(Talk(shell_, "WH 020 " + kChunk + "\r"), "@701\r\n");
    EXPECT_EQ(Talk(shell_, "RA 00\r").substr(64, 32), "00112233445566778899AABBCCDDEEFF");
    EXPECT_EQ(shell_.Image().bytes, original_.bytes);  // nothing stored yet

    EXPECT_EQ(Talk(shell_, "C1\r"), "msh>");
    EXPECT_FALSE(shell_.InConfigMode());
    EXPECT_EQ(shell_.Image().bytes, original_.bytes);

    EnterConfig();  // a fresh working copy: the dropped write is gone
    EXPECT_EQ(Talk(shell_, "RA 00\r"), Dump(original_) + "\r\n@701\r\n");
    EXPECT_EQ(Talk(shell_, "WH 1d0 " + kChunk + "\r"), "@701\r\n");
    EXPECT_EQ(Talk(shell_, "C0\r"), "@761\r\nmsh>");
    EXPECT_FALSE(shell_.InConfigMode());
    EXPECT_EQ(shell_.Image().bytes[0x1d0], 0x00);
    EXPECT_EQ(shell_.Image().bytes[0x1df], 0xff);
    EXPECT_EQ(shell_.Image().bytes[0x1cf], original_.bytes[0x1cf]);
}

TEST(ShellFaults, KeepOldAnswersTheWriteButKeepsThoseBytes) {
    const EnvImage original = sim::DefaultImage();
    ShellDialect shell(original, sim::KeptBytes{0x25, 2});
    Talk(shell, "env xconfig\r");
    EXPECT_EQ(Talk(shell, "WH 020 " + kChunk + "\r"), "@701\r\n");
    EXPECT_EQ(Talk(shell, "C0\r"), "@761\r\nmsh>");
    EXPECT_EQ(shell.Image().bytes[0x24], 0x44);
    EXPECT_EQ(shell.Image().bytes[0x25], original.bytes[0x25]);
    EXPECT_EQ(shell.Image().bytes[0x26], original.bytes[0x26]);
    EXPECT_EQ(shell.Image().bytes[0x27], 0x77);
}

TEST_F(Shell, L0ReloadsTheStoredImage) {
    EnterConfig();
    Talk(shell_, "WH 020 " + kChunk + "\r");
    EXPECT_EQ(Talk(shell_, "L0\r"), "@701\r\n");
    EXPECT_EQ(shell_.WorkingCopy().bytes, original_.bytes);
}

struct RefusedCase {
    const char* name;
    std::string line;
};

class ShellConfigRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(ShellConfigRefused, Answers801AndChangesNothing) {
    const EnvImage original = sim::DefaultImage();
    ShellDialect shell(original);
    Talk(shell, "env xconfig\r");
    EXPECT_EQ(Talk(shell, GetParam().line + "\r"), "@801\r\n");
    EXPECT_EQ(shell.WorkingCopy().bytes, original.bytes);
    EXPECT_TRUE(shell.InConfigMode());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ShellConfigRefused,
    testing::Values(RefusedCase{"IdentityBlock", "WH 010 " + kChunk},
                    RefusedCase{"ReachingIntoIdentity", "WH 01f 0011"},
                    RefusedCase{"PastTheEnd", "WH 1d1 " + kChunk},
                    RefusedCase{"OddDigitCount", "WH 020 001"},
                    RefusedCase{"SeventeenBytes", "WH 020 " + kChunk + "00"},
                    RefusedCase{"NotHex", "WH 020 0g"}, RefusedCase{"NoData", "WH 020"},
                    RefusedCase{"ReadOtherBank", "RA 01"}, RefusedCase{"Unknown", "XYZ"},
                    RefusedCase{"OverlongLine", "WH 020 " + std::string(300, '0')}),
    [](const testing::TestParamInfo<RefusedCase>& i) { return i.param.name; });

TEST_F(Shell, NormalModeAnswersEveryLineWithAPrompt) {
    EXPECT_EQ(Talk(shell_, "\r"), "\r\nmsh>");
    EXPECT_EQ(Talk(shell_, "env\r"), "env\r\nenv: usage: env xconfig\r\nmsh>");
    EXPECT_EQ(Talk(shell_, "RA 00\r"), "RA 00\r\nRA: unknown command\r\nmsh>");
    EXPECT_EQ(Talk(shell_,
                   "ab\x7f"
                   "c\r"),
              "ab\b \bc\r\nac: unknown command\r\nmsh>");
    const std::string longLine(300, 'x');
    const std::string text = Talk(shell_, longLine + "\r");
    EXPECT_EQ(text, std::string(sim::kMaxLine, 'x') + "\r\nmsh: line too long\r\nmsh>");
    EXPECT_FALSE(shell_.InConfigMode());
}

}  // namespace
