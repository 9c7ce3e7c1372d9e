/*
 * Checks sim::ParseOptions from both sides: one long command line that must be accepted and
 * compared field by field, and a table of short ones that must be refused with a message. The
 * table feeds a single parameterized test, so another refusal needs only another row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/sim_options.h"

namespace {

TEST(SimOptions, ParsesEveryForm) {
    sim::SimOptions o;
    std::string error;
    // Both spellings of a value are mixed, --latency=40 as one argument and --baud 57600 as two.
    // ASSERT ends the test on a refusal, since the fields compared below would then mean nothing.
    ASSERT_TRUE(sim::ParseOptions({"--dialect=shell", "--com", "12", "--fail-read", "0x1A0",
                                   "--die-after", "0", "--latency=40", "--silent",
                                   "--keep-old", "100,4", "--split", "25", "--byte-frames",
                                   "--gaps=/tmp/g", "--baud", "57600"},
                                  o, error))
        << error;
    EXPECT_EQ(o.dialect, sim::DialectKind::kShell);
    EXPECT_EQ(o.comNumber, 12);
    EXPECT_EQ(o.failReadAddress, 0x1A0u);
    EXPECT_EQ(o.dieAfter, 0);
    EXPECT_EQ(o.latencyMs, 40);
    EXPECT_EQ(o.splitMs, 25);
    EXPECT_TRUE(o.silent);
    EXPECT_TRUE(o.byteFrames);
    EXPECT_EQ(o.gapsPath, "/tmp/g");
    EXPECT_EQ(o.baud, 57600u);
    EXPECT_EQ(o.keepOld.offset, 100u);
    EXPECT_EQ(o.keepOld.count, 4u);
}

// gtest builds the test's name from `name`, so it must be unique among the rows and hold no
// spaces.
struct BadCase {
    const char* name;
    std::vector<std::string> args;
};

class SimOptionsRefused : public testing::TestWithParam<BadCase> {};

TEST_P(SimOptionsRefused, WithAMessage) {
    sim::SimOptions o;
    std::string error;
    EXPECT_FALSE(sim::ParseOptions(GetParam().args, o, error));
    EXPECT_FALSE(error.empty());
}

// Some rows sit just past a limit. The image is 480 bytes ending at address 0x1ff, so 200, read as
// hex, is the first address outside it, and 470,11 would end at 481, one too far.
INSTANTIATE_TEST_SUITE_P(Args, SimOptionsRefused,
                         testing::Values(BadCase{"UnknownOption", {"--fast"}},
                                         BadCase{"UnknownDialect", {"--dialect", "modem"}},
                                         BadCase{"MissingValue", {"--com"}},
                                         BadCase{"ComZero", {"--com", "0"}},
                                         BadCase{"ComNotANumber", {"--com", "3x"}},
                                         BadCase{"FailReadOutsideTheImage", {"--fail-read", "200"}},
                                         BadCase{"FlagWithValue", {"--silent=1"}},
                                         BadCase{"NegativeLatency", {"--latency", "-5"}},
                                         BadCase{"RateNoLineHas", {"--baud", "12345"}},
                                         BadCase{"RateNotANumber", {"--baud", "fast"}},
                                         BadCase{"KeepOldIdentity", {"--keep-old", "31"}},
                                         BadCase{"KeepOldPastTheEnd", {"--keep-old", "470,11"}}),
                         [](const testing::TestParamInfo<BadCase>& i) { return i.param.name; });

}  // namespace
