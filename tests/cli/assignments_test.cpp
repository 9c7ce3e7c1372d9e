// FIELD=VALUE values for many devices (lists, patterns, quotes) and profiles.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "cli/assignments.h"
#include "config/param_name.h"
#include "support/scratch_dir.h"

namespace cli {
namespace {

// Follows FIELD=VALUE settings from text to the value one device gets. ParseProfile and
// LoadProfile turn a profile into assignments that carry their origin and section port, and
// ParseAssignmentArgument does so for one command-line word. AssignmentsForPort then picks and
// merges those that apply to a port, still as raw text, and ResolveValue expands lists, quotes and
// patterns for a single device. The helper here stands in for the command line; its origin string
// matters, because refusals are expected to begin with it.
Assignment Given(const char* field, const char* value, const char* port = "") {
    return {field, value, "command line", port};
}

struct ResolveCase {
    const char* name;
    const char* value;
    // Position of the device among the ports, counted from 0.
    int index;
    const char* expected;  // null: refused
    const char* error = "";
};

class Resolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(Resolve, GivesEachDeviceItsValue) {
    const ResolveCase& c = GetParam();
    // The slot is one of three devices whatever the index, which is why the list "[a, b]" is
    // refused with "2 entries for 3 port(s)" even for index 0.
    const DeviceSlot slot{c.index, 3, "COM7", "001A2B3C4D5E"};
    std::string error;
    const auto value = ResolveValue(Given("comment", c.value), slot, error);
    // Null and "" differ here: null means a refusal, while the "empty" row expects an empty value
    // to be accepted.
    if (c.expected) {
        ASSERT_TRUE(value.has_value()) << error;
        EXPECT_EQ(*value, c.expected);
    } else {
        EXPECT_FALSE(value.has_value());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // A position of 0 means the message starts with the origin and the field, so the user can
        // tell which setting was refused.
        EXPECT_EQ(error.rfind("command line: comment: ", 0), 0u) << error;
    }
}

// A number in braces is a start to which the index is added: {20} at index 2 gives 22. List
// entries lose the blanks around them, so "[a, b ,c]" at index 1 gives b. Quotes turn off the
// special meaning of commas and brackets, and doubled braces stand for single ones. A pattern
// inside a list entry is expanded too: {1} at index 0 gives 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, Resolve,
    ::testing::Values(ResolveCase{"plain", "Hall 3", 1, "Hall 3"}, ResolveCase{"empty", "", 0, ""},
                      ResolveCase{"list", "[a, b ,c]", 1, "b"},
                      ResolveCase{"quoted_list_entries", "[\"x, y\", \"[z]\", w]", 0, "x, y"},
                      ResolveCase{"number_pattern", "10.1.0.{20}", 2, "10.1.0.22"},
                      ResolveCase{"port_and_mac", "{port}-{mac}", 0, "COM7-001A2B3C4D5E"},
                      ResolveCase{"braces", "{{x}}", 0, "{x}"},
                      ResolveCase{"quoted_text", "\"[spare] \\\"A\\\"\"", 0, "[spare] \"A\""},
                      ResolveCase{"pattern_in_list", "[{1}, b, c]", 0, "1"},
                      ResolveCase{"short_list", "[a, b]", 0, nullptr, "2 entries for 3 port(s)"},
                      ResolveCase{"unknown_name", "{serial}", 0, nullptr, "{serial} is not"},
                      ResolveCase{"lone_brace", "a}b", 0, nullptr, "lone }"},
                      ResolveCase{"open_brace", "a{1", 0, nullptr, "not closed"},
                      ResolveCase{"open_quote", "\"abc", 0, nullptr, "quote is not closed"},
                      ResolveCase{"open_list", "[a, b", 0, nullptr, "not closed with ]"},
                      ResolveCase{"after_quote", "\"a\" b", 0, nullptr, "after the closing quote"}),
    ParamName());

TEST(Profile, ReadsFieldsSectionsQuotesAndComments) {
    const char* text =
        "# site defaults\n"
        "mode = T2S\n"
        "  local_port=1470   # the usual\n"
        "; another comment\n"
        "comment = \"Hall #3\"  # quoted: the # inside stays\n"
        "ssid = Tavlink#Net\n"
        "local_ip = [10.1.0.10, 10.1.0.11]\n"
        "\n"
        "[com5]\n"
        "local_ip = 10.1.0.99\n"
        "[\"/dev/ttyUSB0\"]\n"
        "comment = spare\n";
    std::vector<Assignment> out;
    std::string error;
    ASSERT_TRUE(ParseProfile(text, "site.ini", out, error)) << error;
    // Five settings stand before the first section and one in each of the two sections.
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[1].field, "local_port");
    EXPECT_EQ(out[1].value, "1470");
    EXPECT_EQ(out[1].origin, "site.ini:3");
    // The quotes stay in the value, because ResolveValue needs them to tell quoted text from a
    // list or a pattern. They have already kept the # from starting a comment; in the ssid line
    // the # survives unquoted because no blank precedes it.
    EXPECT_EQ(out[2].value, "\"Hall #3\"");
    EXPECT_EQ(out[3].value, "Tavlink#Net");
    // The section name is kept as written, in lower case, and matched to COM5 without regard to
    // case below. Quotes around a section name are removed.
    EXPECT_EQ(out[5].port, "com5");
    EXPECT_EQ(out[6].port, "/dev/ttyUSB0");

    // The command line over the port's section over the rest.
    const std::vector<Assignment> commandLine = {Given("mode", "COD")};
    auto forCom5 = AssignmentsForPort(out, commandLine, "COM5", error);
    ASSERT_TRUE(forCom5) << error;
    auto valueOf = [](const std::vector<Assignment>& list, const std::string& field) {
        for (const Assignment& a : list) {
            if (a.field == field)
                return a.value;
        }
        // A marker and not an empty string, since an empty value is a legal setting.
        return std::string("(absent)");
    };
    EXPECT_EQ(valueOf(*forCom5, "mode"), "COD");
    EXPECT_EQ(valueOf(*forCom5, "local_ip"), "10.1.0.99");
    EXPECT_EQ(valueOf(*forCom5, "comment"), "\"Hall #3\"");
    auto forCom6 = AssignmentsForPort(out, {}, "COM6", error);
    // The list is still whole: choosing an entry needs the device's index, which this step is not
    // given.
    EXPECT_EQ(valueOf(*forCom6, "local_ip"), "[10.1.0.10, 10.1.0.11]");
    // COM6 matches neither section, so 5 of the 7 settings remain.
    EXPECT_EQ(forCom6->size(), 5u);
}

TEST(Profile, RefusesWhatItCannotRead) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The name passed to ParseProfile is "p", so messages open with "p:" and the line of the
    // repeat, and also name the line it clashes with. Sections for one port clash even when their
    // fields differ or another section stands between them.
    for (const Case& c :
         {Case{"mode = T2S\nmode = COD\n", "p:2: mode is already set on line 1"},
          Case{"just words\n", "p:1: expected FIELD = VALUE"},
          Case{"Mode = T2S\n", "\"Mode\" is not a field name"},
          Case{"[network]\n", "[network] is not a port"}, Case{"[COM5\n", "a section is [PORT]"},
          // A second section for a port would override the first's values unseen.
          Case{"[COM5]\nmode = T2S\n[com5]\nmode = COD\n",
               "p:3: [com5] is the same port as [COM5] on line 1"},
          Case{"[COM5]\nmode = T2S\n[COM5]\nbaud = 9600\n", "p:3: [COM5] is already a section"},
          Case{"[/dev/ttyUSB0]\n[COM2]\n[/dev/ttyUSB0]\n", "p:3: [/dev/ttyUSB0] is already"}}) {
        std::vector<Assignment> out;
        std::string error;
        EXPECT_FALSE(ParseProfile(c.text, "p", out, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // The same field in two sections is two settings, not a repeat.
    std::vector<Assignment> out;
    std::string error;
    EXPECT_TRUE(ParseProfile("[COM1]\nmode=T2S\n[COM2]\nmode=COD\n", "p", out, error)) << error;
}

TEST(Profile, AByteOrderMarkIsNotPartOfTheFirstKey) {
    std::vector<Assignment> out;
    std::string error;
    // The mark is the three bytes EF BB BF of UTF-8. A hex escape runs on as long as hex digits
    // follow, so the key after it must not begin with a letter from a to f: "\xBFcomment" would be
    // read as a different, oversized escape.
    ASSERT_TRUE(ParseProfile("\xEF\xBB\xBFmode = T2S\n", "p", out, error)) << error;
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].field, "mode");
    EXPECT_EQ(out[0].origin, "p:1");
}

// A profile that gives nothing to set must not let the devices be written with nothing of
// what was meant; one that never ends must not take all memory.
TEST(Profile, AProfileThatCannotBeReadOrSetsNothingIsRefused) {
    ScratchDir dir("cli-profile");
    ASSERT_TRUE(dir.ok()) << dir.error();
    const std::string empty = (dir.path() / "empty.ini").string();
    // The stream is a temporary, so the file is created and closed again within the statement. The
    // same holds for the files below, whose contents are complete before LoadProfile opens them.
    std::ofstream(empty).flush();
    const std::string comments = (dir.path() / "comments.ini").string();
    std::ofstream(comments) << "# nothing yet\n; really\n\n";
    const std::string huge = (dir.path() / "huge.ini").string();
    // One byte over the limit, and all of it a single comment, so size is the only thing that can
    // bring the expected message.
    std::ofstream(huge) << std::string(kProfileLimit + 1, '#');
    const std::string bom = (dir.path() / "bom.ini").string();
    // Here the mark stands before a section header, where the test above has it before a key.
    std::ofstream(bom) << "\xEF\xBB\xBF[com5]\nmode = COD\n";
    struct Row {
        const char* name;
        std::string path;
        const char* error;  // null: read
    };
    // /dev/zero never reaches an end, so the limit has to act while reading; a size asked for
    // beforehand would not catch it.
    const std::vector<Row> rows = {
        {"folder", dir.path().string(), "cannot read the profile"},
        {"missing", (dir.path() / "missing.ini").string(), "No such file or directory"},
        {"dev_null", "/dev/null", "sets nothing (it is empty)"},
        {"empty", empty, "sets nothing (it is empty)"},
        {"comments_only", comments, "sets nothing"},
        {"dev_zero", "/dev/zero", "larger than 1 MiB"},
        {"over_the_cap", huge, "larger than 1 MiB"},
        {"byte_order_mark", bom, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Assignment> out;
        std::string error;
        const bool loaded = LoadProfile(row.path, out, error);
        EXPECT_EQ(loaded, row.error == nullptr) << error;
        if (row.error) {
            EXPECT_NE(error.find(row.error), std::string::npos) << error;
        }
    }
}

TEST(Assignments, CommandLineSyntax) {
    std::string error;
    // The split is at the first =, so the value may contain more of them.
    const auto a = ParseAssignmentArgument("comment=a=b", error);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->field, "comment");
    EXPECT_EQ(a->value, "a=b");
    EXPECT_FALSE(ParseAssignmentArgument("=x", error));
    EXPECT_FALSE(ParseAssignmentArgument("Local-IP=1", error));
    // A repeat on the command line is an error, unlike a command-line value that replaces one from
    // the profile.
    auto twice =
        AssignmentsForPort({}, {Given("mode", "T2S"), Given("mode", "COD")}, "COM1", error);
    EXPECT_FALSE(twice);
    EXPECT_EQ(error, "mode is given twice on the command line");
    EXPECT_TRUE(SamePortName("com5", "COM5"));
    // The whole name is compared, so a common beginning is not enough.
    EXPECT_FALSE(SamePortName("COM5", "COM50"));
    // {mac} gives a different text on each device, so the value cannot be settled once for all of
    // them.
    EXPECT_TRUE(DependsOnDevice(Given("comment", "unit {mac}")));
}

}  // namespace
}  // namespace cli
