// The command line: commands, operands and options, and the usage errors.

#include <gtest/gtest.h>

#include <sstream>

#include "cli/args.h"
#include "cli/command_line.h"
#include "config/param_name.h"

namespace cli {
namespace {

// Feeds whole command lines, cut into words, to ParseArguments and checks either the Options it
// fills or the message it leaves. A table of bad lines pairs each with a fragment its refusal must
// contain; the tests after it read back the fields that good lines set. The last test crosses the
// declared commands with the declared options and holds the parser's verdict against the help
// text, so the two cannot drift apart. Words are cut at whitespace alone, with no shell quoting,
// so no argument in these lines can be empty or hold a space.
std::vector<std::string> Split(const char* line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string word;
    while (in >> word)
        out.push_back(word);
    return out;
}

struct UsageCase {
    const char* name;
    const char* line;
    const char* error;  // part of the message
};

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

// Each row gets its own Options and error. The message is matched by fragment, so the wording
// around it is free to change, and a mismatch prints the whole text. What a refused parse leaves
// in the Options is not checked.
TEST_P(UsageErrors, AreRefusedWithAMessage) {
    Options o;
    std::string error;
    EXPECT_FALSE(ParseArguments(Split(GetParam().line), o, error));
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

// Several rows sit on an edge. 65536 is one past the last COM number, and "COM1 com1" is a repeat
// because case is ignored. In "-qo" the o closes the cluster and no word follows to be its value,
// while "--profile=" counts as the option being given although its value is empty, so it is still
// refused on read. The "nothing" row reaches the parser as a list without words.
INSTANTIATE_TEST_SUITE_P(
    Rows, UsageErrors,
    ::testing::Values(UsageCase{"nothing", "", "no command"},
                      UsageCase{"unknown_command", "frobnicate", "unknown command"},
                      UsageCase{"unknown_option", "read COM1 --fast", "unknown option --fast"},
                      UsageCase{"read_without_port", "read", "needs at least one PORT"},
                      UsageCase{"bad_port", "read ttyUSB0", "not a port"},
                      UsageCase{"com_zero", "read COM0", "not a port"},
                      UsageCase{"com_too_big", "read COM99999",
                                "\"COM99999\" is not a port: COM numbers run from 1 to 65535"},
                      UsageCase{"com_just_too_big", "read com65536", "run from 1 to 65535"},
                      UsageCase{"com_leading_zero", "read COM05", "no leading zeros"},
                      UsageCase{"port_twice", "read COM1 com1", "COM1 is named twice"},
                      UsageCase{"write_operands", "write COM1", "one PORT and one IMAGE"},
                      UsageCase{"set_without_fields", "set COM1", "FIELD=VALUE or --profile"},
                      UsageCase{"two_password_sources", "set COM1 --password-file - --ask-password",
                                "not both"},
                      UsageCase{"bad_assignment", "set COM1 Mode=T2S", "not a field name"},
                      UsageCase{"output_elsewhere", "reset COM1 -o x", "-o is for read"},
                      UsageCase{"verify_on_read", "read COM1 --verify", "for write, set"},
                      UsageCase{"missing_value", "read COM1 -o", "-o needs a value"},
                      UsageCase{"codepage", "read COM1 --codepage 437", "1252 or 949"},
                      UsageCase{"diff_one_side", "diff a.img", "two images or ports"},
                      UsageCase{"ports_operand", "ports COM1", "takes no operands"},
                      UsageCase{"profile_on_read", "read COM1 --profile x", "--profile is for set"},
                      UsageCase{"empty_profile_on_read",
                                "read COM1 --profile=", "--profile is for set"},
                      UsageCase{"secrets_on_ports", "ports --show-secrets", "is for read and diff"},
                      UsageCase{"codepage_on_write", "write COM1 a.img --codepage 949",
                                "--codepage is for read, set and diff"},
                      UsageCase{"unknown_in_cluster", "read COM1 -qx", "unknown option -x in -qx"},
                      UsageCase{"value_ends_cluster", "read COM1 -qo", "-o needs a value"},
                      UsageCase{"flag_with_value", "read COM1 --json=yes", "takes no value"},
                      UsageCase{"add_without_target", "ports --add COM5", "takes one TARGET"},
                      UsageCase{"add_two_targets", "ports --add COM5 tcp://a:1 tcp://b:2",
                                "takes one TARGET"},
                      UsageCase{"add_device_path", "ports --add /dev/ttyS0 tcp://a:1",
                                "--add takes a COM port (COMn), not \"/dev/ttyS0\""},
                      UsageCase{"add_com_zero", "ports --add COM0 tcp://a:1", "takes a COM port"},
                      UsageCase{"add_without_value", "ports --add", "--add needs a value"},
                      UsageCase{"add_on_read", "read COM1 --add COM5", "--add is for ports"}),
    ParamName());

TEST(Arguments, OperandsAndOptionsInAnyOrder) {
    Options o;
    std::string error;
    // An option stands before the command here, and an assignment and an option stand between the
    // two ports, so operands have to be sorted by their form and not by position.
    ASSERT_TRUE(ParseArguments(Split("--quiet set COM3 mode=T2S /dev/ttyUSB0 --profile=site.ini "
                                     "local_ip=10.1.0.{10} --no-verify"),
                               o, error))
        << error;
    EXPECT_EQ(o.command, Command::Set);
    ASSERT_EQ(o.ports.size(), 2u);
    EXPECT_EQ(o.ports[0].Display(), "COM3");
    EXPECT_EQ(o.ports[1].Display(), "/dev/ttyUSB0");
    ASSERT_EQ(o.assignments.size(), 2u);
    // The braces come through untouched: parsing does not expand patterns, since the number
    // depends on which device the value is for. ResolveValue does that later.
    EXPECT_EQ(o.assignments[1].value, "10.1.0.{10}");
    EXPECT_EQ(o.profile, "site.ini");
    EXPECT_TRUE(o.quiet);
    // Set verifies unless told otherwise, as the rows below show, so this false can come only from
    // --no-verify.
    EXPECT_FALSE(o.Verify());

    // Verify by default for set and reset, not for write.
    for (const auto& [line, verify] :
         {std::pair{"set COM1 mode=T2S", true}, std::pair{"reset COM1", true},
          std::pair{"write COM1 a.img", false}, std::pair{"write COM1 a.img --verify", true}}) {
        // Fresh Options for each line, so that neither a command nor a --verify from an earlier
        // row can decide this one.
        Options p;
        ASSERT_TRUE(ParseArguments(Split(line), p, error)) << error;
        EXPECT_EQ(p.Verify(), verify) << line;
    }
    // --help needs no command; "--" ends the options.
    Options h;
    EXPECT_TRUE(ParseArguments(Split("--help"), h, error));
    EXPECT_TRUE(h.help);
    Options d;
    // Without the "--" a word such as -a.img would be read as a cluster of short options, the way
    // -qx is in the table above.
    ASSERT_TRUE(ParseArguments(Split("diff -- -a.img b.img"), d, error)) << error;
    EXPECT_EQ(d.diffSides[0], "-a.img");
}

TEST(Arguments, ShortOptionsTogether) {
    Options o;
    std::string error;
    // Flags may share one dash, and whatever follows o in the same word is its value: -ofile.img
    // gives file.img.
    ASSERT_TRUE(ParseArguments(Split("-qv read COM1 -ofile.img"), o, error)) << error;
    EXPECT_TRUE(o.quiet);
    EXPECT_TRUE(o.verbose);
    EXPECT_EQ(o.output, "file.img");
    Options p;
    // When o is the last letter of its cluster, the next word is the value. It takes that one word
    // only, so COM1 and COM2 remain ports.
    ASSERT_TRUE(ParseArguments(Split("read -vo site/ COM1 COM2"), p, error)) << error;
    EXPECT_TRUE(p.verbose);
    EXPECT_EQ(p.output, "site/");
    EXPECT_EQ(p.ports.size(), 2u);
}

TEST(Arguments, PortsAddTakesTheLinkAndItsTarget) {
    Options o;
    std::string error;
    // The two halves of the link arrive differently: the COM port is the option's value, and the
    // target is the command's single operand. The lower-case com24 is displayed as COM24.
    ASSERT_TRUE(ParseArguments(Split("ports --add=com24 rfc2217://rack3:3001"), o, error)) << error;
    EXPECT_EQ(o.command, Command::Ports);
    ASSERT_TRUE(o.addPort);
    EXPECT_EQ(o.addPort->Display(), "COM24");
    EXPECT_EQ(o.addTarget, "rfc2217://rack3:3001");
    // The target must not land among the ports as well, although it is written as an operand.
    EXPECT_TRUE(o.ports.empty());
    // Without --add the list takes no operand, and no target is kept.
    Options p;
    ASSERT_TRUE(ParseArguments(Split("ports --json"), p, error)) << error;
    EXPECT_FALSE(p.addPort);
    EXPECT_TRUE(p.addTarget.empty());
    // The help of ports shows the option with its value's name.
    EXPECT_NE(CommandUsageText(DeclarationOf(Command::Ports)).find("--add COMn"),
              std::string::npos);
}

// What a command's help lists is what it accepts, option by option.
TEST(Arguments, EachCommandTakesExactlyTheOptionsItsHelpLists) {
    for (const CommandDeclaration* c : DeclaredCommands()) {
        const std::string help = CommandUsageText(*c);
        std::string operands;
        // Each rule gets operands that satisfy it, so a refusal further down can be blamed on the
        // option alone. LinkTarget gets none because a target is wanted only together with --add,
        // which brings its own below.
        switch (c->rule) {
            case OperandRule::None:
            case OperandRule::LinkTarget:
                break;
            case OperandRule::Ports:
            case OperandRule::SomePorts:
                operands = " COM1";
                break;
            case OperandRule::PortsAndAssignments:
                operands = " COM1 mode=T2S";
                break;
            case OperandRule::PortAndImage:
                operands = " COM1 a.img";
                break;
            case OperandRule::TwoSides:
                operands = " a.img b.img";
                break;
        }
        for (const OptionDeclaration& s : DeclaredOptions()) {
            if (s.id == OptionId::Help || s.id == OptionId::Version)
                continue;  // these end the parse at once
            // Both spellings are tried, the plain one and the negated one. Either pointer may be
            // null, for an option that lacks that form.
            for (const char* spelling : {s.longName, s.negation}) {
                if (!spelling)
                    continue;
                const std::string option = std::string("--") + spelling;
                // The value has to be acceptable, or a listed option would fail for the wrong
                // reason: --codepage takes only 1252 or 949, and --add needs a COM port followed
                // by a target. Other options with a value get x. For read this builds, for
                // example, "read COM1 --codepage 949".
                const std::string line =
                    std::string(c->name) + operands + " " + option +
                    (s.value ? s.id == OptionId::CodePage ? " 949"
                               : s.id == OptionId::Add    ? " COM2 /dev/ttyS9"
                                                          : " x"
                             : "");
                Options o;
                std::string error;
                // The space or line end after the name makes this a match of the whole option; a
                // bare search for --add would also succeed inside a longer name that begins with
                // it. The help text must therefore follow each option with one of the two.
                const bool listed = help.find(option + " ") != std::string::npos ||
                                    help.find(option + "\n") != std::string::npos;
                // Equality tests both directions: an option the help lists must parse, and one it
                // leaves out must be refused. A new option or command is covered as soon as it is
                // declared.
                EXPECT_EQ(ParseArguments(Split(line.c_str()), o, error), listed)
                    << line << ": " << error;
            }
        }
    }
}

}  // namespace
}  // namespace cli
