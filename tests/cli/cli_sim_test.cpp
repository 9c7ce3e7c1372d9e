// rallyconf-cli as a user runs it, against simulated devices on real pseudo-terminals: read to
// a file and back, write, set with a profile on several devices at once, reset, verify, scan,
// diff, and every exit code.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "config/image_file.h"
#include "config/factory.h"
#include "config/scramble.h"
#include "rallyconf_version.h"
#include "sim/default_image.h"
#include "support/qt_test_app.h"
#include "support/scratch_dir.h"
#include "support/sim_process.h"

namespace {

const auto* const kQtApp = ::testing::AddGlobalTestEnvironment(new QtTestApp("cli_sim_test"));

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

// Runs the program to its end (at most a minute) and takes what it printed.
Result Cli(const std::vector<std::string>& args) {
    QProcess p;
    p.start(RALLYCONF_CLI_PATH, ToQt(args));
    Result r;
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.err = "did not finish";
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

std::string Com(const SimProcess& sim) {
    return "COM" + std::to_string(sim.comNumber());
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A folder of its own for each test, removed with it.
class CliSim : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.ok()) << dir_.error(); }

    std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

    // An image file for a simulator to start from: the default device with another MAC.
    std::string ImageFile(const std::string& name, uint8_t macLast,
                          const std::function<void(EnvImage&)>& change = nullptr) {
        EnvImage image = sim::DefaultImage();
        image.bytes[env::kMacAddress + 5] = macLast;
        if (change)
            change(image);
        std::string error;
        EXPECT_TRUE(SaveImageFile(Path(name), image, error)) << error;
        return Path(name);
    }

    ScratchDir dir_{"cli-sim-test"};
};

TEST_F(CliSim, ReadToAFileAndWriteItBackExactly) {
    SimProcess a({"--image", ImageFile("a-start.img", 0x01)});
    // B holds other settings and bytes the program does not read, and its own identity.
    const std::string bStart = ImageFile("b-start.img", 0x02, [](EnvImage& img) {
        img.SetLocalIp(0xC0A80001);
        img.SetComment("B");
        for (std::size_t i = 320; i < 352; ++i)
            img.bytes[i] = 0x55;
    });
    SimProcess b({"--dialect", "shell", "--image", bStart});
    ASSERT_TRUE(a.started()) << a.error();
    ASSERT_TRUE(b.started()) << b.error();

    const Result read = Cli({"read", Com(a), "-o", Path("saved.img")});
    ASSERT_EQ(read.code, cli::kExitOk) << read.err;
    EXPECT_TRUE(Contains(read.out, "comment             Simulated Tavlink")) << read.out;
    EnvImage saved;
    std::string error;
    ASSERT_TRUE(LoadImageFile(Path("saved.img"), saved, error)) << error;
    EXPECT_EQ(
        std::filesystem::status(Path("saved.img")).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    const Result write = Cli({"write", Com(b), Path("saved.img"), "--verify"});
    EXPECT_EQ(write.code, cli::kExitOk) << write.err;
    EXPECT_TRUE(Contains(write.err, Com(b) + ": written from")) << write.err;
    a.Stop();
    b.Stop();
    const auto aHolds = a.SavedImage();
    const auto bHolds = b.SavedImage();
    ASSERT_TRUE(aHolds && bHolds);
    EXPECT_EQ(saved.bytes, aHolds->bytes) << "the file is what the device holds";
    EnvImage bOriginal;
    ASSERT_TRUE(LoadImageFile(bStart, bOriginal, error));
    for (std::size_t i = 0; i < EnvImage::kSize; ++i) {
        const uint8_t expected = i < env::kFirstWritten ? bOriginal.bytes[i] : saved.bytes[i];
        ASSERT_EQ(bHolds->bytes[i], expected) << "offset " << i;
    }
}

TEST_F(CliSim, RefusedInputSendsNothing) {
    SimProcess sim;
    ASSERT_TRUE(sim.started()) << sim.error();
    std::ofstream(Path("short.img"), std::ios::binary) << std::string(479, '\0');
    const std::string badIp =
        ImageFile("bad-ip.img", 0x03, [](EnvImage& img) { img.SetLocalIp(0x0A000000); });
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"write", Com(sim), Path("short.img")}, "is 479 bytes; an image file is exactly 480"},
        {{"write", Com(sim), badIp}, "Writing has failed.[incorrect local IP address]"},
        {{"set", Com(sim), "colour=blue"}, "unknown field \"colour\""},
        {{"set", Com(sim), "local_port=70000"}, "local_port: \"70000\" is not a port number"},
        {{"set", Com(sim), "comment=" + std::string(33, 'x')},
         "The maximum size of comment is 32(16)!"},
        {{"set", Com(sim), "firmware=2.0A"}, "firmware is read-only"},
    };
    for (const Case& c : cases) {
        const Result r = Cli(c.args);
        EXPECT_EQ(r.code, cli::kExitRefused) << c.args[2];
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
    }
    EXPECT_EQ(sim.Transcript(), "") << "no byte reached the device";

    // Refused after the read, once the device is known: nothing written.
    const Result tooLong = Cli({"set", Com(sim), "mode=COD", "timeout=3601"});
    EXPECT_EQ(tooLong.code, cli::kExitRefused);
    EXPECT_TRUE(Contains(tooLong.err, Com(sim) + ": timeout: 3601 is above this device's limit"))
        << tooLong.err;
    EXPECT_FALSE(Contains(sim.Transcript(), "!w")) << "read, but nothing written";
}

TEST_F(CliSim, SetWithAProfileOnThreeDevicesAtOnceOneDyingMidWrite) {
    SimProcess monitor({"--image", ImageFile("m.img", 0x11)});
    SimProcess shell({"--dialect", "shell", "--image", ImageFile("s.img", 0x12)});
    // Five answers read it; it hangs up after the probe, both write enables and a few chunks.
    SimProcess dying({"--die-after", "12", "--image", ImageFile("d.img", 0x13)});
    ASSERT_TRUE(monitor.started() && shell.started() && dying.started());
    std::ofstream(Path("site.ini")) << "# hall 3\n"
                                       "mode = COD\n"
                                       "peer_port = 4001\n"
                                       "subnet_mask = 255.255.255.0\n"
                                       "local_ip = 192.168.7.{20}\n"
                                       "comment = \"Hall {port}\"\n"
                                       "[" +
                                           Com(shell) +
                                           "]\n"
                                           "comment = spare\n";
    const Result r =
        Cli({"set", Com(monitor), Com(shell), Com(dying), "--profile", Path("site.ini")});
    EXPECT_EQ(r.code, cli::kExitNoResponse) << r.err;
    EXPECT_TRUE(
        Contains(r.err, Com(dying) + ": No response from Tavlink. Please check the serial cable."))
        << r.err;
    EXPECT_TRUE(Contains(r.err, Com(monitor) + ": set local_ip, subnet_mask, mode, peer_port, "
                                               "comment; verified"))
        << r.err;
    EXPECT_TRUE(Contains(r.err, Com(shell) + ": set")) << r.err;

    monitor.Stop();
    shell.Stop();
    const auto m = monitor.SavedImage();
    const auto s = shell.SavedImage();
    ASSERT_TRUE(m && s);
    EXPECT_EQ(m->CommMode(), 2);
    EXPECT_EQ(m->PeerPort(), 4001);
    EXPECT_EQ(m->LocalIp(), 0xC0A80714u);  // 192.168.7.20, the first port
    EXPECT_EQ(m->Comment(), "Hall " + Com(monitor));
    EXPECT_EQ(s->LocalIp(), 0xC0A80715u);  // the second
    EXPECT_EQ(s->Comment(), "spare");
    EXPECT_EQ(s->SubnetMask(), 0xFFFFFF00u);
}

TEST_F(CliSim, ResetWritesTheFactoryValuesAndKeepsTheIdentity) {
    SimProcess sim({"--dialect", "shell", "--image", ImageFile("r.img", 0x21, [](EnvImage& img) {
                        img.SetLocalPort(9999);
                        img.SetAccountName("user");
                    })});
    ASSERT_TRUE(sim.started()) << sim.error();
    const Result r = Cli({"reset", Com(sim)});
    EXPECT_EQ(r.code, cli::kExitOk) << r.err;
    EXPECT_TRUE(Contains(r.err, "factory values written; verified")) << r.err;
    sim.Stop();
    const auto held = sim.SavedImage();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->LocalIp(), 0x0A010001u);
    EXPECT_EQ(held->LocalPort(), 1470);
    EXPECT_EQ(held->Comment(), "");
    EXPECT_EQ(held->AccountName(), "");
    EXPECT_EQ(held->Get(env::kTelnet), 1u) << "product 9";
    EXPECT_EQ(held->bytes[env::kMacAddress + 5], 0x21);
}

// -v and --log show the same exchange lines; the secrets a set writes and reads back appear
// as a count (or '*'), never as their bytes; a silent device's log holds both probes and
// nothing received.
TEST_F(CliSim, VerboseAndLogShowTheExchangeWithoutSecrets) {
    SimProcess sim({"--image", ImageFile("s.img", 0x41, [](EnvImage& img) {
                        // 0xC3 only in the secrets, so that any shown is a secret.
                        std::replace(img.bytes.begin() + 32, img.bytes.end(), uint8_t{0xC3},
                                     uint8_t{0x11});
                        std::fill_n(img.bytes.begin() + env::kDevicePassword,
                                    env::kDevicePasswordSize, 0xC3);
                        std::fill_n(img.bytes.begin() + env::kWep128Keys,
                                    4 * env::kWep128EntrySize, 0xC3);
                    })});
    ASSERT_TRUE(sim.started()) << sim.error();
    const std::string log = Path("set.log");
    const Result r = Cli({"set", Com(sim), "comment=logged", "-v", "--log", log});
    ASSERT_EQ(r.code, cli::kExitOk) << r.err;
    std::ifstream in(log);
    std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string prefix = Com(sim) + ": ";
    EXPECT_TRUE(Contains(saved, prefix + "      0 ms - read\n")) << saved;
    EXPECT_TRUE(Contains(saved, " ms > r\\r\n")) << saved;
    EXPECT_TRUE(Contains(saved, " ms < r a0 80\\r\\n701\\r\\n")) << saved;
    int secretBytes = 0;
    static const std::regex count(R"(<(\d+) secret bytes?>)");
    for (auto it = std::sregex_iterator(saved.begin(), saved.end(), count);
         it != std::sregex_iterator(); ++it)
        secretBytes += std::stoi((*it)[1]);
    EXPECT_EQ(secretBytes, 12 + 8 + 24 + 56) << "one write: the secrets counted once";
    std::string lower = saved + r.err;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_FALSE(Contains(lower, "c3")) << "a secret byte shown";
    // Each saved line is on standard error as well, in the same order.
    std::istringstream lines(saved);
    std::size_t at = 0;
    for (std::string line; std::getline(lines, line);) {
        at = r.err.find(line + "\n", at);
        ASSERT_NE(at, std::string::npos) << line;
    }

    SimProcess silent({"--silent"});
    ASSERT_TRUE(silent.started()) << silent.error();
    const std::string silentLog = Path("silent.log");
    EXPECT_EQ(Cli({"read", Com(silent), "--log", silentLog}).code, cli::kExitNoResponse);
    std::ifstream sin(silentLog);
    const std::string quiet((std::istreambuf_iterator<char>(sin)),
                            std::istreambuf_iterator<char>());
    EXPECT_TRUE(Contains(quiet, " ms > r\\r\n")) << quiet;
    EXPECT_TRUE(Contains(quiet, " ms > \\rC1\\r\n")) << quiet;
    EXPECT_FALSE(Contains(quiet, " ms < ")) << quiet;

    const Result unwritable = Cli({"read", Com(sim), "--log", Path("no/such/folder/x.log")});
    EXPECT_EQ(unwritable.code, cli::kExitFailure);
    EXPECT_TRUE(Contains(unwritable.err, "cannot create the log file")) << unwritable.err;
}

// The device's answers may reach the program in pieces (a USB adapter's latency timer): the
// rest of a shell write's last answer, "\r\nmsh>", after its "@761". A verify that started at
// once took that line end for the monitor's answer to its probe, and then found no device.
TEST_F(CliSim, ShellStepsGoOnOnlyOnceTheDeviceIsDone) {
    SimProcess sim({"--dialect", "shell", "--split", "40"});
    ASSERT_TRUE(sim.started()) << sim.error();
    const Result set = Cli({"set", Com(sim), "comment=split", "local_port=4002"});
    EXPECT_EQ(set.code, cli::kExitOk) << set.err;
    const Result reset = Cli({"reset", Com(sim)});
    EXPECT_EQ(reset.code, cli::kExitOk) << reset.err;
}

TEST_F(CliSim, VerifyCatchesADeviceThatKeepsOldBytes) {
    SimProcess sim({"--keep-old", "38,2"});  // the last two octets of the local IP address
    ASSERT_TRUE(sim.started()) << sim.error();
    const Result r = Cli({"set", Com(sim), "local_ip=10.1.7.7"});
    EXPECT_EQ(r.code, cli::kExitMismatch) << r.err;
    EXPECT_TRUE(Contains(r.err, Com(sim) + ": verify failed: the device holds other values than "
                                           "were written: local_ip"))
        << r.err;
    // Without verify the same write reports success; write verifies only when asked.
    EXPECT_EQ(Cli({"set", Com(sim), "local_ip=10.1.7.8", "--no-verify"}).code, cli::kExitOk);
}

TEST_F(CliSim, ReadJsonScanAndDiff) {
    SimProcess monitor({"--image", ImageFile("j1.img", 0x31)});
    SimProcess shell({"--dialect", "shell", "--image",
                      ImageFile("j2.img", 0x32, [](EnvImage& img) { img.SetCommMode(3); })});
    ASSERT_TRUE(monitor.started() && shell.started());

    const Result json = Cli({"read", Com(monitor), Com(shell), "--json"});
    ASSERT_EQ(json.code, cli::kExitOk) << json.err;
    int objects = 0;
    std::size_t start = 0;
    while (start < json.out.size()) {
        const std::size_t end = json.out.find('\n', start);
        const std::string line = json.out.substr(start, end - start);
        start = end + 1;
        QJsonParseError error{};
        const QJsonObject o =
            QJsonDocument::fromJson(QByteArray::fromStdString(line), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
        const bool isShell = o.value("port").toString().toStdString() == Com(shell);
        EXPECT_EQ(o.value("dialect").toString(), isShell ? "shell" : "monitor");
        EXPECT_EQ(o.value("mode").toString(), isShell ? "U2S" : "T2S");
        EXPECT_EQ(o.value("mac").toString(), isShell ? "00:1A:2B:3C:4D:32" : "00:1A:2B:3C:4D:31");
        ++objects;
    }
    EXPECT_EQ(objects, 2);

    // A folder that is not there yet, named as the README names it.
    const std::string site = Path("site") + "/";
    const Result saved = Cli({"read", Com(monitor), Com(shell), "-o", site});
    ASSERT_EQ(saved.code, cli::kExitOk) << saved.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(site + "001A2B3C4D31.img"));
    EXPECT_TRUE(Contains(saved.err, "image saved to " + site + "001A2B3C4D32.img")) << saved.err;

    // The simulators only: a scan of every listed port would probe the machine's own lines.
    const Result scan = Cli({"scan", Com(monitor), Com(shell)});
    EXPECT_EQ(scan.code, cli::kExitOk) << scan.err;
    EXPECT_TRUE(Contains(scan.out, Com(monitor) + "  monitor  00:1A:2B:3C:4D:31  product 9  "
                                                  "firmware 1.2B"))
        << scan.out;
    EXPECT_TRUE(Contains(scan.out, Com(shell) + "  shell  00:1A:2B:3C:4D:32")) << scan.out;
    const Result ports = Cli({"ports"});
    EXPECT_TRUE(Contains(ports.out, Com(shell) + " (pts/")) << ports.out;

    const Result diff = Cli({"diff", Com(monitor), Com(shell)});
    EXPECT_EQ(diff.code, cli::kExitMismatch) << diff.err;
    EXPECT_TRUE(Contains(diff.out, "mode ")) << diff.out;
    EXPECT_TRUE(Contains(diff.out, "mac ")) << diff.out;
    EXPECT_FALSE(Contains(diff.out, "comment")) << diff.out;
    EXPECT_EQ(Cli({"diff", Path("j1.img"), Path("j1.img")}).code, cli::kExitOk);
}

TEST_F(CliSim, EveryExitCode) {
    SimProcess silent({"--silent"});
    ASSERT_TRUE(silent.started()) << silent.error();
    EXPECT_EQ(Cli({"--version"}).out, std::string("rallyconf-cli ") + RALLYCONF_VERSION + "\n");
    EXPECT_EQ(Cli({"--help"}).code, cli::kExitOk);
    EXPECT_EQ(Cli({"read", "COM1", "--bogus"}).code, cli::kExitUsage);

    // A COM number nothing leads to: the window's message and the cause.
    const Result open = Cli({"read", "COM250"});
    EXPECT_EQ(open.code, cli::kExitOpenFailed);
    EXPECT_TRUE(Contains(open.err, "COM250: Cannot open COM250: /dev/ttyS249")) << open.err;

    const Result silence = Cli({"read", Com(silent)});
    EXPECT_EQ(silence.code, cli::kExitNoResponse);
    EXPECT_TRUE(Contains(silence.err, "No response from Tavlink.")) << silence.err;

    // A file that cannot be written.
    SimProcess device;
    ASSERT_TRUE(device.started()) << device.error();
    const Result unwritable = Cli({"read", Com(device), "-o", Path("no/such/folder/x.img")});
    EXPECT_EQ(unwritable.code, cli::kExitFailure);
    EXPECT_TRUE(Contains(unwritable.err, "cannot create")) << unwritable.err;

    // Ctrl+C while the silent device is being probed: the port is closed on the way out.
    const std::size_t before = silent.Transcript().size();
    QProcess p;
    p.start(RALLYCONF_CLI_PATH, ToQt({"read", Com(silent)}));
    ASSERT_TRUE(p.waitForStarted(10000));
    QElapsedTimer clock;
    clock.start();
    while (silent.Transcript().size() == before && clock.elapsed() < 10000)
        p.waitForReadyRead(10);  // wakes often enough to see the probe arrive
    ASSERT_GT(silent.Transcript().size(), before) << "the probe never came";
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), cli::kExitInterrupted);
    EXPECT_EQ(Cli({"read", Com(silent)}).code, cli::kExitNoResponse) << "the port was let go";
}

// The JSON object on one line of standard output.
QJsonObject JsonLine(const std::string& out, std::size_t index = 0) {
    std::size_t start = 0;
    for (std::size_t n = 0; n < index && start != std::string::npos; ++n) {
        start = out.find('\n', start);
        start = start == std::string::npos ? start : start + 1;
    }
    if (start == std::string::npos)
        return {};
    const std::string line = out.substr(start, out.find('\n', start) - start);
    return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

QStringList JsonStrings(const QJsonValue& array) {
    QStringList out;
    for (const QJsonValue& v : array.toArray())
        out << v.toString();
    return out;
}

// Run again with the same values, set and reset find the device as asked and write nothing,
// and a script can tell the two runs apart.
TEST_F(CliSim, SetAndResetWriteOnlyWhatChangesAndSaySo) {
    SimProcess sim({"--image", ImageFile("idem.img", 0x41)});
    ASSERT_TRUE(sim.started()) << sim.error();
    const std::vector<std::string> set = {"set", Com(sim), "comment=Hall 3", "local_port=4001",
                                          "--json"};
    const Result first = Cli(set);
    ASSERT_EQ(first.code, cli::kExitOk) << first.err;
    const QJsonObject changed = JsonLine(first.out);
    EXPECT_EQ(changed.value("port").toString().toStdString(), Com(sim));
    EXPECT_TRUE(changed.value("changed").toBool()) << first.out;
    EXPECT_EQ(JsonStrings(changed.value("fields")), QStringList({"local_port", "comment"}));
    EXPECT_TRUE(changed.value("verified").toBool());
    EXPECT_TRUE(Contains(first.err, "set local_port, comment; verified")) << first.err;

    const std::size_t before = sim.Transcript().size();
    const Result again = Cli(set);
    ASSERT_EQ(again.code, cli::kExitOk) << again.err;
    EXPECT_FALSE(JsonLine(again.out).value("changed").toBool(true)) << again.out;
    EXPECT_TRUE(JsonStrings(JsonLine(again.out).value("fields")).isEmpty());
    EXPECT_TRUE(Contains(again.err, Com(sim) + ": already as asked; nothing written")) << again.err;
    EXPECT_FALSE(Contains(sim.Transcript().substr(before), "!w")) << "read, not written";

    const Result reset = Cli({"reset", Com(sim)});
    ASSERT_EQ(reset.code, cli::kExitOk) << reset.err;
    EXPECT_TRUE(Contains(reset.err, "factory values written; verified; changed ")) << reset.err;
    const std::size_t afterReset = sim.Transcript().size();
    const Result resetAgain = Cli({"reset", Com(sim), "--json"});
    ASSERT_EQ(resetAgain.code, cli::kExitOk) << resetAgain.err;
    EXPECT_FALSE(JsonLine(resetAgain.out).value("changed").toBool(true)) << resetAgain.out;
    EXPECT_TRUE(Contains(resetAgain.err, "already as asked")) << resetAgain.err;
    EXPECT_FALSE(Contains(sim.Transcript().substr(afterReset), "!w"));
}

TEST_F(CliSim, ReadSavesOnlyIntoRegularFilesAndNamesTwinsByTheOrderGiven) {
    const auto image = [this](const char* name, const char* comment) {
        return ImageFile(name, 0x51, [comment](EnvImage& img) { img.SetComment(comment); });
    };
    SimProcess a({"--image", image("twin-a.img", "first")});
    SimProcess b({"--dialect", "shell", "--image", image("twin-b.img", "second")});
    ASSERT_TRUE(a.started() && b.started());

    // A FIFO is not replaced, and no device is read for nothing.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    const Result fifo = Cli({"read", Com(a), "-o", Path("fifo")});
    EXPECT_EQ(fifo.code, cli::kExitFailure);
    EXPECT_TRUE(Contains(fifo.err, "it is a FIFO, not a regular file")) << fifo.err;
    EXPECT_EQ(std::filesystem::status(Path("fifo")).type(), std::filesystem::file_type::fifo);
    EXPECT_EQ(a.Transcript(), "");

    // "-o -": standard output is the image, byte for byte, and nothing else.
    const Result raw = Cli({"read", Com(a), "-o", "-"});
    ASSERT_EQ(raw.code, cli::kExitOk) << raw.err;
    EnvImage start;
    std::string error;
    ASSERT_TRUE(LoadImageFile(Path("twin-a.img"), start, error)) << error;
    EXPECT_EQ(raw.out, std::string(start.bytes.begin(), start.bytes.end()));

    // One MAC on two devices: the plain name goes to the port given first, however fast
    // each answers (the shell device is the slower one).
    for (const bool aFirst : {true, false}) {
        const std::string dir = Path(aFirst ? "ab" : "ba") + "/";
        const SimProcess& first = aFirst ? a : b;
        const SimProcess& second = aFirst ? b : a;
        const Result r = Cli({"read", Com(first), Com(second), "-o", dir});
        ASSERT_EQ(r.code, cli::kExitOk) << r.err;
        EnvImage plain, suffixed;
        ASSERT_TRUE(LoadImageFile(dir + "001A2B3C4D51.img", plain, error)) << error;
        ASSERT_TRUE(
            LoadImageFile(dir + "001A2B3C4D51-" + Com(second) + ".img", suffixed, error))
            << error;
        EXPECT_EQ(plain.Comment(), aFirst ? "first" : "second");
        EXPECT_EQ(suffixed.Comment(), aFirst ? "second" : "first");
    }

    // The plain name taken by a FIFO: that port says so and fails the run, the other port's
    // image is saved, the FIFO stays, and no temporary file is left in the folder.
    const std::string taken = Path("taken") + "/";
    std::filesystem::create_directory(taken);
    ASSERT_EQ(mkfifo((taken + "001A2B3C4D51.img").c_str(), 0600), 0);
    const Result r = Cli({"read", Com(a), Com(b), "-o", taken});
    EXPECT_EQ(r.code, cli::kExitFailure) << r.err;
    EXPECT_TRUE(
        Contains(r.err, Com(a) + ": cannot write " + taken + "001A2B3C4D51.img: it is a FIFO"))
        << r.err;
    EnvImage second;
    ASSERT_TRUE(LoadImageFile(taken + "001A2B3C4D51-" + Com(b) + ".img", second, error)) << error;
    EXPECT_EQ(second.Comment(), "second");
    EXPECT_EQ(std::filesystem::status(taken + "001A2B3C4D51.img").type(),
              std::filesystem::file_type::fifo);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(taken),
                            std::filesystem::directory_iterator()),
              2);
}

// Runs the program with `args` and then one argument of raw bytes, made by printf(1) from
// `format` (a QString argument would be UTF-8 on the way).
Result CliRawLast(const std::vector<std::string>& args, const std::string& format) {
    std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" \"$(printf '" + format + "')\"",
                                      RALLYCONF_CLI_PATH};
    shell.insert(shell.end(), args.begin(), args.end());
    QProcess p;
    p.start("/bin/sh", ToQt(shell));
    Result r;
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.err = "did not finish";
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

TEST_F(CliSim, TextsAreRefusedWholeOrShownEscaped) {
    // A device that would retitle the window and clear the screen.
    SimProcess sim({"--image", ImageFile("esc.img", 0x61, [](EnvImage& img) {
                        img.SetComment("\x1b]0;owned\x07\x1b[2J");
                    })});
    ASSERT_TRUE(sim.started()) << sim.error();
    std::ofstream(Path("nul.ini"), std::ios::binary) << std::string("comment = Hall\0 3\n", 18);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string raw;  // printf format of a last argument of raw bytes, or empty
        const char* message;
    };
    const std::vector<Case> cases = {
        {"latin1", {"set", Com(sim)}, "comment=caf\\351", "is not valid UTF-8"},
        {"cut_korean",
         {"set", Com(sim), "--codepage", "949"},
         "comment=AP\\352\\260",
         "is not valid UTF-8"},
        {"nul_in_profile", {"set", Com(sim), "--profile", Path("nul.ini")}, "", "NUL character"},
    };
    for (const Case& c : cases) {
        const Result r = c.raw.empty() ? Cli(c.args) : CliRawLast(c.args, c.raw);
        EXPECT_EQ(r.code, cli::kExitRefused) << c.name;
        EXPECT_TRUE(Contains(r.err, c.message)) << c.name << ": " << r.err;
    }
    EXPECT_EQ(sim.Transcript(), "") << "no byte reached the device";

    const Result read = Cli({"read", Com(sim)});
    ASSERT_EQ(read.code, cli::kExitOk) << read.err;
    EXPECT_EQ(read.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(read.out.find('\x07'), std::string::npos);
    EXPECT_TRUE(Contains(read.out, "\\x1B]0;owned\\x07\\x1B[2J")) << read.out;
    const Result diff = Cli({"diff", Path("esc.img"), ImageFile("plain.img", 0x61)});
    EXPECT_EQ(diff.code, cli::kExitMismatch);
    EXPECT_EQ(diff.out.find('\x1b'), std::string::npos) << diff.out;
}

// What a write sends is compared byte for byte: the SSID's copy and the bytes after a text
// show in no value, yet a write would change them.
TEST_F(CliSim, DiffComparesEveryByteAWriteSends) {
    const std::string held = ImageFile("held.img", 0x71);
    SimProcess sim({"--image", held});
    ASSERT_TRUE(sim.started()) << sim.error();
    const std::string copy =
        ImageFile("copy.img", 0x71, [](EnvImage& img) { img.bytes[env::kSsidCopy + 1] ^= 0x20; });
    const std::string tail =
        ImageFile("tail.img", 0x71, [](EnvImage& img) { img.bytes[env::kComment + 31] = 'x'; });
    const Result c = Cli({"diff", copy, Com(sim)});
    EXPECT_EQ(c.code, cli::kExitMismatch) << c.out << c.err;
    EXPECT_TRUE(Contains(c.out, "ssid (stored copy)")) << c.out;
    EXPECT_TRUE(Contains(c.out, "bytes at offset 177 differ")) << c.out;
    const Result t = Cli({"diff", tail, held, "--json"});
    EXPECT_EQ(t.code, cli::kExitMismatch);
    const QJsonObject row = JsonLine(t.out).value("differences").toArray().at(0).toObject();
    EXPECT_EQ(row.value("field").toString(), "comment");
    EXPECT_EQ(row.value("part").toString(), "bytes after the text");
    EXPECT_EQ(JsonStrings(row.value("offsets")), QStringList({"319"}));
    EXPECT_EQ(Cli({"diff", held, Com(sim)}).code, cli::kExitOk);
}

// A reader that goes away (`... | head`) must not kill the program between one device and
// the next.
TEST_F(CliSim, AClosedOutputPipeDoesNotCutAWriteShort) {
    SimProcess a({"--image", ImageFile("pipe-a.img", 0x81)});
    SimProcess b({"--dialect", "shell", "--image", ImageFile("pipe-b.img", 0x82)});
    ASSERT_TRUE(a.started() && b.started());
    // head takes the first byte and goes; the exit status is the program's (pipefail).
    QProcess p;
    p.start("/bin/bash", ToQt({"-c", "set -o pipefail; \"$0\" \"$@\" 2>&1 | head -c 1 >/dev/null",
                               RALLYCONF_CLI_PATH, "set", Com(a), Com(b), "comment=piped", "-v"}));
    ASSERT_TRUE(p.waitForStarted(10000));
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_NE(p.exitCode(), 128 + SIGPIPE) << "killed by SIGPIPE";
    EXPECT_EQ(p.exitCode(), cli::kExitOk);
    a.Stop();
    b.Stop();
    ASSERT_TRUE(a.SavedImage() && b.SavedImage());
    EXPECT_EQ(a.SavedImage()->Comment(), "piped");
    EXPECT_EQ(b.SavedImage()->Comment(), "piped");
}

// Out of descriptors, a port opens without the watcher that takes its input in: that is the
// cause to report, at once, not a device that does not answer.
TEST_F(CliSim, OutOfDescriptorsIsReportedAsTheCause) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' runtime checks memory through descriptors of its own (a pipe): at these
    // limits it reports false errors. The default build runs the test.
    GTEST_SKIP() << "under a sanitizer, which needs descriptors of its own";
#endif
    SimProcess sim;
    ASSERT_TRUE(sim.started()) << sim.error();
    int refused = 0;
    for (rlim_t limit = 6; limit <= 16; ++limit) {
        QProcess p;
        p.setChildProcessModifier([limit] {
            const rlimit r{limit, limit};
            ::setrlimit(RLIMIT_NOFILE, &r);
        });
        p.start(RALLYCONF_CLI_PATH, ToQt({"read", Com(sim)}));
        ASSERT_TRUE(p.waitForStarted(10000));
        ASSERT_TRUE(p.waitForFinished(60000));
        const std::string err = p.readAllStandardError().toStdString();
        SCOPED_TRACE("limit " + std::to_string(limit) + ": " + err);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_TRUE(p.exitCode() == cli::kExitOk || p.exitCode() == cli::kExitFailure)
            << p.exitCode();
        if (p.exitCode() == cli::kExitFailure) {
            ++refused;
            EXPECT_TRUE(Contains(err, "Too many open files")) << err;
        }
    }
    EXPECT_GT(refused, 0) << "no limit was low enough to matter";
}

// A write that does not finish says what the device now holds. A monitor write stores chunk by
// chunk: offsets 32 to the end of the last acknowledged chunk hold the new image, the rest the
// old one (checked against the image the device saved on its way out); a shell write stores
// nothing before its commit. Ctrl+C during a monitor write says the same.
struct CutWriteCase {
    const char* name;
    std::vector<std::string> simArgs;
    bool interrupt;  // Ctrl+C once a few chunks are in, rather than the device hanging up
    bool monitor;
};

class CliCutWrite : public CliSim, public ::testing::WithParamInterface<CutWriteCase> {};

TEST_P(CliCutWrite, SaysWhatTheDeviceHolds) {
    const CutWriteCase& c = GetParam();
    const std::string old = ImageFile("old.img", 0x31);
    const std::string written = ImageFile("new.img", 0x31, [](EnvImage& image) {
        for (std::size_t i = 288; i < 320; ++i)  // the comment
            image.bytes[i] = static_cast<uint8_t>('k' + i % 10);
        for (std::size_t i = 64; i < 68; ++i)  // four bytes in the second chunk
            image.bytes[i] ^= 0x01;
    });
    std::vector<std::string> args = c.simArgs;
    args.insert(args.end(), {"--image", old});
    SimProcess sim(args);
    ASSERT_TRUE(sim.started()) << sim.error();

    Result r;
    if (c.interrupt) {
        QProcess p;
        p.start(RALLYCONF_CLI_PATH, ToQt({"write", Com(sim), written}));
        ASSERT_TRUE(p.waitForStarted(10000));
        QElapsedTimer clock;
        clock.start();
        while (!Contains(sim.Transcript(), "!w 70") && clock.elapsed() < 20000)
            p.waitForReadyRead(5);
        ASSERT_TRUE(Contains(sim.Transcript(), "!w 70")) << "the write never got going";
        ::kill(static_cast<pid_t>(p.processId()), SIGINT);
        ASSERT_TRUE(p.waitForFinished(10000));
        r.code = p.exitCode();
        r.err = p.readAllStandardError().toStdString();
    } else {
        r = Cli({"write", Com(sim), written});
    }
    sim.Stop();
    EXPECT_EQ(r.code, c.interrupt ? cli::kExitInterrupted : cli::kExitNoResponse) << r.err;
    const auto held = sim.SavedImage();
    ASSERT_TRUE(held);
    std::string error;
    EnvImage before, after;
    ASSERT_TRUE(LoadImageFile(old, before, error)) << error;
    ASSERT_TRUE(LoadImageFile(written, after, error)) << error;
    if (!c.monitor) {
        EXPECT_TRUE(Contains(r.err, "nothing was stored; the device keeps its old settings"))
            << r.err;
        EXPECT_EQ(held->bytes, before.bytes);
        return;
    }
    const std::regex said("offsets 32-([0-9]+) hold the new settings, ([0-9]+)-479 the old "
                          "ones: write again");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.err, m, said)) << r.err;
    const int last = std::stoi(m[1]);
    EXPECT_EQ(std::stoi(m[2]), last + 1);
    ASSERT_GE(last, 79) << "at least the chunks before the one at 0x70 were acknowledged";
    ASSERT_LT(last, 479);
    EXPECT_TRUE(std::equal(held->bytes.begin() + 32, held->bytes.begin() + last + 1,
                           after.bytes.begin() + 32))
        << "offsets 32-" << last << " hold the new image";
    EXPECT_TRUE(std::equal(held->bytes.begin() + last + 1, held->bytes.end(),
                           before.bytes.begin() + last + 1))
        << "the offsets after " << last << " hold the old image";
}

INSTANTIATE_TEST_SUITE_P(
    Writes, CliCutWrite,
    ::testing::Values(
        // The probe, both write enables, then four chunks: offsets 32-95.
        CutWriteCase{"MonitorHangsUp", {"--die-after", "7"}, false, true},
        CutWriteCase{"MonitorInterrupted", {"--latency", "20"}, true, true},
        // The probe (two answers), the opening, then a few chunks; no commit.
        CutWriteCase{"ShellHangsUp", {"--dialect", "shell", "--die-after", "8"}, false, false}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace

namespace {

// As Cli, with `input` on standard input (closed after it).
Result CliWithInput(const std::vector<std::string>& args, const std::string& input) {
    QProcess p;
    p.start(RALLYCONF_CLI_PATH, ToQt(args));
    Result r;
    if (!p.waitForStarted(10000)) {
        r.err = "did not start";
        return r;
    }
    p.write(input.data(), static_cast<qint64>(input.size()));
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.err = "did not finish";
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

int WriteCount(const std::string& transcript) {
    int n = 0;
    for (std::size_t at = transcript.find("!w"); at != std::string::npos;
         at = transcript.find("!w", at + 1))
        ++n;
    return n;
}

}  // namespace

TEST_F(CliSim, CheckReportsWhatWouldChangeAndWritesNothing) {
    SimProcess sim({"--image", ImageFile("check.img", 0x42)});
    ASSERT_TRUE(sim.started()) << sim.error();
    for (const char* command : {"set", "reset"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = {command, Com(sim)};
        if (std::string(command) == "set")
            args.insert(args.end(), {"comment=Hall 4", "local_port=4002"});
        args.insert(args.end(), {"--check", "--json"});
        const Result r = Cli(args);
        ASSERT_EQ(r.code, cli::kExitOk) << r.err;
        const QJsonObject line = JsonLine(r.out);
        EXPECT_TRUE(line.value("check").toBool()) << r.out;
        EXPECT_TRUE(line.value("changed").toBool()) << r.out;
        EXPECT_TRUE(line.value("verified").isNull()) << r.out;
        EXPECT_FALSE(JsonStrings(line.value("fields")).isEmpty()) << r.out;
        EXPECT_TRUE(Contains(r.err, "would set ")) << r.err;
        EXPECT_EQ(WriteCount(sim.Transcript()), 0) << "read, never written";
    }
}

TEST_F(CliSim, JsonHoldsEachChangedFieldBeforeAndAfterAsReadShowsIt) {
    SimProcess sim({"--image", ImageFile("values.img", 0x43)});
    ASSERT_TRUE(sim.started()) << sim.error();
    const Result read = Cli({"read", Com(sim), "--json"});
    ASSERT_EQ(read.code, cli::kExitOk) << read.err;
    const QJsonObject held = JsonLine(read.out);
    const Result set = CliWithInput(
        {"set", Com(sim), "comment=Hall 5", "local_port=4003", "--password-file", "-", "--json"},
        "abc\n");
    ASSERT_EQ(set.code, cli::kExitOk) << set.err;
    const QJsonObject line = JsonLine(set.out);
    EXPECT_FALSE(line.value("check").toBool(true));
    EXPECT_TRUE(line.value("verified").toBool()) << set.out;
    const QJsonObject before = line.value("before").toObject();
    const QJsonObject after = line.value("after").toObject();
    for (const char* field : {"comment", "local_port", "password"}) {
        SCOPED_TRACE(field);
        EXPECT_EQ(before.value(field), held.value(field)) << set.out;
    }
    EXPECT_EQ(after.value("comment").toString(), "Hall 5");
    EXPECT_EQ(after.value("local_port").toInt(), 4003);
    EXPECT_EQ(after.value("password").toString(), "set") << "a secret never in clear";
    EXPECT_FALSE(Contains(set.out, "abc"));
}

TEST_F(CliSim, PasswordFromAFileOrStandardInputStoresTheWindowsBytes) {
    struct Row {
        const char* name;
        const char* input;      // what the file or standard input holds
        const char* password;   // what the window's Change PWD would be given
    };
    const Row rows[] = {
        {"a line with its newline", "s3cret\n", "s3cret"},
        {"eight bytes, no newline", "12345678", "12345678"},
        {"only the first line counts", "door\nsecond line\n", "door"},
        {"an empty line removes it", "\n", ""},
    };
    SimProcess sim({"--image", ImageFile("pwd.img", 0x44)});
    ASSERT_TRUE(sim.started()) << sim.error();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EnvImage expected;
        StorePasswordOutcome(expected, ChangePasswordOutcome(false, row.password, row.password));
        for (const bool fromStdin : {false, true}) {
            SCOPED_TRACE(fromStdin ? "standard input" : "file");
            // Start from another password, so that each run has something to change.
            const Result other =
                CliWithInput({"set", Com(sim), "--password-file", "-"}, "other\n");
            ASSERT_EQ(other.code, cli::kExitOk) << other.err;
            Result first;
            if (fromStdin) {
                first = CliWithInput({"set", Com(sim), "--password-file", "-", "--json"},
                                     row.input);
            } else {
                const std::string file = Path("password.txt");
                std::ofstream(file, std::ios::binary) << row.input;
                first = Cli({"set", Com(sim), "--password-file", file, "--json"});
            }
            ASSERT_EQ(first.code, cli::kExitOk) << first.err;
            EXPECT_EQ(JsonStrings(JsonLine(first.out).value("fields")), QStringList({"password"}));
            ASSERT_EQ(Cli({"read", Com(sim), "-o", Path("pwd-read.img")}).code, cli::kExitOk);
            EnvImage stored;
            std::string error;
            ASSERT_TRUE(LoadImageFile(Path("pwd-read.img"), stored, error)) << error;
            EXPECT_EQ(stored.DevicePassword(), expected.DevicePassword());

            const std::size_t mark = sim.Transcript().size();
            const Result again =
                CliWithInput({"set", Com(sim), "--password-file", "-", "--json"}, row.input);
            ASSERT_EQ(again.code, cli::kExitOk) << again.err;
            EXPECT_FALSE(JsonLine(again.out).value("changed").toBool(true)) << again.out;
            EXPECT_EQ(WriteCount(sim.Transcript().substr(mark)), 0);
        }
    }
}

TEST_F(CliSim, APasswordTheDeviceCannotHoldIsRefusedWithNothingSent) {
    struct Row {
        const char* name;
        std::string input;
        const char* message;
    };
    const Row rows[] = {
        {"nine bytes", "123456789\n", "longer than 8 bytes"},
        {"a zero byte", std::string("ab\0cd\n", 6), "zero byte"},
    };
    SimProcess sim({"--image", ImageFile("pwd-long.img", 0x45)});
    ASSERT_TRUE(sim.started()) << sim.error();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Result r = CliWithInput({"set", Com(sim), "comment=x", "--password-file", "-"},
                                      row.input);
        EXPECT_EQ(r.code, cli::kExitRefused) << r.err;
        EXPECT_TRUE(Contains(r.err, row.message)) << r.err;
        EXPECT_TRUE(Contains(r.err, "nothing sent")) << r.err;
    }
    EXPECT_TRUE(sim.Transcript().empty()) << "the port was never opened: " << sim.Transcript();
}
