// Whole operations against the device simulator over a real pseudo-terminal, with the engine
// on Qt Core's event loop as the program runs it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "config/control_ids.h"
#include "config/factory.h"
#include "config/image_codec.h"
#include "config/string_table.h"
#include "console/dialects.h"
#include "support/session_rig.h"
#include "support/cpu_starver.h"
#include "support/process_figures.h"
#include "support/qt_test_app.h"
#include "support/sim_process.h"

namespace {

// Runs complete read, write and factory reset operations against a simulator process, then checks
// three views of each one: what the session reported, what the simulator heard, and the image it
// held at the end. Each test starts a simulator, opens its port through a rig, runs operations,
// closes the port and stops the simulator before taking the saved image or transcript.
// Parameterised suites repeat the checks per dialect, per pair of operations and per moment of
// device death; the last tests put two sessions in one process. The global environment registered
// here is owned by GoogleTest and set up before the first test runs.
const auto* const kQtApp =
    ::testing::AddGlobalTestEnvironment(new QtTestApp("console_engine_sim_test"));

// Commands in a transcript: each ends with CR (the shell probe's leading CR stands alone).
std::vector<std::string> Commands(const std::string& transcript) {
    std::vector<std::string> out;
    std::string line;
    for (char c : transcript) {
        // The CR is kept as part of the command, so the probe "\rC1\r" comes out as two entries,
        // "\r" and "C1\r".
        line += c;
        if (c == '\r') {
            out.push_back(line);
            line.clear();
        }
    }
    // A tail without its CR becomes an entry of its own, so a command cut short shows up in a
    // comparison instead of vanishing.
    if (!line.empty())
        out.push_back(line);
    return out;
}

// Both ends are included when the step lands on them: Range(80, 512, 16) gives 80, 96 and so on to
// 512, 28 values. The step must be positive, or the loop does not end.
std::vector<int> Range(int from, int to, int by) {
    std::vector<int> v;
    for (int x = from; x <= to; x += by)
        v.push_back(x);
    return v;
}

// Indexed by the dialect's `monitor` flag, so false picks 6 and true picks 5. The counts are
// transcript entries, and must match the lists a clean read is expected to send in
// ReadTakesTheDevicesImage; the shell's 6 include the lone CR of its probe.
constexpr std::size_t kReadCommands[2] = {6, 5};  // shell, monitor

struct DialectCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    bool monitor;
};

class EngineSim : public ::testing::TestWithParam<DialectCase> {
protected:
    std::vector<std::string> SimArgs() const {
        return {"--dialect", GetParam().monitor ? "monitor" : "shell"};
    }
};

TEST_P(EngineSim, ReadTakesTheDevicesImage) {
    SimProcess sim(SimArgs());
    ASSERT_TRUE(sim.started()) << sim.error();
    SessionRig rig;
    ASSERT_TRUE(rig.Open(sim.comNumber()));

    ASSERT_TRUE(rig.Read());
    EXPECT_TRUE(rig.host.messages().empty());
    EXPECT_EQ(rig.session.Engine().ImageValid(), true);
    EXPECT_EQ(rig.session.Engine().MonitorDialect(), GetParam().monitor);
    // Monitor progress moves to the device address just past each chunk: the read of 0x80 bytes at
    // 0x20 ends at 0xa0, which is 160, and the last one, 0x60 bytes at 0x1a0, ends at 512.
    std::vector<int> positions{0};
    if (GetParam().monitor) {
        positions.insert(positions.end(), {160, 288, 416, 512});
    } else {
        // The shell sends the image as one dump, and progress moves once per byte at half a step:
        // bytes 0 and 1 both give 272, and byte 479 gives 511.
        for (int i = 0; i < 480; ++i)
            positions.push_back(272 + i / 2);
    }
    EXPECT_EQ(rig.host.progress().positions, positions);
    EXPECT_EQ(rig.host.Enabled(ctl::kWrite), std::optional<bool>(true)) << "form rules applied";
    EXPECT_EQ(rig.session.Form().m_macText.empty(), false);

    ASSERT_TRUE(rig.Close());
    sim.Stop();
    ASSERT_TRUE(sim.SavedImage());
    EXPECT_EQ(rig.session.Image().bytes, sim.SavedImage()->bytes);
    // The four monitor reads cover 0x80 + 0x80 + 0x80 + 0x60 = 480 bytes, the whole image. The
    // shell fetches it with a single RA 00, and its closing C1 leaves the configuration mode.
    const std::vector<std::string> expected =
        GetParam().monitor
            ? std::vector<std::string>{"r\r", "r 20 80\r", "r a0 80\r", "r 120 80\r", "r 1a0 60\r"}
            : std::vector<std::string>{"\r", "C1\r", "env xconfig\r", "L0\r", "RA 00\r", "C1\r"};
    EXPECT_EQ(Commands(sim.Transcript()), expected);
}

TEST_P(EngineSim, WriteSendsTheEncodedFormAndNeverTheIdentity) {
    SimProcess sim(SimArgs());
    ASSERT_TRUE(sim.started()) << sim.error();
    SessionRig rig;
    ASSERT_TRUE(rig.Open(sim.comNumber()));
    ASSERT_TRUE(rig.Read());
    // A copy, because Image() gives access to the session's own image, which the write below
    // changes. It keeps the identity bytes as the device first sent them.
    const EnvImage device = rig.session.Image();
    rig.session.Form().m_comment = CodePageText("written by the test");
    rig.session.Form().m_localPort = 4001;

    ASSERT_TRUE(rig.Write());
    EXPECT_TRUE(rig.host.messages().empty());
    EXPECT_EQ(rig.session.Engine().ImageValid(), true);
    std::vector<int> positions{0};
    // Both ranges have 28 steps, one per 16-byte chunk, but they count differently. The monitor
    // reports the address after the chunk, 0x40 + 16 = 80 for the first; the shell reports the
    // chunk's start, from 0x20 = 32 to 0x1d0 = 464.
    const std::vector<int> moves = GetParam().monitor ? Range(80, 512, 16) : Range(32, 464, 16);
    positions.insert(positions.end(), moves.begin(), moves.end());
    EXPECT_EQ(rig.host.progress().positions, positions);

    ASSERT_TRUE(rig.Close());
    sim.Stop();
    ASSERT_TRUE(sim.SavedImage());
    const EnvImage saved = *sim.SavedImage();
    const EnvImage& written = rig.session.Image();
    EXPECT_TRUE(std::equal(saved.bytes.begin() + 32, saved.bytes.end(), written.bytes.begin() + 32))
        << "offsets 32-479 hold the encoded form";
    EXPECT_TRUE(std::equal(saved.bytes.begin(), saved.bytes.begin() + 32, device.bytes.begin()))
        << "offsets 0-31 untouched";

    // The transcript covers the whole connection, so the commands of the preparatory read are cut
    // off the front and only those of the write remain.
    std::vector<std::string> sent = Commands(sim.Transcript());
    const std::size_t readCommands = kReadCommands[GetParam().monitor];
    sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(readCommands));
    if (GetParam().monitor) {
        // One probe, two write enables and 28 chunks of 16 bytes, which make up the 448 bytes from
        // offset 32 to 479.
        ASSERT_EQ(sent.size(), 1u + 2u + 28u);
        EXPECT_EQ(sent[0], "r\r");
        EXPECT_EQ(sent[1], "!u 5a\r");
        EXPECT_EQ(sent[2], "!u a5\r");
        for (int k = 0; k < 28; ++k) {
            // Monitor addresses lie 0x20 above image offsets, so the first chunk, at 0x40, carries
            // offset 0x20, and the last, at 0x1f0, carries offset 0x1d0.
            const int address = 0x40 + 16 * k;
            EXPECT_EQ(sent[3 + k], dialect::MonitorWriteCommand(
                                       address, written.bytes.data() + address - 0x20, 16));
            // "!w 40" is 5 characters, sixteen values with a space before each add 48, and the CR
            // makes 54. From 0x100 on (k = 12) the address has a third digit, hence 55.
            EXPECT_EQ(sent[3 + k].size(), address < 0x100 ? 54u : 55u);
        }
    } else {
        // The probe counts as two entries ("\r" and "C1\r"), then come two commands to enter the
        // write mode, 28 chunks and the closing C0.
        ASSERT_EQ(sent.size(), 2u + 2u + 28u + 1u);
        EXPECT_EQ(sent[2], "env xconfig\r");
        EXPECT_EQ(sent[3], "L0\r");
        for (int k = 0; k < 28; ++k) {
            const int address = 0x20 + 16 * k;
            EXPECT_EQ(sent[4 + k],
                      dialect::ShellWriteCommand(address, written.bytes.data() + address, 16));
            // Seven characters up to the data, 32 hex digits without spaces, and the CR. The
            // address has three digits throughout, so the length does not vary.
            EXPECT_EQ(sent[4 + k].size(), 40u);
        }
        EXPECT_EQ(sent.back(), "C0\r");
        // The image ends at offset 0x1df, so the last chunk starts at 0x1d0; a block at 0x1e0 or
        // 0x1f0 would lie past the end.
        for (const std::string& c : sent) {
            EXPECT_NE(c.rfind("WH 1e0", 0), 0u);
            EXPECT_NE(c.rfind("WH 1f0", 0), 0u);
        }
    }
}

TEST_P(EngineSim, InitializeEnvWritesTheFactoryValues) {
    SimProcess sim(SimArgs());
    ASSERT_TRUE(sim.started()) << sim.error();
    SessionRig rig;
    ASSERT_TRUE(rig.Open(sim.comNumber()));
    ASSERT_TRUE(rig.Read());
    const EnvImage device = rig.session.Image();
    // The expected result is worked out before the reset starts, from the same image and form: the
    // form is encoded first and the factory values go over it, so they win where both set a byte.
    EnvImage expected = rig.session.Image();
    MainForm form = rig.session.Form();
    EncodeImage(expected, form, nullptr);
    ApplyFactoryValues(expected);

    ASSERT_TRUE(rig.FactoryReset());
    EXPECT_TRUE(rig.host.messages().empty());
    ASSERT_TRUE(rig.Close());
    sim.Stop();
    ASSERT_TRUE(sim.SavedImage());
    // Offsets 0-31 are put back to the device's own values, since a write does not send them,
    // whatever the two steps above made of them.
    std::copy(device.bytes.begin(), device.bytes.begin() + 32, expected.bytes.begin());
    EXPECT_EQ(sim.SavedImage()->bytes, expected.bytes);
}

INSTANTIATE_TEST_SUITE_P(Dialects, EngineSim,
                         ::testing::Values(DialectCase{"Monitor", true},
                                           DialectCase{"Shell", false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(EngineSimFaults, ChunkAnswered801IsAskedThreeTimesThenTheReadFails) {
    SimProcess sim({"--fail-read", "a0"});
    ASSERT_TRUE(sim.started()) << sim.error();
    SessionRig rig;
    ASSERT_TRUE(rig.Open(sim.comNumber()));
    // True here means that the operation ended, not that it succeeded; the failure shows in the
    // message and in ImageValid().
    ASSERT_TRUE(rig.Read());
    ASSERT_EQ(rig.host.messages().size(), 1u);
    EXPECT_EQ(rig.host.messages()[0].text, LoadString(1104));
    EXPECT_EQ(rig.session.Engine().ImageValid(), false);
    ASSERT_TRUE(rig.Close());
    sim.Stop();
    // The chunk at a0 appears three times and those at 120 and 1a0 not at all: the read gives up
    // there instead of going on with a gap.
    EXPECT_EQ(Commands(sim.Transcript()), (std::vector<std::string>{"r\r", "r 20 80\r", "r a0 80\r",
                                                                    "r a0 80\r", "r a0 80\r"}));
}

// A line that garbles some of the data answers (a hex digit turned into another character,
// length and 701 intact): every Read either gives the device's image byte for byte or ends
// with the no-response message; the garbled answers are asked again, so most complete.
TEST_P(EngineSim, GarbledAnswersNeverPassAsRead) {
    std::vector<std::string> args = SimArgs();
    args.insert(args.end(), {"--garble", "25", "--seed", "7"});
    SimProcess sim(args);
    ASSERT_TRUE(sim.started()) << sim.error();
    SessionRig rig;
    ASSERT_TRUE(rig.Open(sim.comNumber()));
    int complete = 0;
    // More than half must complete, which is at least 7 of the 12 monitor reads or 3 of the 4
    // shell reads.
    const int kReads = GetParam().monitor ? 12 : 4;
    std::vector<EnvImage> read;
    for (int n = 0; n < kReads; ++n) {
        SCOPED_TRACE("read " + std::to_string(n));
        // Overwrites what the previous round left, so bytes that this read failed to store cannot
        // match the device by being left over.
        rig.session.Image().bytes.fill(0x5C);
        // Messages pile up over the rounds, so a failed read is told by a growing count, not by a
        // list that is not empty.
        const std::size_t messages = rig.host.messages().size();
        ASSERT_TRUE(rig.Read());
        if (rig.host.messages().size() == messages) {
            ASSERT_EQ(rig.session.Engine().ImageValid(), true);
            read.push_back(rig.session.Image());
            ++complete;
        } else {
            EXPECT_EQ(rig.host.messages().back().text, LoadString(1104));
            EXPECT_EQ(rig.session.Engine().ImageValid(), false);
        }
    }
    EXPECT_GT(complete, kReads / 2);
    ASSERT_TRUE(rig.Close());
    sim.Stop();
    ASSERT_TRUE(sim.SavedImage());
    // The images were collected because the device's own is taken only after Stop; each completed
    // read is now checked against it.
    for (const EnvImage& image : read)
        EXPECT_EQ(image.bytes, sim.SavedImage()->bytes);
}

// One operation after another at once, as a script runs them: the first ends only when the
// device has finished answering, so the second's line setup can neither purge the first's
// last command nor meet the rest of its answer. The simulator sends each prompt late
// (--split, as a USB adapter's latency timer may) and runs starved of CPU.
struct FollowCase {
    const char* name;
    bool monitor;
    bool firstWrites;
    bool secondWrites;
};

class SecondOperationAtOnce : public ::testing::TestWithParam<FollowCase> {};

TEST_P(SecondOperationAtOnce, FindsTheDeviceReady) {
    const FollowCase& c = GetParam();
    SimProcess sim({"--dialect", c.monitor ? "monitor" : "shell", "--split", "40"});
    ASSERT_TRUE(sim.started()) << sim.error();
    CpuStarver starved(sim.pid());
    SessionRig rig;
    ASSERT_TRUE(rig.Open(sim.comNumber()));
    if (c.firstWrites) {
        // This extra read comes before the pair under test, which starts with the operation below.
        ASSERT_TRUE(rig.Read()) << "a form to write";
    }
    rig.session.Form().m_comment = CodePageText("first");
    ASSERT_TRUE(c.firstWrites ? rig.Write(20000) : rig.Read(20000));
    ASSERT_TRUE(rig.host.messages().empty()) << rig.host.messages().front().text;
    // The comment differs from the first operation's, so when both write, a device still holding
    // the first image would fail the comparison at the end.
    rig.session.Form().m_comment = CodePageText("second");
    ASSERT_TRUE(c.secondWrites ? rig.Write(20000) : rig.Read(20000));
    EXPECT_TRUE(rig.host.messages().empty()) << rig.host.messages().front().text;
    EXPECT_EQ(rig.session.Engine().ImageValid(), true);
    EXPECT_EQ(rig.session.MonitorDialect(), c.monitor);

    ASSERT_TRUE(rig.Close());
    sim.Stop();
    ASSERT_TRUE(sim.SavedImage());
    // Starts at 32 because writes leave the identity bytes alone; everything after them must agree
    // whichever operation came last.
    for (std::size_t i = 32; i < EnvImage::kSize; ++i) {
        ASSERT_EQ(sim.SavedImage()->bytes[i], rig.session.Image().bytes[i]) << "offset " << i;
    }
}

// The flags stand in the order monitor, firstWrites, secondWrites: {false, false, true} is a shell
// read followed by a write.
INSTANTIATE_TEST_SUITE_P(
    Pairs, SecondOperationAtOnce,
    ::testing::Values(FollowCase{"ShellReadThenRead", false, false, false},
                      FollowCase{"ShellReadThenWrite", false, false, true},
                      FollowCase{"ShellWriteThenRead", false, true, false},
                      FollowCase{"ShellWriteThenWrite", false, true, true},
                      FollowCase{"MonitorReadThenWrite", true, false, true},
                      FollowCase{"MonitorWriteThenRead", true, true, false}),
    [](const auto& row) { return std::string(row.param.name); });

struct DeathCase {
    const char* name;
    bool write;
    int dieAfter;  // commands answered before the hang-up
};

class EngineSimDeath : public ::testing::TestWithParam<DeathCase> {};

TEST_P(EngineSimDeath, DeviceDyingMidwayEndsInNoResponseAndThePortCanOpenAgain) {
    const DeathCase& c = GetParam();
    // One rig serves all three simulators in turn, so the test also shows that a session recovers
    // after its device has gone.
    SessionRig rig;
    {
        // A good read first, so that Write has a form to send.
        SimProcess good;
        ASSERT_TRUE(good.started()) << good.error();
        ASSERT_TRUE(rig.Open(good.comNumber()));
        ASSERT_TRUE(rig.Read());
        ASSERT_TRUE(rig.Close());
    }
    SimProcess dying({"--die-after", std::to_string(c.dieAfter)});
    ASSERT_TRUE(dying.started()) << dying.error();
    ASSERT_TRUE(rig.Open(dying.comNumber()));

    // CPU time is taken around the operation alone and held to a quarter of the elapsed time: a
    // wait of 4000 ms allows less than 1 s.
    const double cpu0 = ProcessCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    ASSERT_TRUE(c.write ? rig.Write() : rig.Read());
    const double cpu = ProcessCpuSeconds() - cpu0;
    // The rig's messages also include any from the good read, so a count of one shows that read
    // raised none.
    ASSERT_EQ(rig.host.messages().size(), 1u);
    if (c.write) {
        // The probe, both write enables and three chunks were answered: offsets 32-79 hold
        // the new image, as the second line says.
        EXPECT_EQ(rig.host.messages()[0].text,
                  LoadString(1104) + "\r\n" +
                      WriteLeftText(WriteLeft{WriteLeft::Kind::kNewUpTo, 79}));
    } else {
        EXPECT_EQ(rig.host.messages()[0].text, LoadString(1104));
    }
    EXPECT_EQ(rig.host.messages()[0].flags, win::MB_ICONERROR);
    EXPECT_EQ(rig.session.Engine().ImageValid(), false);
    EXPECT_EQ(rig.session.Engine().CurrentOperation(), ConsoleEngine::OP_IDLE);
    EXPECT_FALSE(rig.session.Port().isOpen) << "the hang-up closed the port";
    EXPECT_EQ(rig.host.Enabled(ctl::kOpen), std::optional<bool>(true));
    // A spinning loop would burn the whole wait; the engine sleeps through it.
    EXPECT_LT(cpu, 0.25 * static_cast<double>(wall.elapsed()) / 1000.0)
        << cpu << " s of CPU in " << wall.elapsed() << " ms";

    SimProcess next;
    ASSERT_TRUE(next.started()) << next.error();
    ASSERT_TRUE(rig.Open(next.comNumber()));
    ASSERT_TRUE(rig.Read());
    EXPECT_EQ(rig.session.Engine().ImageValid(), true);
    // Still the one message from the hang-up: the read on the new device added none.
    EXPECT_EQ(rig.host.messages().size(), 1u);
}

// With 2 answers the monitor's probe and first chunk succeed and the second chunk gets none. With
// 6, the probe, two enables and the chunks at 0x40, 0x50 and 0x60 succeed, which is offsets 32-79.
INSTANTIATE_TEST_SUITE_P(Faults, EngineSimDeath,
                         ::testing::Values(DeathCase{"AtTheFirstProbe", false, 0},
                                           DeathCase{"MidRead", false, 2},
                                           DeathCase{"MidWrite", true, 6}),
                         [](const auto& row) { return std::string(row.param.name); });

// The sessions of one process share nothing: two on two ports read at once on one event loop;
// a second on a port the first has is refused and leaves the first alone.
TEST(SessionsSideBySide, TwoPortsAtOnce) {
    SimProcess monitor({"--dialect", "monitor"});
    SimProcess shell({"--dialect", "shell"});
    ASSERT_TRUE(monitor.started()) << monitor.error();
    ASSERT_TRUE(shell.started()) << shell.error();
    SessionRig a;
    SessionRig b;
    ASSERT_TRUE(a.Open(monitor.comNumber()));
    ASSERT_TRUE(b.Open(shell.comNumber()));

    // The session's own Read only starts the operation, whereas the rig's waits for the end. Both
    // are therefore under way before the loop runs.
    ASSERT_TRUE(a.session.Read());
    ASSERT_TRUE(b.session.Read());
    // Waiting through one rig is enough, as both sessions live on the same thread's event loop;
    // the condition holds only once neither is busy.
    ASSERT_TRUE(a.RunUntil([&] { return !a.session.Busy() && !b.session.Busy(); }, 15000));
    EXPECT_EQ(a.host.ended(), std::vector<bool>{true});
    EXPECT_EQ(b.host.ended(), std::vector<bool>{true});
    EXPECT_TRUE(a.session.MonitorDialect());
    EXPECT_FALSE(b.session.MonitorDialect());
    EXPECT_TRUE(a.host.messages().empty());
    EXPECT_TRUE(b.host.messages().empty());

    ASSERT_TRUE(a.Close());
    ASSERT_TRUE(b.Close());
    monitor.Stop();
    shell.Stop();
    ASSERT_TRUE(monitor.SavedImage() && shell.SavedImage());
    EXPECT_EQ(a.session.Image().bytes, monitor.SavedImage()->bytes);
    EXPECT_EQ(b.session.Image().bytes, shell.SavedImage()->bytes);
}

TEST(SessionsSideBySide, ASecondSessionOnTheSamePortIsRefused) {
    SimProcess sim;
    ASSERT_TRUE(sim.started()) << sim.error();
    SessionRig first;
    SessionRig second;
    ASSERT_TRUE(first.Open(sim.comNumber()));
    EXPECT_FALSE(second.Open(sim.comNumber()));
    // Enabled() is empty until the session has set the button, so the wait ends when the refusal
    // has reached the host; the checks below depend on that.
    ASSERT_TRUE(second.RunUntil([&] { return second.host.Enabled(ctl::kOpen).has_value(); }, 5000));
    ASSERT_EQ(second.host.messages().size(), 1u);
    const std::string com = "COM" + std::to_string(sim.comNumber());
    // A test for the beginning only: the text after the line break is left open, and is printed if
    // the check fails.
    EXPECT_EQ(second.host.messages()[0].text.rfind("Cannot open " + com + "\n", 0), 0u)
        << second.host.messages()[0].text;
    EXPECT_EQ(second.host.messages()[0].caption, "Error");
    EXPECT_EQ(second.host.Enabled(ctl::kOpen), std::optional<bool>(true));
    EXPECT_FALSE(second.session.PortInService());
    // Without a port in service a read is refused at once, and no operation starts.
    EXPECT_FALSE(second.session.Read());

    // The first session must still complete a read after the refusal, with no message of its own.
    ASSERT_TRUE(first.Read());
    EXPECT_EQ(first.host.ended(), std::vector<bool>{true});
    EXPECT_TRUE(first.host.messages().empty());
}

}  // namespace
