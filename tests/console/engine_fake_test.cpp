// The engine on a manual clock: every wait and timeout without waiting.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "config/control_ids.h"
#include "config/factory.h"
#include "config/image_codec.h"
#include "config/string_table.h"
#include "console/engine.h"
#include "console/fake_device.h"
#include "console/fake_host.h"
#include "console/fake_port.h"
#include "console/fake_rig.h"

namespace {

EnvImage PatternImage() {
    EnvImage image;
    FillStartupImage(image);
    for (std::size_t i = 0; i < 32; ++i)
        image.bytes[i] = static_cast<uint8_t>(0xA0 + i);
    for (std::size_t i = 288; i < 320; ++i)
        image.bytes[i] = 'a' + (i % 26);  // comment
    return image;
}

std::vector<int> Range(int from, int to, int by) {
    std::vector<int> v;
    for (int x = from; x <= to; x += by)
        v.push_back(x);
    return v;
}

class EngineFake : public ::testing::Test, protected EngineOnFakePort<> {
protected:
    // Runs the clock in 1 ms steps until the operation ends (or `limitMs` passes).
    void RunUntilIdle(int limitMs = 20000) {
        for (int t = 0;
             t < limitMs && (engine.CurrentOperation() != ConsoleEngine::OP_IDLE || host.progressOpen);
             ++t) {
            ASSERT_TRUE(host.Advance(1)) << "a 0 ms timer kept going";
        }
    }
};

TEST_F(EngineFake, PortOpenedStartsTheWatcherAndSetsTheButtons) {
    EXPECT_TRUE(port.threadRunning);
    EXPECT_TRUE(host.enabled.at(ctl::kRead));
    EXPECT_TRUE(host.enabled.at(ctl::kClose));
    EXPECT_FALSE(host.enabled.at(ctl::kOpen));
    EXPECT_FALSE(host.enabled.at(ctl::kComPort));
    EXPECT_TRUE(host.ActiveTimers().empty()) << "an idle open port needs no timer";
}

TEST_F(EngineFake, MonitorReadTakesTheImageInFourChunks) {
    FakeMonitor device;
    device.image = PatternImage();
    port.device = std::ref(device);

    engine.OnReadCommand();
    EXPECT_EQ(host.progressText, LoadString(1110));
    EXPECT_EQ(host.rangeMin, 32);
    EXPECT_EQ(host.rangeMax, 512);
    RunUntilIdle();

    EXPECT_EQ(device.commands, (std::vector<std::string>{"r\r", "r 20 80\r", "r a0 80\r",
                                                         "r 120 80\r", "r 1a0 60\r"}));
    EXPECT_EQ(image.bytes, device.image.bytes);
    EXPECT_EQ(engine.ImageValid(), true);
    EXPECT_EQ(engine.MonitorDialect(), true);
    EXPECT_EQ(host.positions, (std::vector<int>{0, 160, 288, 416, 512}));
    EXPECT_EQ(host.updateData, (std::vector<bool>{false, true, false}))
        << "the form written, then read and written again by the form rules";
    EXPECT_TRUE(host.enabled.at(ctl::kWrite)) << "the rules ran with the image loaded";
    EXPECT_FALSE(host.progressOpen);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_LE(host.Now(), 1 + ConsoleEngine::QuietMs(115200))
        << "replies that come at once cost no ticks, the end only the line's quiet time";
    EXPECT_TRUE(host.ActiveTimers().empty()) << "nothing left running once idle";
}

TEST_F(EngineFake, ShellDeviceCostsTheMonitorProbeFirstSilently) {
    FakeShell device;
    device.image = PatternImage();
    int monitorProbes = 0;
    port.device = [&](const std::string& cmd) -> std::string {
        if (port.baudCode == 12) {  // the shell console cannot hear 115,200 baud
            ++monitorProbes;
            return "";
        }
        return device(cmd);
    };

    engine.OnReadCommand();
    ASSERT_TRUE(host.Advance(999));
    EXPECT_EQ(engine.CurrentOperation(), ConsoleEngine::OP_PROBE_MONITOR);
    EXPECT_TRUE(device.commands.empty());
    ASSERT_TRUE(host.Advance(1));
    EXPECT_EQ(port.baudCode, 9);
    EXPECT_EQ(device.commands.front(), "\rC1\r") << "the shell probe goes out as the wait ends";
    RunUntilIdle();

    EXPECT_EQ(monitorProbes, 1);
    EXPECT_TRUE(host.messages.empty()) << "the monitor probe's timeout is not an error";
    EXPECT_EQ(device.commands,
              (std::vector<std::string>{"\rC1\r", "env xconfig\r", "L0\r", "RA 00\r", "C1\r"}));
    EXPECT_EQ(image.bytes, device.image.bytes);
    EXPECT_EQ(engine.ImageValid(), true);
    EXPECT_EQ(engine.MonitorDialect(), false);
    EXPECT_EQ(engine.CurrentStep(), ConsoleEngine::Step::kNone);
    std::vector<int> expected{0};
    for (int i = 0; i < 480; ++i)
        expected.push_back(272 + i / 2);
    EXPECT_EQ(host.positions, expected);
    EXPECT_EQ(host.repaints, 240) << "one repaint per position change";
    EXPECT_FALSE(host.progressOpen);
}

// A line that keeps a rate of its own (a network port whose server's line stands at the
// device's rate): the device hears every command whatever rate the engine set, and its answers
// come at the line's pace. A shell console's refusal of the monitor probe, or of the first
// monitor command, takes the operation to the shell dialect; a monitor console hears what it
// always heard.
enum class LineOp { kRead, kWrite, kInitializeEnv };

struct OwnRateCase {
    const char* name;
    LineOp op;
    bool shell;
    int charsPerMs;                    // the line's pace; 0: every answer at once
    std::vector<std::string> opening;  // the commands the device hears first, in order
};

const OwnRateCase kOwnRate[] = {
    {"ShellReadRefusalWithTheProbesEcho", LineOp::kRead, true, 0,
     {"r\r", "\rC1\r", "env xconfig\r", "L0\r", "RA 00\r", "C1\r"}},
    {"ShellReadRefusalAfterTheFirstChunk", LineOp::kRead, true, 2,
     {"r\r", "r 20 80\r", "\rC1\r", "env xconfig\r", "L0\r", "RA 00\r", "C1\r"}},
    {"ShellWriteRefusalWithTheProbesEcho", LineOp::kWrite, true, 0,
     {"r\r", "\rC1\r", "env xconfig\r", "L0\r"}},
    {"ShellWriteRefusalAfterTheWriteEnable", LineOp::kWrite, true, 2,
     {"r\r", "!u 5a\r", "\rC1\r", "env xconfig\r", "L0\r"}},
    {"ShellInitializeEnv", LineOp::kInitializeEnv, true, 2,
     {"r\r", "!u 5a\r", "\rC1\r", "env xconfig\r", "L0\r"}},
    {"MonitorReadUnchanged", LineOp::kRead, false, 11,
     {"r\r", "r 20 80\r", "r a0 80\r", "r 120 80\r", "r 1a0 60\r"}},
    {"MonitorWriteUnchanged", LineOp::kWrite, false, 11, {"r\r", "!u 5a\r", "!u a5\r"}},
};

class OwnRateLine : public EngineFake, public ::testing::WithParamInterface<OwnRateCase> {
protected:
    // Runs the clock in 1 ms steps, the line delivering its pace of the answers each step.
    void RunPaced(int charsPerMs) {
        for (int t = 0; t < 20000 && (engine.CurrentOperation() != ConsoleEngine::OP_IDLE ||
                                      host.progressOpen);
             ++t) {
            const std::size_t n = std::min(line.size(), static_cast<std::size_t>(charsPerMs));
            port.Arrive(line.substr(0, n));
            line.erase(0, n);
            ASSERT_TRUE(host.Advance(1)) << "a 0 ms timer kept going";
        }
    }
    std::string line;  // answered, not yet delivered
};

TEST_P(OwnRateLine, TakesAShellConsoleToItsDialectAndLeavesAMonitorAlone) {
    const OwnRateCase& c = GetParam();
    FakeShell shell;
    shell.refusesUnknown = true;
    FakeMonitor monitor;
    shell.image = monitor.image = PatternImage();
    port.device = [&](const std::string& cmd) {
        std::string answer = c.shell ? shell(cmd) : monitor(cmd);
        if (!c.shell && cmd == "r\r")
            answer = "r\r\n";  // the monitor's own answer: nothing after its line end
        if (c.charsPerMs == 0)
            return answer;
        line += answer;
        return std::string();
    };

    EnvImage expected = PatternImage();
    switch (c.op) {
        case LineOp::kRead:
            image.bytes.fill(0x5C);
            engine.OnReadCommand();
            break;
        case LineOp::kWrite:
            for (std::size_t i = 32; i < EnvImage::kSize; ++i)
                expected.bytes[i] ^= 0x3C;
            image = expected;
            engine.OnWriteImageCommand();
            break;
        case LineOp::kInitializeEnv:
            image = expected;
            EncodeImage(expected, host.form, nullptr);
            ApplyFactoryValues(expected);
            engine.OnFactoryResetCommand();
            break;
    }
    RunPaced(c.charsPerMs);

    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(engine.Completed());
    EXPECT_EQ(engine.MonitorDialect(), !c.shell);
    EXPECT_EQ(c.op == LineOp::kRead ? image.bytes
                                    : (c.shell ? shell.image.bytes : monitor.image.bytes),
              expected.bytes);
    const std::vector<std::string>& heard = c.shell ? shell.commands : monitor.commands;
    ASSERT_GE(heard.size(), c.opening.size());
    EXPECT_EQ(std::vector<std::string>(heard.begin(), heard.begin() + c.opening.size()), c.opening);
    const bool shellRate =
        std::find(port.configures.begin(), port.configures.end(), 9) != port.configures.end();
    EXPECT_EQ(shellRate, c.shell) << "the shell's rate set for a shell console only";
    if (c.shell && c.op != LineOp::kRead) {
        EXPECT_EQ(heard.back(), "C0\r");
    }
    EXPECT_TRUE(host.ActiveTimers().empty());
}

INSTANTIATE_TEST_SUITE_P(Consoles, OwnRateLine, ::testing::ValuesIn(kOwnRate),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(EngineFake, SilentDeviceEndsInNoResponse) {
    engine.OnReadCommand();
    RunUntilIdle();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, LoadString(1104));
    EXPECT_EQ(host.messages[0].caption, host.Title());
    EXPECT_EQ(host.messages[0].flags, win::MB_ICONERROR);
    EXPECT_EQ(host.messages[0].at, 4000) << "1,000 ms monitor probe, then 3,000 ms shell probe";
    EXPECT_EQ(engine.ImageValid(), false);
    EXPECT_EQ(engine.CurrentOperation(), ConsoleEngine::OP_IDLE);
    EXPECT_FALSE(host.progressOpen);
    EXPECT_EQ(port.wire, "r\r\rC1\r");
    EXPECT_TRUE(host.ActiveTimers().empty());
}

TEST_F(EngineFake, ReplyInPiecesIsAcceptedWhenItIsWhole) {
    // Answer the probe at once; hold the first chunk's reply back and feed it in pieces.
    FakeMonitor device;
    device.image = PatternImage();
    std::string held;
    port.device = [&](const std::string& cmd) {
        std::string reply = device(cmd);
        if (cmd != "r 20 80\r")
            return reply;
        held = reply;
        return std::string();
    };
    engine.OnReadCommand();
    host.RunPending();
    ASSERT_EQ(held.size(), 400u);
    // "701" comes with the first piece, long before the text reaches its length.
    const std::size_t cuts[] = {20, 200, 399};
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
        port.Arrive(held.substr(at, cut - at));
        at = cut;
        ASSERT_TRUE(host.Advance(7));
        EXPECT_EQ(engine.Address(), 0x20) << "accepted early at " << cut;
    }
    port.Arrive(held.substr(at));
    host.RunPending();
    ASSERT_GE(host.positions.size(), 2u);
    EXPECT_EQ(host.positions[1], 160) << "accepted on the turn the last piece came";
    port.device = std::ref(device);
    RunUntilIdle();
    EXPECT_EQ(image.bytes, device.image.bytes);
}

// Answers that are not the exact form the device sends: each row spoils the first answer to
// one read command; the device answers correctly after that.
struct BadAnswerCase {
    const char* name;
    bool monitor;
    // The spoiled answer, from the correct one (and the answer to the chunk before).
    std::string (*spoil)(const std::string& answer, const std::string& previous);
};

std::string Replace(std::string s, std::size_t at, char c) {
    s[at] = c;
    return s;
}

const BadAnswerCase kBadAnswers[] = {
    {"TrailingPrompt", true, [](const std::string& a, const std::string&) { return a + "> "; }},
    {"Refused801", true,
     [](const std::string&, const std::string&) { return std::string("r a0 80\r\n801\r\n"); }},
    {"ErrorLineOfTheExpectedLength", true,
     [](const std::string& a, const std::string&) {
         std::string error = "801 read error";
         error.resize(3 * 0x80, ' ');
         return a.substr(0, 14) + error + "\r\n";
     }},
    {"NulInTheData", true,
     [](const std::string& a, const std::string&) { return Replace(a, 40, '\0'); }},
    {"CrOf701TurnedIntoAnotherControl", true,
     [](const std::string& a, const std::string&) { return Replace(a, 12, '\x0b'); }},
    {"NotAHexDigit", true,
     [](const std::string& a, const std::string&) { return Replace(a, 99, 'g'); }},
    {"ValueMissing", true,
     [](const std::string& a, const std::string&) { return a.substr(0, a.size() - 5) + "\r\n"; }},
    {"ValueExtra", true,
     [](const std::string& a, const std::string&) {
         return a.substr(0, a.size() - 2) + "00 \r\n";
     }},
    {"PreviousChunksAnswerRepeated", true,
     [](const std::string&, const std::string& previous) { return previous; }},
    {"LockReplyRepeatedBeforeTheDump", false,
     [](const std::string& a, const std::string&) { return "@701\r\n" + a; }},
    {"DumpLostButItsEnd", false,
     [](const std::string&, const std::string&) { return std::string("\r\n@701\r\n"); }},
    {"DumpRefused", false,
     [](const std::string&, const std::string&) { return std::string("@801\r\n"); }},
    {"NulInTheDump", false,
     [](const std::string& a, const std::string&) { return Replace(a, 500, '\0'); }},
    {"DumpDigitGarbled", false,
     [](const std::string& a, const std::string&) { return Replace(a, 7, 'x'); }},
    {"DumpDigitLost", false, [](const std::string& a, const std::string&) { return a.substr(1); }},
};

class BadAnswer : public EngineFake, public ::testing::WithParamInterface<BadAnswerCase> {};

TEST_P(BadAnswer, IsNeverTakenTheCommandGoesAgainAndTheImageIsExact) {
    const BadAnswerCase& c = GetParam();
    FakeMonitor monitor;
    FakeShell shell;
    monitor.image = shell.image = PatternImage();
    const std::string target = c.monitor ? "r a0 80\r" : "RA 00\r";
    std::string previous;
    int spoiled = 0;
    port.device = [&](const std::string& cmd) {
        const bool monitorLine = port.baudCode == 12;
        if (monitorLine != c.monitor)
            return std::string();
        std::string answer = c.monitor ? monitor(cmd) : shell(cmd);
        if (cmd == target && spoiled++ == 0)
            answer = c.spoil(answer, previous);
        previous = answer;
        return answer;
    };
    image.bytes.fill(0x5C);
    engine.OnReadCommand();
    RunUntilIdle();

    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(engine.ImageValid(), true);
    EXPECT_EQ(image.bytes, PatternImage().bytes);
    const auto& commands = c.monitor ? monitor.commands : shell.commands;
    EXPECT_EQ(std::count(commands.begin(), commands.end(), target), 2) << "sent once more";
    if (c.monitor) {
        EXPECT_EQ(commands, (std::vector<std::string>{"r\r", "r 20 80\r", "r a0 80\r", "r a0 80\r",
                                                      "r 120 80\r", "r 1a0 60\r"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, BadAnswer, ::testing::ValuesIn(kBadAnswers),
                         [](const auto& row) { return std::string(row.param.name); });

// A chunk whose every answer is bad: three sends, then the no-response message; the image is
// not taken and nothing after that chunk is asked.
struct StuckCase {
    const char* name;
    bool monitor;
};

class StuckAnswer : public EngineFake, public ::testing::WithParamInterface<StuckCase> {};

TEST_P(StuckAnswer, EndsAfterTwoRetriesWithTheNoResponseMessage) {
    FakeMonitor monitor;
    FakeShell shell;
    monitor.failReadAt = 0xa0;
    port.device = [&](const std::string& cmd) {
        if ((port.baudCode == 12) != GetParam().monitor)
            return std::string();
        if (GetParam().monitor)
            return monitor(cmd);
        std::string answer = shell(cmd);
        return cmd == "RA 00\r" ? Replace(answer, 0, 'z') : answer;
    };
    engine.OnReadCommand();
    RunUntilIdle();

    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, LoadString(1104));
    EXPECT_EQ(engine.ImageValid(), false);
    EXPECT_EQ(engine.CurrentOperation(), ConsoleEngine::OP_IDLE);
    EXPECT_FALSE(host.progressOpen);
    EXPECT_EQ(std::count(host.updateData.begin(), host.updateData.end(), false), 0)
        << "no form refresh from a failed read";
    if (GetParam().monitor) {
        EXPECT_EQ(monitor.commands, (std::vector<std::string>{"r\r", "r 20 80\r", "r a0 80\r",
                                                              "r a0 80\r", "r a0 80\r"}));
    } else {
        EXPECT_EQ(std::count(shell.commands.begin(), shell.commands.end(), "RA 00\r"), 3);
        EXPECT_EQ(shell.commands.back(), "RA 00\r") << "no C1 after a failed dump";
    }
    EXPECT_TRUE(host.ActiveTimers().empty());
}

INSTANTIATE_TEST_SUITE_P(Dialects, StuckAnswer,
                         ::testing::Values(StuckCase{"Monitor", true}, StuckCase{"Shell", false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(EngineFake, RetryWaitsUntilTheRestOfABadAnswerHasRunOut) {
    FakeMonitor device;
    device.image = PatternImage();
    std::string held;
    bool spoiled = false;
    port.device = [&](const std::string& cmd) {
        std::string answer = device(cmd);
        if (cmd != "r 20 80\r" || spoiled)
            return answer;
        spoiled = true;
        held = answer.substr(60);  // still on the line when the bad byte is seen
        return Replace(answer.substr(0, 60), 30, '!');
    };
    engine.OnReadCommand();
    host.RunPending();
    ASSERT_TRUE(host.Advance(30));
    port.Arrive(held.substr(0, 100));
    ASSERT_TRUE(host.Advance(30));
    port.Arrive(held.substr(100));
    ASSERT_TRUE(host.Advance(ConsoleEngine::kSettleMs - 1));
    EXPECT_EQ(std::count(device.commands.begin(), device.commands.end(), "r 20 80\r"), 1)
        << "not sent again while the line still carries the bad answer";
    RunUntilIdle();
    EXPECT_EQ(std::count(device.commands.begin(), device.commands.end(), "r 20 80\r"), 2);
    EXPECT_EQ(image.bytes, device.image.bytes);
    EXPECT_EQ(engine.ImageValid(), true);
}

TEST_F(EngineFake, ALineThatNeverFallsQuietStillEnds) {
    FakeMonitor device;
    port.device = [&](const std::string& cmd) {
        return cmd == "r\r" ? device(cmd) : std::string("r 20 80\r\nnoise");
    };
    engine.OnReadCommand();
    host.RunPending();
    for (int t = 0; t < 20000 && engine.CurrentOperation() != ConsoleEngine::OP_IDLE; ++t) {
        if (t % 5 == 0)
            port.Arrive("xxxxxxxx");  // a byte every 0.6 ms, for ever
        ASSERT_TRUE(host.Advance(1));
    }
    EXPECT_EQ(engine.CurrentOperation(), ConsoleEngine::OP_IDLE);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, LoadString(1104));
    EXPECT_LE(host.messages[0].at, 3 * ConsoleEngine::kSettleCapMs + 100);
}

TEST_F(EngineFake, MonitorWriteSendsOffsets32To479AndRefreshesTheForm) {
    FakeMonitor device;
    device.image = PatternImage();
    port.device = std::ref(device);
    engine.OnReadCommand();
    RunUntilIdle();
    host.form.m_localPort = 4321;
    host.form.m_comment = CodePageText("written");
    const EnvImage before = device.image;
    device.commands.clear();
    host.positions.clear();

    engine.OnWriteCommand();
    EXPECT_EQ(host.rangeMin, 64);
    EXPECT_EQ(host.progressText.rfind(LoadString(1111) + "\r\nMAC address ", 0), 0u);
    RunUntilIdle();

    ASSERT_EQ(device.commands.size(), 1u + 2u + 28u);
    EXPECT_EQ(device.commands[1], "!u 5a\r");
    EXPECT_EQ(device.commands[2], "!u a5\r");
    for (int k = 0; k < 28; ++k) {
        const std::string& c = device.commands[3 + k];
        const int addr = 0x40 + 16 * k;
        EXPECT_EQ(c.size(), addr < 0x100 ? 54u : 55u) << c;
        EXPECT_EQ(std::stoi(c.substr(3), nullptr, 16), addr) << c;
    }
    EXPECT_EQ(device.image.bytes, image.bytes) << "device holds the encoded form";
    EXPECT_TRUE(
        std::equal(before.bytes.begin(), before.bytes.begin() + 32, device.image.bytes.begin()));
    EXPECT_EQ(host.positions.front(), 0);
    EXPECT_EQ(std::vector<int>(host.positions.begin() + 1, host.positions.end()),
              Range(80, 512, 16));
    EXPECT_EQ(engine.ImageValid(), true);
    EXPECT_EQ(host.updateData.back(), false) << "form refreshed after a monitor write";
    EXPECT_FALSE(host.progressOpen);
}

// The answer lengths the engine gives the port let the watcher hold input back until an answer
// can be whole: one too long would hold a whole answer back. Each is the length of the answer
// the device gives, for every read chunk (an error answer included) and write command.
TEST_F(EngineFake, EveryAnswerLengthGivenIsTheLengthOfTheDevicesAnswer) {
    FakeMonitor device;
    device.image = PatternImage();
    device.failReadAt = 0x120;  // once: asked again, then answered
    port.device = [&](const std::string& cmd) {
        const std::string answer = device(cmd);
        if (cmd.rfind("r 120 ", 0) == 0)
            device.failReadAt = -1;
        return answer;
    };
    engine.OnReadCommand();
    RunUntilIdle();
    ASSERT_TRUE(engine.ImageValid());
    const std::size_t reads = port.expectedAnswers.size();
    EXPECT_EQ(reads, 5u) << "four chunks and the one asked again";
    engine.OnWriteCommand();
    RunUntilIdle();
    EXPECT_EQ(port.expectedAnswers.size() - reads, 2u + 28u) << "two enables, 28 chunks";
    for (const FakePort::ExpectedAnswer& a : port.expectedAnswers)
        EXPECT_EQ(a.expected, a.answered);
}

TEST_F(EngineFake, ShellWriteSendsChunks0x20To0x1D0ThenCommits) {
    FakeShell device;
    device.image = PatternImage();
    port.device = [&](const std::string& cmd) {
        return port.baudCode == 12 ? std::string() : device(cmd);
    };
    engine.OnReadCommand();
    RunUntilIdle();
    host.form.m_comment = CodePageText("shell");
    device.commands.clear();
    host.positions.clear();
    const std::size_t refreshes = host.updateData.size();

    engine.OnWriteCommand();
    RunUntilIdle();

    ASSERT_EQ(device.commands.size(), 1u + 2u + 28u + 1u);
    for (int k = 0; k < 28; ++k) {
        const std::string& c = device.commands[3 + k];
        EXPECT_EQ(c.size(), 40u) << c;
        EXPECT_EQ(std::stoi(c.substr(3, 3), nullptr, 16), 0x20 + 16 * k) << c;
    }
    EXPECT_EQ(device.commands.back(), "C0\r");
    EXPECT_EQ(device.image.bytes, image.bytes);
    EXPECT_EQ(std::vector<int>(host.positions.begin() + 1, host.positions.end()),
              Range(32, 464, 16));
    EXPECT_EQ(engine.ImageValid(), true);
    EXPECT_EQ(host.updateData.size(), refreshes + 1) << "only the write's own UpdateData(TRUE)";
    EXPECT_FALSE(host.progressOpen);
}

TEST_F(EngineFake, WriteWithInvalidLocalIpSendsNothing) {
    FillStartupImage(image);
    host.form.m_localIp = 0;  // 0.0.0.0 is no usable address
    host.form.m_subnetIp = 0xFF000000;
    ASSERT_EQ(engine.CurrentOperation(), ConsoleEngine::OP_IDLE);
    port.wire.clear();

    engine.OnWriteCommand();
    host.Advance(10000);

    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, LoadString(1105));
    EXPECT_EQ(host.messages[0].flags, win::MB_ICONERROR);
    EXPECT_EQ(host.focused, ctl::kLocalIp);
    EXPECT_FALSE(host.progressOpen);
    EXPECT_EQ(engine.CurrentOperation(), ConsoleEngine::OP_IDLE);
    EXPECT_TRUE(port.wire.empty());
}

TEST_F(EngineFake, FactoryResetWritesTheFactoryValues) {
    FakeMonitor device;
    device.image = PatternImage();
    port.device = std::ref(device);
    engine.OnReadCommand();
    RunUntilIdle();
    EnvImage expected = image;
    EncodeImage(expected, host.form, nullptr);
    ApplyFactoryValues(expected);

    engine.OnFactoryResetCommand();
    RunUntilIdle();
    EXPECT_EQ(device.image.bytes, expected.bytes);
    EXPECT_EQ(engine.ImageValid(), true);
}

TEST_F(EngineFake, CloseWaitsForQueuedInputAndDropsOutputAtOnce) {
    port.QueueReceived("late bytes");
    port.QueueOutput("never sent");
    host.PostMessage(WM_PORT_NOTIFY, PORT_NOTIFY_CLOSE);
    host.RunPending();
    EXPECT_EQ(port.TxQueued(), 0);
    ASSERT_TRUE(host.Advance(1));
    EXPECT_TRUE(port.isOpen) << "not closed while input was queued";
    EXPECT_EQ(std::string(engine.RxText()), "late bytes");
    ASSERT_TRUE(host.Advance(1));
    EXPECT_FALSE(port.isOpen);
    EXPECT_EQ(port.rxAtClose, 0);
    EXPECT_TRUE(port.wire.empty());
    EXPECT_EQ(engine.ImageValid(), false);
    EXPECT_TRUE(host.enabled.at(ctl::kOpen));
    EXPECT_TRUE(host.enabled.at(ctl::kComPort));
    for (int id : {ctl::kClose, ctl::kRead, ctl::kWrite, ctl::kChangePwd, ctl::kInitEnv})
        EXPECT_FALSE(host.enabled.at(id)) << id;
    EXPECT_TRUE(host.ActiveTimers().empty());
}

TEST_F(EngineFake, OutputTheDriverCannotTakeIsRetriedOnThePollTimer) {
    port.stallOutput = true;
    engine.OnReadCommand();
    host.RunPending();
    EXPECT_EQ(port.TxQueued(), 2);
    EXPECT_TRUE(host.TimerActive(ConsoleEngine::TIMER_POLL));
    FakeMonitor device;
    port.device = std::ref(device);
    port.stallOutput = false;
    ASSERT_TRUE(host.Advance(1 + ConsoleEngine::QuietMs(115200)));
    EXPECT_EQ(port.wire.substr(0, 2), "r\r");
    EXPECT_EQ(engine.MonitorDialect(), true);
    EXPECT_EQ(engine.ImageValid(), true);
}

TEST_F(EngineFake, ReceiveTextNeverOverflows) {
    port.Arrive(std::string(3000, 'x'));
    for (int i = 0; i < 10; ++i)
        host.Advance(1);
    EXPECT_EQ(engine.RxTextLength(), ConsoleEngine::kRxTextRoom);
    EXPECT_EQ(engine.RxText()[ConsoleEngine::kRxTextSize - 1], '\0');
    EXPECT_EQ(engine.RxDropped(), 3000 - ConsoleEngine::kRxTextRoom);
    EXPECT_TRUE(host.ActiveTimers().empty());
    engine.ResetRxText();
    EXPECT_EQ(engine.RxTextLength(), 0);
}

// An engine on a fake port with a device of either dialect, for the tests that build many.
struct FakeRig : EngineOnFakePort<> {
    explicit FakeRig(bool speaksMonitor) : monitorDevice(speaksMonitor) {
        monitor.image = PatternImage();
        shell.image = PatternImage();
    }
    // The device's answer: each dialect hears only its own line speed.
    std::string Answer(const std::string& cmd) {
        if (monitorDevice)
            return port.baudCode == 12 ? monitor(cmd) : std::string();
        return port.baudCode == 12 ? std::string() : shell(cmd);
    }
    const EnvImage& DeviceImage() const { return monitorDevice ? monitor.image : shell.image; }
    const std::vector<std::string>& DeviceCommands() const {
        return monitorDevice ? monitor.commands : shell.commands;
    }

    const bool monitorDevice;
    FakeMonitor monitor;
    FakeShell shell;
};

// The port closes (the line hung up, or Close pressed) at every command of every operation:
// instead of the device's answer, or just after it. The operation ends at once as a failed
// read ends, and nothing is left waiting for a reply that cannot come.
struct PortCloseCase {
    const char* name;
    bool monitor;
    bool write;
    int commands;  // the operation's commands, the monitor probe of a shell device included
};

class PortCloseDuringOperation : public ::testing::TestWithParam<PortCloseCase> {};

TEST_P(PortCloseDuringOperation, EndsTheOperationAtEveryStep) {
    const PortCloseCase& c = GetParam();
    for (bool answered : {false, true}) {
        for (int closeAt = 0; closeAt < c.commands; ++closeAt) {
            SCOPED_TRACE(std::string(answered ? "after" : "instead of") + " answer " +
                         std::to_string(closeAt));
            FakeRig rig(c.monitor);
            FakeHost& host = rig.host;
            FakePort& port = rig.port;
            ConsoleEngine& engine = rig.engine;
            auto answer = [&](const std::string& cmd) { return rig.Answer(cmd); };
            int seen = 0;
            int closing = -1;  // the command at which the line goes, once armed
            port.device = [&](const std::string& cmd) -> std::string {
                const int index = seen++;
                if (closing < 0 || index < closing)
                    return answer(cmd);
                if (index > closing)
                    return "";
                host.PostMessage(WM_PORT_NOTIFY, PORT_NOTIFY_CLOSE);
                return answered ? answer(cmd) : "";
            };
            if (c.write) {  // a clean read first gives the form to write
                engine.OnReadCommand();
                ASSERT_TRUE(host.Advance(5000));
                ASSERT_EQ(engine.ImageValid(), true);
            }
            seen = 0;
            closing = closeAt;
            c.write ? engine.OnWriteCommand() : engine.OnReadCommand();
            for (int t = 0; t < 20000 && port.isOpen; ++t)
                ASSERT_TRUE(host.Advance(1));
            ASSERT_FALSE(port.isOpen);
            const int64_t closedAt = host.Now();
            ASSERT_TRUE(host.Advance(10000));

            EXPECT_EQ(engine.CurrentOperation(), ConsoleEngine::OP_IDLE);
            EXPECT_FALSE(host.progressOpen);
            EXPECT_TRUE(host.ActiveTimers().empty()) << "something still waits";
            EXPECT_TRUE(host.enabled.at(ctl::kOpen));
            if (answered && closeAt == c.commands - 1) {
                // The line went after the last answer: the operation had completed (and the
                // close that followed unloaded the image, as every close does).
                EXPECT_TRUE(host.messages.empty());
                EXPECT_EQ(rig.DeviceImage().bytes, rig.image.bytes);
                continue;
            }
            ASSERT_EQ(host.messages.size(), 1u);
            if (c.write) {
                EXPECT_TRUE(IsWriteNoResponse(host.messages[0].text)) << host.messages[0].text;
            } else {
                EXPECT_EQ(host.messages[0].text, LoadString(1104));
            }
            EXPECT_EQ(host.messages[0].caption, host.Title());
            EXPECT_EQ(host.messages[0].flags, win::MB_ICONERROR);
            EXPECT_EQ(host.messages[0].at, closedAt) << "at the close, not at a later timeout";
            EXPECT_EQ(engine.ImageValid(), false);
            // The form rules ran with no image loaded: the device settings are disabled again.
            EXPECT_FALSE(host.enabled.at(ctl::kBaudrate));
            EXPECT_FALSE(host.enabled.at(ctl::kWrite));
            EXPECT_EQ(host.labels.at(ctl::kLabelTimeout), 1046);
        }
    }
}

// An acknowledgement that answered an earlier command never moves a write on: the monitor's
// is known by the echo before it, the shell's is dropped when it came before the next chunk
// went out. Each row's device loses its answer to one chunk, so a write that took the stale
// acknowledgement for it would complete without the device having that chunk.
class StaleAckHost : public FakeHost {
public:
    std::function<void(int)> onProgress;
    void SetProgressPos(int position) override {
        FakeHost::SetProgressPos(position);
        if (onProgress)
            onProgress(position);
    }
};

struct StaleAckCase {
    const char* name;
    bool monitor;
};

class StaleAck : public ::testing::TestWithParam<StaleAckCase>,
                 protected EngineOnFakePort<StaleAckHost> {};

TEST_P(StaleAck, DoesNotCountForTheNextChunk) {
    ASSERT_TRUE(opened);
    FakeMonitor monitor;
    FakeShell shell;
    monitor.image = shell.image = PatternImage();
    const bool isMonitor = GetParam().monitor;
    const std::string lostChunk = isMonitor ? "!w 50 " : "WH 030 ";
    std::string lastAnswer;
    port.device = [&](const std::string& cmd) {
        if ((port.baudCode == 12) != isMonitor)
            return std::string();
        std::string answer = isMonitor ? monitor(cmd) : shell(cmd);
        if (cmd.rfind(lostChunk, 0) == 0)
            return isMonitor ? lastAnswer : std::string();  // lost; the monitor repeats its last
        lastAnswer = answer;
        return answer;
    };
    engine.OnReadCommand();
    for (int t = 0; t < 20000 && engine.CurrentOperation() != ConsoleEngine::OP_IDLE; ++t)
        ASSERT_TRUE(host.Advance(1));
    ASSERT_EQ(engine.ImageValid(), true);
    if (!isMonitor) {
        // The shell's acknowledgement of the chunk at 0x20 comes twice; the second copy is in
        // the receive queue as the chunk at 0x30 goes out.
        host.onProgress = [&](int position) {
            if (position == 0x30)
                port.QueueReceived("@701\r\n");
        };
    }
    engine.OnWriteCommand();
    for (int t = 0; t < 20000 && engine.CurrentOperation() != ConsoleEngine::OP_IDLE; ++t)
        ASSERT_TRUE(host.Advance(1));

    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_TRUE(IsWriteNoResponse(host.messages[0].text)) << host.messages[0].text;
    EXPECT_EQ(engine.ImageValid(), false);
    const auto& commands = isMonitor ? monitor.commands : shell.commands;
    EXPECT_EQ(commands.back().rfind(lostChunk, 0), 0u) << "nothing after the lost chunk";
}

INSTANTIATE_TEST_SUITE_P(Dialects, StaleAck,
                         ::testing::Values(StaleAckCase{"Monitor", true},
                                           StaleAckCase{"Shell", false}),
                         [](const auto& row) { return std::string(row.param.name); });

INSTANTIATE_TEST_SUITE_P(Operations, PortCloseDuringOperation,
                         ::testing::Values(PortCloseCase{"MonitorRead", true, false, 5},
                                           PortCloseCase{"ShellRead", false, false, 5},
                                           PortCloseCase{"MonitorWrite", true, true, 31},
                                           PortCloseCase{"ShellWrite", false, true, 33}),
                         [](const auto& row) { return std::string(row.param.name); });

// A noisy line: every answer of the device reaches the engine with bytes replaced, inserted or
// lost (NUL, CR, LF and reply digits among them), or not at all. Whatever arrives, the
// operation ends by itself, either complete, silent and exact (the image is the device's) or
// with the no-response message; the receive text stays bounded; a write never sends offsets
// 0 to 31.
struct NoisyCase {
    const char* name;
    bool monitor;
    bool write;
};

class NoisyLine : public ::testing::TestWithParam<NoisyCase> {};

// How hard the line hits each answer: harsh 0 only flips the odd byte (most operations
// survive), 1 also loses or floods a few answers, 2 garbles most of them.
std::string Garble(const std::string& answer, int harsh, std::mt19937& rng) {
    static const char kTricky[] = {'\0', '\r', '\n', '7', '0', '1', '8', '@', ' ', 'f'};
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<int> tricky(0, sizeof kTricky - 1);
    struct Level {
        int lost, flood, heavy, light;  // cumulative per cent of answers
    };
    static constexpr Level kLevels[3] = {{0, 0, 0, 10}, {3, 5, 10, 30}, {5, 8, 50, 80}};
    const Level& level = kLevels[harsh];
    const int roll = percent(rng);
    if (roll < level.lost)
        return {};
    if (roll < level.flood) {  // longer than any reply
        std::string flood(1500, '\0');
        for (char& b : flood)
            b = static_cast<char>(anyByte(rng));
        return answer + flood;
    }
    // Per cent of the answer's bytes touched.
    const int rate = roll < level.heavy ? 10 : roll < level.light ? 1 : 0;
    std::string out;
    for (char c : answer) {
        if (percent(rng) >= rate) {
            out += c;
            continue;
        }
        const char noise =
            percent(rng) < 50 ? kTricky[tricky(rng)] : static_cast<char>(anyByte(rng));
        switch (percent(rng) % 3) {
            case 0:
                out += noise;  // replaced
                break;
            case 1:
                out += noise;  // inserted
                out += c;
                break;
            default:
                break;  // lost
        }
    }
    return out;
}

TEST_P(NoisyLine, OperationAlwaysEndsAndNothingOutsideTheImageIsSent) {
    const NoisyCase& c = GetParam();
    int outcomes[2] = {0, 0};  // complete, no response
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        FakeRig rig(c.monitor);
        FakeHost& host = rig.host;
        FakePort& port = rig.port;
        ConsoleEngine& engine = rig.engine;
        std::mt19937 rng(seed);
        bool noisy = false;
        port.device = [&](const std::string& cmd) {
            const std::string answer = rig.Answer(cmd);
            return noisy ? Garble(answer, static_cast<int>(seed % 3), rng) : answer;
        };
        auto runUntilIdle = [&] {
            for (int t = 0;
                 t < 60000 && (engine.CurrentOperation() != ConsoleEngine::OP_IDLE || host.progressOpen);
                 ++t) {
                ASSERT_TRUE(host.Advance(1)) << "a 0 ms timer kept going";
            }
        };

        if (c.write) {  // a clean read first gives the form to write
            engine.OnReadCommand();
            runUntilIdle();
            ASSERT_EQ(engine.ImageValid(), true);
            port.wire.clear();
        }
        noisy = true;
        c.write ? engine.OnWriteCommand() : engine.OnReadCommand();
        runUntilIdle();

        EXPECT_EQ(engine.CurrentOperation(), ConsoleEngine::OP_IDLE);
        EXPECT_FALSE(host.progressOpen);
        const EnvImage& device = rig.DeviceImage();
        const EnvImage& image = rig.image;
        if (host.messages.empty()) {
            EXPECT_EQ(engine.ImageValid(), true);
            // Complete means exact: the image read is the device's, byte for byte, and a
            // write leaves the device holding what the engine sent.
            if (c.write) {
                EXPECT_TRUE(std::equal(device.bytes.begin() + 32, device.bytes.end(),
                                       image.bytes.begin() + 32));
            } else {
                EXPECT_EQ(image.bytes, device.bytes);
            }
        } else {
            ASSERT_EQ(host.messages.size(), 1u);
            if (c.write) {
                EXPECT_TRUE(IsWriteNoResponse(host.messages[0].text)) << host.messages[0].text;
            } else {
                EXPECT_EQ(host.messages[0].text, LoadString(1104));
            }
            EXPECT_EQ(engine.ImageValid(), false);
        }
        outcomes[host.messages.empty() ? 0 : 1]++;
        EXPECT_LE(engine.RxTextLength(), ConsoleEngine::kRxTextRoom);
        EXPECT_EQ(engine.RxText()[engine.RxTextLength()], '\0');
        for (const std::string& cmd : rig.DeviceCommands()) {
            if (cmd.rfind("!w ", 0) == 0) {
                EXPECT_GE(std::stoi(cmd.substr(3), nullptr, 16), 0x40) << cmd;
            }
            if (cmd.rfind("WH ", 0) == 0) {
                EXPECT_GE(std::stoi(cmd.substr(3), nullptr, 16), 0x20) << cmd;
            }
        }
        // Offsets 0 to 31 of the device never change.
        EXPECT_TRUE(std::equal(device.bytes.begin(), device.bytes.begin() + 32,
                               PatternImage().bytes.begin()));
    }
    // The noise must leave some operations whole and break others, or the test proves little.
    EXPECT_GT(outcomes[0], 0);
    EXPECT_GT(outcomes[1], 0);
}

INSTANTIATE_TEST_SUITE_P(Dialects, NoisyLine,
                         ::testing::Values(NoisyCase{"MonitorRead", true, false},
                                           NoisyCase{"MonitorWrite", true, true},
                                           NoisyCase{"ShellRead", false, false},
                                           NoisyCase{"ShellWrite", false, true}),
                         [](const auto& row) { return std::string(row.param.name); });

// A line that delivers the device's bytes in order, one piece a millisecond, and may deliver
// a piece it had delivered already once more (as a USB adapter or a network server re-sending
// a block can). The answers carry no address or check: the engine must tell a spliced answer
// of the right shape from the device's own.
struct RepeatingLine {
    // Cuts the answer to `command` into the pieces the line delivers.
    std::function<std::vector<std::string>(const std::string& command, const std::string& answer)>
        cut;
    std::deque<std::string> pending;

    // The device's answers go behind what is still on the line.
    template <typename Device>
    void Attach(FakePort& port, Device& device) {
        port.device = [this, &device](const std::string& cmd) {
            for (std::string& piece : cut(cmd, device(cmd)))
                pending.push_back(std::move(piece));
            return std::string();
        };
    }
    // One millisecond: the next piece arrives.
    void Tick(FakePort& port) {
        if (pending.empty())
            return;
        port.Arrive(pending.front());
        pending.pop_front();
    }
};

// The two splices seen in the field: an answer in two pieces, the first piece of the next
// chunk's answer, then the first answer's tail once more. Those two pieces have exactly the
// shape of the next chunk's answer; its real tail comes after.
struct SpliceCase {
    const char* name;
    const char* firstCommand;   // answered in two pieces, `firstCut` bytes first
    std::size_t firstCut;
    const char* secondCommand;  // its first 69 bytes, the first one's tail again, the rest
};

const SpliceCase kSplices[] = {
    {"Chunks0And1", "r 20 80\r", 69, "r a0 80\r"},
    {"Chunks2And3", "r 120 80\r", 165, "r 1a0 60\r"},
};

class Splice : public EngineFake, public ::testing::WithParamInterface<SpliceCase> {};

TEST_P(Splice, IsAskedAgainAndTheReadHoldsTheDevicesImage) {
    const SpliceCase& c = GetParam();
    FakeMonitor device;
    device.image = PatternImage();
    for (std::size_t i = 0; i < EnvImage::kSize; ++i)  // every value distinct from its neighbours
        device.image.bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    RepeatingLine line;
    std::string firstTail;
    int firstSeen = 0, secondSeen = 0;
    line.cut = [&](const std::string& cmd, const std::string& answer) -> std::vector<std::string> {
        if (cmd == c.firstCommand && firstSeen++ == 0) {
            firstTail = answer.substr(c.firstCut);
            return {answer.substr(0, c.firstCut), firstTail};
        }
        if (cmd == c.secondCommand && secondSeen++ == 0) {
            EXPECT_EQ(69 + firstTail.size(), answer.size()) << "the splice has the right shape";
            return {answer.substr(0, 69), firstTail, answer.substr(69)};
        }
        return {answer};
    };
    line.Attach(port, device);
    image.bytes.fill(0x5C);

    engine.OnReadCommand();
    for (int t = 0; t < 20000 && (engine.CurrentOperation() != ConsoleEngine::OP_IDLE ||
                                  host.progressOpen);
         ++t) {
        line.Tick(port);
        ASSERT_TRUE(host.Advance(1));
    }

    EXPECT_TRUE(host.messages.empty());
    ASSERT_EQ(engine.ImageValid(), true);
    EXPECT_EQ(image.bytes, device.image.bytes);
    EXPECT_EQ(std::count(device.commands.begin(), device.commands.end(), c.secondCommand), 2)
        << "the spliced chunk is asked again";
}

INSTANTIATE_TEST_SUITE_P(Answers, Splice, ::testing::ValuesIn(kSplices),
                         [](const auto& row) { return std::string(row.param.name); });

// Any splitting of the device's answers into pieces, with pieces delivered twice: a Read that
// completes holds the device's image byte for byte; one that does not shows the no-response
// message.
struct RepeatCase {
    const char* name;
    bool monitor;
};

class RandomRepeats : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(RandomRepeats, NeverSpliceAWrongImage) {
    const bool monitorDevice = GetParam().monitor;
    std::mt19937 rng(20261218);
    int complete = 0;
    const int kReads = monitorDevice ? 300 : 60;
    for (int n = 0; n < kReads; ++n) {
        SCOPED_TRACE("read " + std::to_string(n));
        EngineOnFakePort<> rig;
        FakeMonitor monitor;
        FakeShell shell;
        for (auto& b : monitor.image.bytes)
            b = static_cast<uint8_t>(rng());
        shell.image = monitor.image;
        std::vector<std::string> delivered;  // pieces already on the line
        std::string lastTail;                // the last piece of the answer before
        RepeatingLine line;
        auto split = [&](const std::string& text, std::vector<std::string>& pieces) {
            for (std::size_t from = 0; from < text.size();) {
                const std::size_t size =
                    std::min(text.size() - from, static_cast<std::size_t>(1 + rng() % 200));
                pieces.push_back(text.substr(from, size));
                from += size;
                if (!delivered.empty() && rng() % 24 == 0)
                    pieces.push_back(delivered[rng() % delivered.size()]);
                delivered.push_back(pieces.back());
            }
        };
        line.cut = [&](const std::string&, const std::string& answer) {
            std::vector<std::string> pieces;
            if (!lastTail.empty() && lastTail.size() < answer.size() && rng() % 4 == 0) {
                // Room left for exactly the tail of the answer before, delivered once more:
                // the splice that has the shape of an answer.
                const std::size_t cut = answer.size() - lastTail.size();
                split(answer.substr(0, cut), pieces);
                pieces.push_back(lastTail);
                split(answer.substr(cut), pieces);
            } else {
                split(answer, pieces);
            }
            if (!answer.empty()) {
                const std::size_t tail = 1 + rng() % answer.size();
                lastTail = answer.substr(answer.size() - tail);
            }
            return pieces;
        };
        std::function<std::string(const std::string&)> device = [&](const std::string& cmd) {
            const bool heard = (rig.port.baudCode == 12) == monitorDevice;
            return heard ? (monitorDevice ? monitor(cmd) : shell(cmd)) : std::string();
        };
        line.Attach(rig.port, device);
        rig.image.bytes.fill(0x5C);
        rig.engine.OnReadCommand();
        for (int t = 0; t < 60000 && (rig.engine.CurrentOperation() != ConsoleEngine::OP_IDLE ||
                                      rig.host.progressOpen);
             ++t) {
            line.Tick(rig.port);
            ASSERT_TRUE(rig.host.Advance(1));
        }
        ASSERT_EQ(rig.engine.CurrentOperation(), ConsoleEngine::OP_IDLE);
        if (rig.host.messages.empty()) {
            ASSERT_EQ(rig.engine.ImageValid(), true);
            ASSERT_EQ(rig.image.bytes, monitor.image.bytes) << "a completed Read is the device's";
            ++complete;
        } else {
            ASSERT_EQ(rig.host.messages.size(), 1u);
            EXPECT_EQ(rig.host.messages[0].text, LoadString(1104));
            EXPECT_EQ(rig.engine.ImageValid(), false);
        }
    }
    EXPECT_GT(complete, kReads / 4) << "repeats cost retries, but many Reads get through";
}

INSTANTIATE_TEST_SUITE_P(Dialects, RandomRepeats,
                         ::testing::Values(RepeatCase{"Monitor", true}, RepeatCase{"Shell", false}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
