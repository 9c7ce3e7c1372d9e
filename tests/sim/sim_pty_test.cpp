// The simulator as a program: its link, its line rate, its pacing and its hang-up, seen from a
// raw terminal client as the program would see them.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/port_paths.h"
#include "sim/default_image.h"
#include "sim/monitor_dialect.h"
#include "sim/pty_link.h"
#include "support/sim_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// The program's side of the line, reduced to what these tests need.
class RawClient {
public:
    RawClient(const std::string& path, speed_t speed) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ >= 0)
            SetSpeed(speed);
    }
    ~RawClient() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    void SetSpeed(speed_t speed) {
        termios t{};
        tcgetattr(fd_, &t);
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        t.c_cflag &= ~static_cast<tcflag_t>(HUPCL | CRTSCTS | CSTOPB);
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        cfsetspeed(&t, speed);
        tcsetattr(fd_, TCSANOW, &t);
    }

    void Send(const std::string& text) {
        ASSERT_EQ(::write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // Collects received bytes until `done` holds for them or `timeoutMs` passes.
    std::string ReadUntil(const std::function<bool(const std::string&)>& done, int timeoutMs) {
        std::string got;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done(got)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            if (left <= 0)
                break;
            pollfd pfd{fd_, POLLIN, 0};
            if (::poll(&pfd, 1, static_cast<int>(left)) <= 0)
                continue;
            char buf[1024];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }

private:
    int fd_ = -1;
};

auto HasLength(std::size_t n) {
    return [n](const std::string& s) { return s.size() >= n; };
}
auto Contains(const std::string& needle) {
    return [needle](const std::string& s) { return s.find(needle) != std::string::npos; };
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

TEST(SimPty, AttachesAsComLinkInTheUsersFolderAndRemovesItAtExit) {
    SimProcess sim({"--com", "17"});
    ASSERT_TRUE(sim.started()) << sim.error();
    EXPECT_EQ(sim.comNumber(), 17);
    const std::string link = DosDevicesDir() + "/com17";
    EXPECT_EQ(DevicePathForPort(17), link);
    char target[256] = {};
    ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(sim.ptyPath(), target);

    {
        // A second simulator asking for the same number does not take it over.
        SimProcess second({"--com", "17"}, 5000);
        EXPECT_FALSE(second.started());
    }
    EXPECT_EQ(sim.Stop(), 0);
    struct stat st {};
    EXPECT_NE(::lstat(link.c_str(), &st), 0);
}

TEST(SimPty, TakesTheFirstFreeNumberAndLeavesLinksThatAreNotItsOwn) {
    const std::string dir = DosDevicesDir();
    std::filesystem::create_directories(dir);
    const std::string com30 = dir + "/com30";
    const std::string com29 = dir + "/com29";
    ::unlink(com30.c_str());  // leftovers of an earlier, killed run
    ::unlink(com29.c_str());
    ASSERT_EQ(::symlink("/dev/null", com30.c_str()), 0);  // COM30 is taken

    SimProcess sim;
    ASSERT_TRUE(sim.started()) << sim.error();
    EXPECT_EQ(sim.comNumber(), 29);
    ASSERT_EQ(::unlink(com29.c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", com29.c_str()), 0);  // someone else's device now
    EXPECT_EQ(sim.Stop(), 0);

    EXPECT_EQ(std::filesystem::read_symlink(com29), "/dev/zero");
    EXPECT_EQ(std::filesystem::read_symlink(com30), "/dev/null");
    ::unlink(com29.c_str());
    ::unlink(com30.c_str());
}

TEST(SimPty, LinksOfKilledSimulatorsAreClearedAndNoOtherLinks) {
    const std::string dir = DosDevicesDir();
    auto link = [&](int n) { return dir + "/com" + std::to_string(n); };
    auto exists = [](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    };
    for (int n : {21, 22, 23, 24, 25})
        ::unlink(link(n).c_str());

    // Three simulators killed outright leave their links behind.
    std::string killed21;
    {
        std::vector<std::unique_ptr<SimProcess>> sims;
        for (int n : {21, 22, 24}) {
            sims.push_back(
                std::make_unique<SimProcess>(std::vector<std::string>{"--com", std::to_string(n)}));
            ASSERT_TRUE(sims.back()->started()) << sims.back()->error();
        }
        killed21 = sims[0]->ptyPath();
        for (auto& sim : sims) {
            ASSERT_EQ(::kill(sim->pid(), SIGKILL), 0);
            EXPECT_EQ(sim->WaitForExit(5000), -1);
        }
    }
    ASSERT_EQ(std::filesystem::read_symlink(link(21)), killed21);
    ASSERT_TRUE(exists(link(24)));
    // The user has put a link of their own where one was, and has another one.
    ASSERT_EQ(::unlink(link(22).c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", link(22).c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", link(23).c_str()), 0);
    SimProcess running({"--com", "25"});
    ASSERT_TRUE(running.started()) << running.error();

    // The next simulator takes the dead one's number and clears every dead link, so none can
    // lead to its terminal (which may be the same pty) under another number.
    SimProcess next({"--com", "21"});
    ASSERT_TRUE(next.started()) << next.error();
    EXPECT_EQ(std::filesystem::read_symlink(link(21)), next.ptyPath());
    EXPECT_FALSE(exists(link(24)));
    // What is not a dead simulator's stays: the user's links, a running simulator's.
    EXPECT_EQ(std::filesystem::read_symlink(link(22)), "/dev/zero");
    EXPECT_EQ(std::filesystem::read_symlink(link(23)), "/dev/null");
    EXPECT_EQ(std::filesystem::read_symlink(link(25)), running.ptyPath());
    {
        SimProcess again({"--com", "25"}, 5000);  // and a running one's number stays its own
        EXPECT_FALSE(again.started());
    }

    EXPECT_EQ(next.Stop(), 0);
    EXPECT_EQ(running.Stop(), 0);
    EXPECT_FALSE(exists(link(21)));
    EXPECT_FALSE(exists(link(25)));
    // Simulators that end leave no lock behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir + "/.tavlink-sim"));
    ::unlink(link(22).c_str());
    ::unlink(link(23).c_str());
}

// A folder that cannot be made is named, with what it is for and what to do.
TEST(SimPty, AFolderThatCannotBeMadeSaysWhichWhyAndWhatToDo) {
    const std::string base =
        std::string(std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "/tmp") +
        "/link-folder-test";
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    struct Case {
        const char* name;
        std::string folder;
        std::vector<std::string> says;
    };
    std::ofstream(base + "/plain-file") << "x";
    std::filesystem::create_directories(base + "/locked");
    ::chmod((base + "/locked").c_str(), 0500);
    const std::vector<Case> cases = {
        {"a file in the way",
         base + "/plain-file/QuilmarkSystems/dosdevices",
         {base + "/plain-file/QuilmarkSystems/dosdevices", "folder of COM port links",
          base + "/plain-file is a file, not a folder", "move it away", "XDG_CONFIG_HOME"}},
        {"a folder not writable",
         base + "/locked/QuilmarkSystems/dosdevices",
         {"mkdir " + base + "/locked/QuilmarkSystems", "Permission denied",
          base + "/locked is not writable", "mode 0500", "chown", "XDG_CONFIG_HOME"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "a folder not writable" && ::geteuid() == 0)
            continue;  // permissions do not hold back root
        sim::ComLink link;
        std::string error;
        EXPECT_FALSE(link.Attach(c.folder, "/dev/null", 0, error));
        for (const std::string& part : c.says)
            EXPECT_NE(error.find(part), std::string::npos) << part << " not in: " << error;
    }
    ::chmod((base + "/locked").c_str(), 0700);
    std::filesystem::remove_all(base);
}

TEST(SimPty, MonitorReadIsAnsweredAtTheLineRateAndNoFaster) {
    SimProcess sim({"--dialect", "monitor"});
    ASSERT_TRUE(sim.started()) << sim.error();
    RawClient port(sim.ptyPath(), B115200);
    ASSERT_TRUE(port.ok());

    sim::MonitorDialect reference(sim::DefaultImage());
    const std::string expected = "r 20 80\r" + reference.HandleLine("r 20 80");
    ASSERT_EQ(expected.size(), 400u);

    const auto start = Clock::now();
    port.Send("r 20 80\r");
    const std::string got = port.ReadUntil(HasLength(expected.size()), 5000);
    const double elapsed = Seconds(Clock::now() - start);
    EXPECT_EQ(got, expected);
    EXPECT_GE(elapsed, 400 * 10.0 / 115200);
}

// Resident memory of a process in KiB, from /proc.
long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// A program that floods the line with commands and reads nothing: every read command asks
// for 400 bytes, far more than the line carries back. A UART holds a few bytes; the
// simulator must hold the writer back as the line would, not queue everything it is sent.
TEST(SimPty, AFloodOfCommandsIsHeldBackAndMemoryStaysBounded) {
    SimProcess sim({"--dialect", "monitor", "--verbose"});
    ASSERT_TRUE(sim.started()) << sim.error();
    RawClient port(sim.ptyPath(), B115200);
    ASSERT_TRUE(port.ok());
    const long before = ResidentKiB(sim.pid());
    ASSERT_GT(before, 0);

    std::string flood;
    while (flood.size() < 64 * 1024)
        flood += "r 20 80\r";
    constexpr std::size_t kOffered = 4u << 20;
    std::size_t accepted = 0;
    bool heldBack = false;
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    while (accepted < kOffered && Clock::now() < deadline) {
        const ssize_t n = ::write(port.fd(), flood.data(), flood.size());
        if (n > 0) {
            accepted += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            // Held back: wait a little, as a writer would, then look again.
            pollfd pfd{port.fd(), POLLOUT, 0};
            if (::poll(&pfd, 1, 200) == 0) {
                heldBack = true;
                break;
            }
        }
    }
    EXPECT_TRUE(heldBack) << accepted << " bytes taken without holding the writer back";
    EXPECT_LT(accepted, 1u << 20);
    EXPECT_LT(ResidentKiB(sim.pid()) - before, 8 * 1024) << "KiB more than at the start";
    EXPECT_TRUE(sim.WaitForOutput("holding input back", 5000)) << sim.output();
    EXPECT_EQ(sim.Stop(), 0);
}

TEST(SimPty, BytesAtAnotherRateAreNeitherAnsweredNorRecorded) {
    SimProcess sim({"--dialect", "monitor", "--verbose"});
    ASSERT_TRUE(sim.started()) << sim.error();
    RawClient port(sim.ptyPath(), B19200);
    ASSERT_TRUE(port.ok());

    port.Send("r\r");
    ASSERT_TRUE(sim.WaitForOutput(", 2 in all", 5000)) << sim.output();
    port.SetSpeed(B115200);
    port.Send("r\r");
    EXPECT_EQ(port.ReadUntil(Contains("\r\n"), 5000), "r\r\n");

    EXPECT_EQ(sim.Stop(), 0);
    EXPECT_EQ(sim.Transcript(), "r\r");
}

TEST(SimPty, AConsoleAtAnotherRateAnswersThereAndIgnoresItsDialectsOwn) {
    SimProcess sim({"--dialect", "shell", "--baud", "115200", "--verbose"});
    ASSERT_TRUE(sim.started()) << sim.error();
    RawClient port(sim.ptyPath(), B19200);
    ASSERT_TRUE(port.ok());

    port.Send("\r");
    ASSERT_TRUE(sim.WaitForOutput(", 1 in all", 5000)) << sim.output();
    port.SetSpeed(B115200);
    port.Send("r\r");
    EXPECT_EQ(port.ReadUntil(Contains("msh>"), 5000), "r\r\nr: unknown command\r\nmsh>");
    EXPECT_EQ(sim.Stop(), 0);
}

TEST(SimPty, ShellSessionDumpsPacedAndStoresWhatC0Commits) {
    SimProcess sim({"--dialect", "shell"});
    ASSERT_TRUE(sim.started()) << sim.error();
    RawClient port(sim.ptyPath(), B19200);
    ASSERT_TRUE(port.ok());

    port.Send("\rC1\r");
    EXPECT_NE(port.ReadUntil(Contains("C1: unknown command\r\nmsh>"), 5000).find("msh>"),
              std::string::npos);
    port.Send("env xconfig\r");
    EXPECT_EQ(port.ReadUntil(Contains("@700\r\n"), 5000), "env xconfig\r\n@700\r\n");
    port.Send("L0\r");
    EXPECT_EQ(port.ReadUntil(Contains("@701\r\n"), 5000), "@701\r\n");

    const auto start = Clock::now();
    port.Send("RA 00\r");
    const std::string dump = port.ReadUntil(Contains("\r\n@701\r\n"), 5000);
    EXPECT_GE(Seconds(Clock::now() - start), 968 * 10.0 / 19200);
    EXPECT_EQ(dump.size(), 968u);

    // No echo in this mode: the answer can only start once the whole command has come in at
    // the line rate, so input is paced too.
    const auto writeStart = Clock::now();
    port.Send("WH 020 00112233445566778899aabbccddeeff\r");
    EXPECT_EQ(port.ReadUntil(Contains("@701\r\n"), 5000), "@701\r\n");
    EXPECT_GE(Seconds(Clock::now() - writeStart), (40 + 6) * 10.0 / 19200);
    port.Send("C0\r");
    EXPECT_NE(port.ReadUntil(Contains("msh>"), 5000).find("@761"), std::string::npos);

    EXPECT_EQ(sim.Stop(), 0);
    const std::optional<EnvImage> saved = sim.SavedImage();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->bytes[32], 0x00);
    EXPECT_EQ(saved->bytes[47], 0xff);
    EXPECT_EQ(saved->bytes[31], sim::DefaultImage().bytes[31]);
}

TEST(SimPty, DieAfterHangsTheLineUpOnceTheAnswersAreOut) {
    SimProcess sim({"--die-after", "1"});
    ASSERT_TRUE(sim.started()) << sim.error();
    RawClient port(sim.ptyPath(), B115200);
    ASSERT_TRUE(port.ok());

    port.Send("r\r");
    EXPECT_EQ(port.ReadUntil(Contains("\r\n"), 5000), "r\r\n");
    pollfd pfd{port.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&pfd, 1, 5000), 1);
    EXPECT_TRUE(pfd.revents & POLLHUP);

    EXPECT_EQ(sim.WaitForExit(5000), 0);
    struct stat st {};
    EXPECT_NE(::lstat(sim.linkPath().c_str(), &st), 0);
}

TEST(SimPty, StartsFromAnImageFileAndSavesItsImageAtExit) {
    const std::string dir =
        std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "/tmp";
    const std::string good = dir + "/image-480.bin";
    const std::string bad = dir + "/image-479.bin";
    std::string bytes;
    for (int i = 0; i < 480; ++i)
        bytes.push_back(static_cast<char>(i * 13 + 1));
    std::ofstream(good, std::ios::binary) << bytes;
    std::ofstream(bad, std::ios::binary) << bytes.substr(1);

    EXPECT_FALSE(SimProcess({"--image", bad}, 5000).started());

    SimProcess sim({"--image", good});
    ASSERT_TRUE(sim.started()) << sim.error();
    RawClient port(sim.ptyPath(), B115200);
    ASSERT_TRUE(port.ok());
    port.Send("r 1fe 2\r");  // the last two bytes of the image
    EXPECT_EQ(port.ReadUntil(Contains(" \r\n"), 5000), "r 1fe 2\r\n701\r\n47 54 \r\n");
    EXPECT_EQ(sim.Stop(), 0);
    const std::optional<EnvImage> saved = sim.SavedImage();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(std::string(saved->bytes.begin(), saved->bytes.end()), bytes);
}

TEST(SimPty, NoiseAndLatencyComeBeforeEveryAnswer) {
    SimProcess sim({"--noise", "6", "--latency", "150"});
    ASSERT_TRUE(sim.started()) << sim.error();
    RawClient port(sim.ptyPath(), B115200);
    ASSERT_TRUE(port.ok());

    const auto start = Clock::now();
    port.Send("r\r");
    const std::string got = port.ReadUntil(HasLength(2 + 6 + 1), 5000);
    EXPECT_GE(Seconds(Clock::now() - start), 0.150);
    ASSERT_EQ(got.size(), 9u);
    EXPECT_EQ(got.substr(0, 2), "r\r");
    EXPECT_EQ(got.back(), '\n');
    // Noise never ends the program's text early (NUL) nor forms a line end of its own.
    EXPECT_EQ(got.substr(2, 6).find_first_of(std::string("\0\r\n", 3)), std::string::npos);
}

}  // namespace
