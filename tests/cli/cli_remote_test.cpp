// rallyconf-cli on lines a real ser2net serves on 127.0.0.1, in front of simulated devices:
// byte-exact reads and writes over RFC 2217 and raw TCP, the rate set from here reaching the
// device, a server that dies mid-way, refuses the COM port option or has the line in use, and
// ten devices behind one server at once.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "config/image_file.h"
#include "sim/default_image.h"
#include "support/qt_test_app.h"
#include "support/scratch_dir.h"
#include "support/ser2net_process.h"
#include "support/sim_process.h"

namespace {

// Registered while the program's statics are set up, before any test runs. googletest takes
// ownership of the object and deletes it; the constant exists only so that the call is made.
const auto* const kQtApp = ::testing::AddGlobalTestEnvironment(new QtTestApp("cli_remote_test"));

using Kind = Ser2netProcess::Kind;

// COM numbers for the remote links, clear of the simulators' own (30 down).
constexpr int kFirstRemoteCom = 100;

// A code of -1 means the program gave no exit code of its own: it never started, ran out of time
// or crashed. It equals none of the exit codes the tests ask for by name only as long as
// cli::kExit values stay non-negative.
struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

QStringList ToQt(const std::vector<std::string>& args) {
    QStringList list;
    for (const std::string& a : args)
        list << QString::fromStdString(a);
    return list;
}

// Apart from Cli so that a test which must act while the program runs can start it itself and hand
// it over here for the end. The output is taken only after the process has finished, so it is
// whole.
Result Finish(QProcess& p) {
    Result r;
    if (!p.waitForFinished(60000)) {
        // kill() only asks for the end; the second wait sees the process gone before the caller's
        // QProcess is destroyed. Whatever it printed until then is dropped in favour of the fixed
        // message.
        p.kill();
        p.waitForFinished();
        r.err = "did not finish";
        return r;
    }
    // QProcess's exitCode() means something only after a normal exit, so a crash becomes -1 rather
    // than a number that might pass for a real code.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

// Runs to the end and blocks the test meanwhile. A program that does not start gives the default
// Result: code -1 with an empty err, unlike a timeout, which leaves a text.
Result Cli(const std::vector<std::string>& args) {
    QProcess p;
    p.start(RALLYCONF_CLI_PATH, ToQt(args));
    if (!p.waitForStarted(10000))
        return {};
    return Finish(p);
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Must use the same sum as the LinkRemote calls: RemoteCom(0) is COM100, and the tenth link,
// RemoteCom(9), is COM109.
std::string RemoteCom(int i) {
    return "COM" + std::to_string(kFirstRemoteCom + i);
}

// An image whose bytes include 0xFF, Telnet's command byte, in the part a write sends.
EnvImage ImageWithFF(uint8_t macLast) {
    EnvImage image = sim::DefaultImage();
    image.bytes[env::kMacAddress + 5] = macLast;
    image.SetPeerPort(0xFFFF);
    // Twenty 0xFF bytes in a row, offsets 330 to 349. On a Telnet connection each data byte 0xFF
    // travels doubled, so an end that fails to double or undouble them changes the image or its
    // length.
    for (std::size_t i = 330; i < 350; ++i)
        image.bytes[i] = 0xFF;
    return image;
}

class CliRemote : public ::testing::Test {
protected:
    // Either exit from here, the skip or the failed assertion, keeps the test body from running,
    // so the bodies can take both ser2net and the folder for granted.
    void SetUp() override {
        if (!Ser2netProcess::Available())
            GTEST_SKIP() << Ser2netProcess::kMissing;
        ASSERT_TRUE(dir_.ok()) << dir_.error();
    }

    std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

    // Hands back the path even when saving failed, so that it can stand inside an argument list.
    // EXPECT is used because a fatal assertion needs a function returning void.
    std::string Save(const std::string& name, const EnvImage& image) {
        std::string error;
        EXPECT_TRUE(SaveImageFile(Path(name), image, error)) << error;
        return Path(name);
    }

    // A member of the fixture, so it outlives the simulators and servers, which are locals of the
    // test bodies and work with files in it.
    ScratchDir dir_{"cli-remote-test"};
};

// --- Byte-exact over both kinds, in both dialects ------------------------------------------

struct ExactCase {
    // Becomes the end of the test's name, so it must be unique within the suite and hold only
    // letters, digits and underscores.
    const char* name;
    Kind kind;
    const char* dialect;
    unsigned serverBaud;  // raw: the line stands at this; RFC 2217: set from here
};

class RemoteExactTest : public CliRemote, public ::testing::WithParamInterface<ExactCase> {};

TEST_P(RemoteExactTest, ReadAndWriteAreByteExact) {
    const ExactCase& c = GetParam();
    const EnvImage start = ImageWithFF(0x21);
    SimProcess sim({"--dialect", c.dialect, "--image", Save("start.img", start)});
    ASSERT_TRUE(sim.started()) << sim.error();
    Ser2netProcess server({{sim.ptyPath(), c.kind, c.serverBaud}});
    ASSERT_TRUE(server.started()) << server.error();
    LinkRemote(kFirstRemoteCom, server.Address(0));

    const Result read = Cli({"read", RemoteCom(0), "-o", Path("read.img")});
    ASSERT_EQ(read.code, cli::kExitOk) << read.err;
    EnvImage got;
    std::string error;
    ASSERT_TRUE(LoadImageFile(Path("read.img"), got, error)) << error;
    // All 480 bytes are compared, including those before the first written offset, which a read
    // delivers but a write does not send.
    EXPECT_EQ(got.bytes, start.bytes);

    // Starts as a copy of what the device holds. A write leaves the first bytes, such as the MAC,
    // alone; because they are equal in both images, the saved image can be compared whole at the
    // end.
    EnvImage next = start;
    next.SetComment("over the network");
    // Gives 0xF0 at offset 400 (400 is a multiple of 16), counts up to 0xFF at 415 and starts
    // again with 0xF0 at 416. Here 0xFF stands alone among other high bytes, not in a run as at
    // 330.
    for (std::size_t i = 400; i < 420; ++i)
        next.bytes[i] = static_cast<uint8_t>(0xF0 + i % 16);
    const Result write = Cli({"write", RemoteCom(0), Save("next.img", next), "--verify"});
    EXPECT_EQ(write.code, cli::kExitOk) << write.err;
    EXPECT_TRUE(Contains(write.err, "verified")) << write.err;
    // The simulator saves its image on its way out, so it must be stopped before SavedImage() is
    // asked.
    sim.Stop();
    const auto saved = sim.SavedImage();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->bytes, next.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RemoteExactTest,
    ::testing::Values(ExactCase{"Rfc2217Monitor", Kind::Rfc2217, "monitor", 115200},
                      // The server's line starts at 115200: the shell's 19200 must be set over
                      // RFC 2217 for the device (which ignores bytes at another rate) to answer.
                      ExactCase{"Rfc2217ShellRateSetFromHere", Kind::Rfc2217, "shell", 115200},
                      ExactCase{"RawMonitor", Kind::Raw, "monitor", 115200},
                      // The server's line stands at the shell's rate: the device hears the
                      // monitor probe too and refuses it, and the shell dialect goes on.
                      ExactCase{"RawShell", Kind::Raw, "shell", 19200}),
    [](const auto& row) { return std::string(row.param.name); });

// Raw TCP has no way to carry a line rate. The read works because the server's 115200 already
// suits the default simulator, and the user is told on standard error that the rate was not set
// from here.
TEST_F(CliRemote, RawTcpSaysTheServersSettingsStand) {
    SimProcess sim;
    ASSERT_TRUE(sim.started()) << sim.error();
    Ser2netProcess server({{sim.ptyPath(), Kind::Raw, 115200}});
    ASSERT_TRUE(server.started()) << server.error();
    LinkRemote(kFirstRemoteCom, server.Address(0));
    const Result read = Cli({"read", RemoteCom(0)});
    EXPECT_EQ(read.code, cli::kExitOk) << read.err;
    EXPECT_TRUE(Contains(read.err, "is raw TCP: the server's line settings stand")) << read.err;
}

// --- What the server does wrong ------------------------------------------------------------

struct KilledCase {
    const char* name;
    bool write;
};

class ServerKilledTest : public CliRemote, public ::testing::WithParamInterface<KilledCase> {};

TEST_P(ServerKilledTest, EndsWithAMessageAndNoSuccess) {
    // Slow answers, so that the server dies while the operation is well under way.
    SimProcess sim({"--verbose", "--latency", "40", "--image", Save("start.img", ImageWithFF(3))});
    ASSERT_TRUE(sim.started()) << sim.error();
    Ser2netProcess server({{sim.ptyPath(), Kind::Rfc2217, 115200}});
    ASSERT_TRUE(server.started()) << server.error();
    LinkRemote(kFirstRemoteCom, server.Address(0));

    // Started by hand instead of through Cli, which would return only after the program's end, too
    // late to kill the server in between.
    QProcess cli;
    const std::string out = Path("out.img");
    if (GetParam().write) {
        EnvImage next = ImageWithFF(3);
        next.SetComment("never stored");
        cli.start(RALLYCONF_CLI_PATH,
                  ToQt({"write", RemoteCom(0), Save("next.img", next), "--verify"}));
    } else {
        cli.start(RALLYCONF_CLI_PATH, ToQt({"read", RemoteCom(0), "-o", out}));
    }
    ASSERT_TRUE(cli.waitForStarted(10000));
    // The probe and a first command of the operation itself have reached the device.
    ASSERT_TRUE(sim.WaitForOutput(GetParam().write ? "command \"!w" : "command \"r a0", 10000))
        << sim.output();
    // Only the server goes; the simulated device lives on. The wait above, which reads the
    // commands the simulator prints under --verbose, makes sure the port was open and the
    // operation begun.
    server.Kill();
    const Result r = Finish(cli);
    // A connection lost after opening counts as a device that no longer answers, not as a port
    // that failed to open.
    EXPECT_EQ(r.code, cli::kExitNoResponse) << r.err;
    EXPECT_FALSE(r.err.empty());
    EXPECT_FALSE(Contains(r.err, "written") || Contains(r.err, "saved")) << r.err;
    // A read cut short must leave no partial file under the requested name. The write case never
    // passes this path to the program, so there the check holds by itself.
    EXPECT_FALSE(std::filesystem::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Operations, ServerKilledTest,
                         ::testing::Values(KilledCase{"MidRead", false},
                                           KilledCase{"MidWrite", true}),
                         [](const auto& row) { return std::string(row.param.name); });

// The server speaks Telnet but not the COM port option, so the rate cannot be set from here. Its
// line already stands at 115200, at which the monitor dialect answers, and the run still ends in
// success.
TEST_F(CliRemote, AServerRefusingTheOptionWorksAsRawAndSaysSo) {
    SimProcess sim;
    ASSERT_TRUE(sim.started()) << sim.error();
    Ser2netProcess server({{sim.ptyPath(), Kind::Telnet, 115200}});
    ASSERT_TRUE(server.started()) << server.error();
    LinkRemote(kFirstRemoteCom, server.Address(0));
    const Result read = Cli({"read", RemoteCom(0)});
    EXPECT_EQ(read.code, cli::kExitOk) << read.err;
    EXPECT_TRUE(Contains(read.err, "refused the COM port option")) << read.err;
    EXPECT_TRUE(Contains(read.out, "dialect             monitor")) << read.out;
}

class LineInUseTest : public CliRemote, public ::testing::WithParamInterface<Kind> {};

TEST_P(LineInUseTest, IsRefusedWithTheServersAnswer) {
    SimProcess sim;
    ASSERT_TRUE(sim.started()) << sim.error();
    Ser2netProcess server({{sim.ptyPath(), GetParam(), 115200}});
    ASSERT_TRUE(server.started()) << server.error();
    LinkRemote(kFirstRemoteCom, server.Address(0));

    // Someone else has the line.
    const int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(server.port(0));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Also catches a failed socket(): connect() on -1 returns an error.
    ASSERT_EQ(connect(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);

    const Result read = Cli({"read", RemoteCom(0)});
    // The holder has to stay connected for the program's whole run; closed any earlier, the line
    // could be free again by the time the program connects.
    close(holder);
    EXPECT_EQ(read.code, cli::kExitOpenFailed) << read.err;
    EXPECT_TRUE(Contains(read.err, "the line is in use; the server says \"Port already in use\""))
        << read.err;
}

INSTANTIATE_TEST_SUITE_P(Kinds, LineInUseTest, ::testing::Values(Kind::Rfc2217, Kind::Raw),
                         [](const auto& row) {
                             // A Kind carries no name of its own, unlike the case structs, so the
                             // name is chosen here.
                             return std::string(row.param == Kind::Raw ? "RawTcp" : "Rfc2217");
                         });

struct UnreachableCase {
    const char* name;
    const char* target;
    const char* says;
};

class UnreachableTest : public CliRemote, public ::testing::WithParamInterface<UnreachableCase> {};

// Needs no server and no simulator, yet it inherits SetUp and is skipped as well where ser2net is
// missing.
TEST_P(UnreachableTest, SaysWhatStandsInTheWay) {
    LinkRemote(kFirstRemoteCom, GetParam().target);
    const Result read = Cli({"read", RemoteCom(0)});
    EXPECT_EQ(read.code, cli::kExitOpenFailed) << read.err;
    EXPECT_TRUE(Contains(read.err, GetParam().says)) << read.err;
}

INSTANTIATE_TEST_SUITE_P(
    Causes, UnreachableTest,
    ::testing::Values(
        // (A name that does not resolve is a row of the serial layer's tests: looking it up
        // here could leave this machine.) Port 1 on loopback: nothing listens there on these machines.
        UnreachableCase{"ConnectionRefused", "tcp://127.0.0.1:1", "connection refused"}),
    [](const auto& row) { return std::string(row.param.name); });

// --- Many at once --------------------------------------------------------------------------

TEST_F(CliRemote, TenDevicesBehindOneServerAtOnce) {
    constexpr int kCount = 10;
    // Declared before the server, so on the way out the server is destroyed first and the devices
    // after it. The pointers keep each simulator in place while the vector grows.
    std::vector<std::unique_ptr<SimProcess>> sims;
    std::vector<Ser2netProcess::Line> lines;
    for (int i = 0; i < kCount; ++i) {
        // Even numbers are monitor devices, odd ones shell devices: five of each, so both dialects
        // run side by side.
        const std::string dialect = i % 2 ? "shell" : "monitor";
        sims.push_back(std::make_unique<SimProcess>(std::vector<std::string>{
            "--dialect", dialect, "--image",
            Save("start" + std::to_string(i) + ".img", ImageWithFF(static_cast<uint8_t>(i)))}));
        ASSERT_TRUE(sims.back()->started()) << sims.back()->error();
        // The order ties everything together: line i of the server is device i and is linked as
        // COM number 100 + i. The shell devices start at 115200 too and depend on the rate being
        // set over RFC 2217.
        lines.push_back({sims.back()->ptyPath(), Kind::Rfc2217, 115200});
    }
    Ser2netProcess server(lines);
    ASSERT_TRUE(server.started()) << server.error();
    std::vector<std::string> ports;
    for (int i = 0; i < kCount; ++i) {
        LinkRemote(kFirstRemoteCom + i, server.Address(static_cast<std::size_t>(i)));
        ports.push_back(RemoteCom(i));
    }

    std::vector<std::string> read = {"read"};
    read.insert(read.end(), ports.begin(), ports.end());
    // The trailing slash names a folder, which does not exist yet; the program creates it and puts
    // one image per port there.
    read.insert(read.end(), {"-o", Path("images") + "/"});
    const Result r = Cli(read);
    ASSERT_EQ(r.code, cli::kExitOk) << r.err;
    // The MACs end in 0 to 9, so files named after them do not collide, and a device left out
    // shows as a count below ten.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("images")),
                            std::filesystem::directory_iterator{}),
              kCount);

    std::vector<std::string> set = {"set"};
    set.insert(set.end(), ports.begin(), ports.end());
    set.push_back("local_port=4001");
    const Result s = Cli(set);
    ASSERT_EQ(s.code, cli::kExitOk) << s.err;
    for (int i = 0; i < kCount; ++i) {
        sims[static_cast<std::size_t>(i)]->Stop();
        const auto saved = sims[static_cast<std::size_t>(i)]->SavedImage();
        ASSERT_TRUE(saved.has_value());
        // Rebuilt from the same i as the start image, with only the port changed: any other byte
        // altered by the set, on whichever device, fails the comparison and names its COM port.
        EnvImage expected = ImageWithFF(static_cast<uint8_t>(i));
        expected.SetLocalPort(4001);
        EXPECT_EQ(saved->bytes, expected.bytes) << ports[static_cast<std::size_t>(i)];
    }
}

}  // namespace
