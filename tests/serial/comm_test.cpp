// CCommLib on a pseudo-terminal: the test holds the device's side of the line.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/port_paths.h"
#include "serial/comm.h"
#include "serial/line_rate.h"
#include "serial/port_harness.h"
#include "serial/pty_line.h"

using namespace std::chrono_literals;

namespace {
constexpr int kCom = 41;
constexpr unsigned kWarning = win::MB_TASKMODAL | win::MB_ICONWARNING;

// The descriptors this process holds, for "nothing is left behind".
int OpenDescriptorCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

class CommPortTest : public ::testing::Test, protected PortHarness {
protected:
    void SetUp() override {
        ASSERT_TRUE(line.ok());
        settings.portNumber = kCom;
    }
    void TearDown() override { lib.Close(port); }

    PtyLine line{kCom};
};

// --- Line settings -------------------------------------------------------------------------

struct LineCase {
    const char* name;
    uint16_t baudCode;
    uint16_t stopBitsCode;
    uint16_t flowCode;
    uint32_t rate;
    bool twoStopBits;
    bool rtsCts;
    bool xonXoff;
};

class LineSettingsTest : public CommPortTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineSettingsTest, TheDeviceSeesTheLineAsSet) {
    const LineCase& c = GetParam();
    settings.baudCode = c.baudCode;
    settings.stopBitsCode = c.stopBitsCode;
    settings.flowCode = c.flowCode;
    lib.Open(&window, settings, port);
    ASSERT_EQ(port.isOpen.load(), 1);
    EXPECT_NE(port.handle.load(), kInvalidHandle);
    EXPECT_EQ(port.portNumber.load(), kCom);
    EXPECT_EQ(port.writeEnabled, 1);
    EXPECT_EQ(window.All(), std::vector{kOpened});

    const termios t = line.Settings();
    EXPECT_EQ(LineOutputRate(line.master()), c.rate);
    EXPECT_EQ(LineInputRate(line.master()), c.rate);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHOE | ECHONL | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK | INPCK), 0u);
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
    EXPECT_NE(t.c_cflag & CREAD, 0u);
    EXPECT_EQ(t.c_cflag & HUPCL, 0u) << "closing would reset the device";
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & PARENB, 0u);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtsCts);
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.xonXoff);
    EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xonXoff);
    if (c.xonXoff) {
        EXPECT_EQ(t.c_cc[VSTART], 0x11);
        EXPECT_EQ(t.c_cc[VSTOP], 0x13);
    }
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineSettingsTest,
    ::testing::Values(LineCase{"Monitor115200", 12, 1, 3, 115200, false, false, false},
                      LineCase{"Shell19200", 9, 1, 3, 19200, false, false, false},
                      LineCase{"TwoStopBits9600", 7, 2, 3, 9600, true, false, false},
                      LineCase{"Rate14400", 8, 1, 3, 14400, false, false, false},
                      LineCase{"Rate110", 1, 1, 3, 110, false, false, false},
                      LineCase{"XonXoff", 12, 1, 1, 115200, false, false, true},
                      LineCase{"RtsCts", 12, 1, 2, 115200, false, true, false}),
    [](const auto& row) { return std::string(row.param.name); });

// A code outside the table must not hang the line up (rate 0): the speed stays, the port works.
class BaudOutOfRangeTest : public CommPortTest, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(BaudOutOfRangeTest, KeepsTheSpeedAndThePortWorks) {
    EXPECT_EQ(BaudRateForCode(GetParam()), 0u);
    OpenInService();
    settings.baudCode = GetParam();
    lib.Configure(settings, port);
    const termios t = line.Settings();
    EXPECT_EQ(LineOutputRate(line.master()), 115200u);
    EXPECT_EQ(t.c_lflag & ICANON, 0u);

    ASSERT_EQ(Put("out"), 3);
    lib.WriteOutput(port);
    EXPECT_EQ(line.Receive(3, kAwait), "out");
    ASSERT_TRUE(line.Send("in"));
    EXPECT_TRUE(PumpUntil([&] { return received == "in"; }));
}

INSTANTIATE_TEST_SUITE_P(Codes, BaudOutOfRangeTest, ::testing::Values(0, 13),
                         [](const auto& row) { return "Code" + std::to_string(row.param); });

TEST_F(CommPortTest, CloseRestoresTheLineAndFreesIt) {
    const termios before = line.Settings();
    ASSERT_NE(before.c_lflag & ICANON, 0u) << "a fresh line is canonical";
    OpenInService();
    int exclusive = 0;
    ASSERT_EQ(ioctl(line.slave(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);

    lib.Close(port);
    EXPECT_EQ(port.isOpen.load(), 0);
    EXPECT_EQ(port.threadRunning.load(), 0);
    EXPECT_EQ(port.handle.load(), kInvalidHandle);
    const termios after = line.Settings();
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    ASSERT_EQ(ioctl(line.slave(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0) << "the next open by a normal user would be refused";

    lib.Open(&window, settings, port);
    EXPECT_EQ(port.isOpen.load(), 1);
    EXPECT_TRUE(window.boxes.empty());
}

// --- Opening refused -----------------------------------------------------------------------

TEST_F(CommPortTest, ASecondOpenOfTheSamePortIsRefused) {
    OpenInService();
    RecordingWindow otherWindow;
    CommPort otherPort;
    CCommLib otherLib;
    otherLib.Open(&otherWindow, settings, otherPort);
    const std::vector<ShownMessageBox> refused = {
        {"Cannot open COM41\n" + std::filesystem::canonical(line.slavePath()).string() +
             ": in use; this program has it open already",
         "Error", kWarning}};
    EXPECT_EQ(otherWindow.boxes, refused);
    EXPECT_EQ(otherWindow.All(), std::vector{kCloseNotice});
    EXPECT_EQ(otherPort.isOpen.load(), 0);
    EXPECT_EQ(otherPort.handle.load(), kInvalidHandle);

    // The first open is untouched.
    ASSERT_EQ(Put("still mine"), 10);
    lib.WriteOutput(port);
    EXPECT_EQ(line.Receive(10, kAwait), "still mine");
}

struct MissingCase {
    const char* name;
    bool regularFile;  // else a link to nothing
    const char* cause;
};

class MissingPortTest : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingPortTest, ShowsCannotOpenAndStaysClosed) {
    const std::string dir = DosDevicesDir();
    std::filesystem::create_directories(dir);
    const std::string link = dir + "/com7";
    const std::string target =
        GetParam().regularFile ? dir + "/not-a-line" : std::string("/nonexistent/tty");
    if (GetParam().regularFile)
        std::ofstream(target) << "x";
    std::filesystem::remove(link);
    std::filesystem::create_symlink(target, link);

    RecordingWindow window;
    CommSettings settings;
    settings.portNumber = 7;
    CommPort port;
    CCommLib lib;
    lib.Open(&window, settings, port);
    const std::string device =
        GetParam().regularFile ? std::filesystem::canonical(target).string() : target;
    const std::vector<ShownMessageBox> refused = {
        {"Cannot open COM7\n" + device + ": " + GetParam().cause, "Error", kWarning}};
    EXPECT_EQ(window.boxes, refused);
    EXPECT_EQ(window.All(), std::vector{kCloseNotice});
    EXPECT_EQ(port.isOpen.load(), 0);
    EXPECT_EQ(port.handle.load(), kInvalidHandle);
    EXPECT_EQ(port.writeEnabled, 1);
    EXPECT_EQ(lib.IsInputDrained(port), 1);
    std::filesystem::remove(link);
}

INSTANTIATE_TEST_SUITE_P(Ports, MissingPortTest,
                         ::testing::Values(MissingCase{"LinkToNothing", false, "no such device"},
                                           MissingCase{"NotATerminal", true, "not a serial line"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CommPortTest, ConfigureAndCloseOnAClosedPortDoNothing) {
    port.rxCount = 3;
    port.rxPos = 2;
    port.txCount = 4;
    port.txPos = 1;
    port.readPending = 1;
    lib.Configure(settings, port);
    lib.Close(port);
    EXPECT_EQ(port.rxCount, 3);
    EXPECT_EQ(port.rxPos, 2);
    EXPECT_EQ(port.txCount, 4);
    EXPECT_EQ(port.txPos, 1);
    EXPECT_EQ(port.readPending.load(), 1);
    EXPECT_EQ(port.handle.load(), kInvalidHandle);
    EXPECT_TRUE(window.All().empty());
}

TEST_F(CommPortTest, ConfigureEmptiesProgramAndDriverQueues) {
    OpenInService();
    // Input waiting in the driver and bytes in both program queues. (Output never waits in a
    // pseudo-terminal's driver, it is at the device at once: the output purge shows only on
    // a real line.)
    ASSERT_TRUE(line.Send("stale input"));
    pollfd p{port.handle.load(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    ASSERT_EQ(Put("queued"), 6);
    port.rxCount = 5;
    port.rxPos = 3;

    lib.Configure(settings, port);
    EXPECT_EQ(port.rxCount, 0);
    EXPECT_EQ(port.rxPos, 0);
    EXPECT_EQ(port.txCount, 0);
    EXPECT_EQ(port.txPos, 0);
    int waiting = -1;
    ASSERT_EQ(ioctl(port.handle.load(), FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 0);
}

// --- Output --------------------------------------------------------------------------------

TEST_F(CommPortTest, QueuedBytesGoOutOnTheNextWrite) {
    OpenInService();
    ASSERT_EQ(Put("r\r"), 2);
    EXPECT_EQ(port.txCount, 2);
    lib.WriteOutput(port);
    EXPECT_EQ(port.txCount, 0);
    EXPECT_EQ(port.txPos, 0);
    EXPECT_EQ(line.Receive(2, kAwait), "r\r");

    // A full queue goes out in one write.
    const std::string block(kCommQueueSize, 'z');
    ASSERT_EQ(Put(block), kCommQueueSize);
    lib.WriteOutput(port);
    EXPECT_EQ(port.txCount, 0);
    EXPECT_EQ(line.Receive(block.size(), kAwait), block);
}

TEST_F(CommPortTest, AWriteThatCannotCompleteCountsAsSent) {
    OpenInService();
    // The device reads nothing: fill the line until the driver takes no more.
    const std::string chunk(4096, 'f');
    size_t filled = 0;
    for (;;) {
        const ssize_t n = write(port.handle.load(), chunk.data(), chunk.size());
        if (n <= 0)
            break;
        filled += static_cast<size_t>(n);
    }
    ASSERT_EQ(errno, EAGAIN);
    ASSERT_GT(filled, 0u);

    ASSERT_EQ(Put("lost"), 4);
    lib.WriteOutput(port);  // bounded wait, then the bytes leave the queue
    EXPECT_EQ(port.txCount, 0);
    EXPECT_EQ(port.txPos, 0);
}

TEST_F(CommPortTest, BeforeTheWatcherStartsNothingIsQueued) {
    lib.Open(&window, settings, port);
    ASSERT_EQ(port.isOpen.load(), 1);
    EXPECT_EQ(Put("hello"), 5);
    EXPECT_EQ(port.txCount, 0);
    uint8_t b = 0;
    EXPECT_EQ(lib.GetByte(port, b), 0);
    port.txCount = 7;  // whatever was pending is dropped, not sent
    lib.WriteOutput(port);
    EXPECT_EQ(port.txCount, 0);
    EXPECT_EQ(line.Receive(1, kQuiet), "");
}

TEST_F(CommPortTest, AWatcherThatCannotStartLeavesOutputWorking) {
    lib.Open(&window, settings, port);
    ASSERT_EQ(port.isOpen.load(), 1);
    // No descriptor left for the watcher's events and wake-up.
    const int next = dup(0);
    ASSERT_GE(next, 0);
    close(next);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(next);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    lib.StartWatcher(port);
    setrlimit(RLIMIT_NOFILE, &saved);

    const std::vector<ShownMessageBox> failed = {{"Can't create thread", "Error", kWarning}};
    EXPECT_EQ(window.boxes, failed);
    EXPECT_EQ(port.threadRunning.load(), 1) << "still in service";
    ASSERT_EQ(Put("out"), 3);
    lib.WriteOutput(port);
    EXPECT_EQ(line.Receive(3, kAwait), "out");
    ASSERT_TRUE(line.Send("never noticed"));
    EXPECT_FALSE(window.WaitForCount(kRxNotice, 1, kQuiet));
    lib.Close(port);
    EXPECT_EQ(port.handle.load(), kInvalidHandle);
}

struct PutCase {
    const char* name;
    int pendingPos;
    int pendingCount;
    int len;
    int queued;
};

class PutBytesTest : public CommPortTest, public ::testing::WithParamInterface<PutCase> {};

TEST_P(PutBytesTest, KeepsWhatFitsAfterThePendingBytes) {
    const PutCase& c = GetParam();
    OpenInService();
    for (int i = 0; i < c.pendingCount; ++i) {
        port.txBuf[c.pendingPos + i] = static_cast<uint8_t>('a' + i % 26);
    }
    port.txPos = c.pendingPos;
    port.txCount = c.pendingCount;
    const std::vector<uint8_t> bytes(static_cast<size_t>(c.len), '#');

    EXPECT_EQ(lib.PutBytes(port, bytes.data(), c.len), c.queued);
    EXPECT_EQ(port.txCount, c.pendingCount + c.queued);
    EXPECT_EQ(port.txPos, c.pendingPos > 0 ? 0 : c.pendingPos);
    for (int i = 0; i < port.txCount; ++i) {
        const uint8_t want = i < c.pendingCount ? static_cast<uint8_t>('a' + i % 26) : '#';
        ASSERT_EQ(port.txBuf[port.txPos + i], want) << "at " << i;
    }
    port.txCount = 0;  // nothing of this goes to the line
    port.txPos = 0;
}

INSTANTIATE_TEST_SUITE_P(Queue, PutBytesTest,
                         ::testing::Values(PutCase{"IntoEmpty", 0, 0, 10, 10},
                                           PutCase{"FortyOntoThousand", 0, 1000, 40, 24},
                                           PutCase{"OntoFull", 0, 1024, 5, 0},
                                           PutCase{"PendingMovedDown", 1000, 20, 30, 30},
                                           PutCase{"MovedDownAndCut", 10, 1010, 40, 14}),
                         [](const auto& row) { return std::string(row.param.name); });

// --- Input ---------------------------------------------------------------------------------

TEST_F(CommPortTest, GetByteTakesInOrderAndResetsAnEmptyQueue) {
    OpenInService();
    uint8_t b = 0xEE;
    EXPECT_EQ(lib.GetByte(port, b), 0);
    EXPECT_EQ(port.rxPos, 0);
    EXPECT_EQ(b, 0xEE);

    port.rxBuf[5] = 'x';
    port.rxBuf[6] = 'y';
    port.rxPos = 5;
    port.rxCount = 2;
    ASSERT_EQ(lib.GetByte(port, b), 1);
    EXPECT_EQ(b, 'x');
    EXPECT_EQ(port.rxPos, 6);
    ASSERT_EQ(lib.GetByte(port, b), 1);
    EXPECT_EQ(b, 'y');
    EXPECT_EQ(port.rxCount, 0);
    EXPECT_EQ(port.rxPos, 0);
}

TEST_F(CommPortTest, OneNoticePerReleaseAndTheDrainHandsBack) {
    OpenInService();
    ASSERT_TRUE(line.Send("abc"));
    PostedMessage m{};
    ASSERT_TRUE(window.Take(m, kAwait));
    ASSERT_EQ(m, kRxNotice);

    // More input before the window has taken the first: the watcher is held.
    ASSERT_TRUE(line.Send("def"));
    EXPECT_FALSE(window.WaitForCount(kRxNotice, 2, kQuiet));

    lib.BeginRead(port);
    EXPECT_EQ(port.readPending.load(), 1);
    EXPECT_GT(port.rxCount, 0);
    EXPECT_EQ(lib.IsInputDrained(port), 0);
    ASSERT_TRUE(PumpUntil([&] { return received == "abcdef" && port.readPending == 0; }));
    EXPECT_EQ(window.Count(kRxNotice), 1);
    EXPECT_EQ(lib.IsInputDrained(port), 1);

    // Released: new input gives exactly one new notice.
    ASSERT_TRUE(line.Send("g"));
    EXPECT_TRUE(window.WaitForCount(kRxNotice, 2, kAwait));
    EXPECT_FALSE(window.WaitForCount(kRxNotice, 3, kQuiet));
}

TEST_F(CommPortTest, AReplyInPiecesArrivesWhole) {
    OpenInService();
    const std::vector<std::string> pieces = {"r\r\n", "701\r\n", "00 11 22 ", "33", "\r\n"};
    std::string expected;
    for (const std::string& piece : pieces) {
        ASSERT_TRUE(line.Send(piece));
        expected += piece;
        ASSERT_TRUE(PumpUntil([&] { return received == expected; })) << received;
    }
    EXPECT_GE(window.Count(kRxNotice), 1);
    EXPECT_LE(window.Count(kRxNotice), static_cast<int>(pieces.size()));
}

// A device echoes a command byte by byte while the command is still crossing the line; it
// cannot answer before the command's last byte has arrived. The echo goes to the window in one
// notice once the command has crossed, and an answer after that is noticed as it comes.
TEST_F(CommPortTest, AnEchoWhileTheCommandCrossesIsOneNotice) {
    settings.baudCode = 4;  // 1,200 baud: 8.33 ms a character
    OpenInService();
    const std::string command(28, 'w');  // 233 ms on the line: room for the echo below
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(Put(command), 28);
    lib.WriteOutput(port);
    ASSERT_EQ(line.Receive(command.size(), kAwait), command);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(line.Send("w"));
        std::this_thread::sleep_for(10ms);  // the far end's pace, not a wait for the program
    }
    PostedMessage m{};
    ASSERT_TRUE(window.Take(m, kAwait));
    ASSERT_EQ(m, kRxNotice);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 230ms) << "noticed while still crossing";
    lib.BeginRead(port);
    EXPECT_EQ(port.rxCount, 6) << "the whole echo in one read";
    ASSERT_TRUE(PumpUntil([&] { return received == "wwwwww" && port.readPending == 0; }));
    EXPECT_EQ(window.Count(kRxNotice), 1);

    // Crossed: the answer is not held back.
    ASSERT_TRUE(line.Send("701"));
    ASSERT_TRUE(PumpUntil([&] { return received == "wwwwww701"; }));
    EXPECT_EQ(window.Count(kRxNotice), 2);
}

// An answer whose length the engine gave: the device echoes the command and answers byte by
// byte, and the window hears of it once, when the whole answer can have crossed back, and
// takes it in one read. An answer that comes out shorter is handed over at that time too.
TEST_F(CommPortTest, AnAnswerOfKnownLengthIsOneNoticeOnceItCanBeWhole) {
    settings.baudCode = 4;  // 1,200 baud: 8.33 ms a character
    OpenInService();
    const std::string command = "abc\r";
    const std::string whole = "abc\r\n701\r\n";
    struct Row {
        const char* name;
        std::string answer;
    };
    for (const Row& row : {Row{"whole", whole}, Row{"cut short", "abc\r\n80"}}) {
        SCOPED_TRACE(row.name);
        const int notices = window.Count(kRxNotice);
        received.clear();
        lib.ExpectAnswer(port, static_cast<int>(whole.size()));
        ASSERT_EQ(Put(command), 4);
        const auto sent = std::chrono::steady_clock::now();
        lib.WriteOutput(port);
        ASSERT_EQ(line.Receive(command.size(), kAwait), command);
        for (const char c : row.answer) {
            ASSERT_TRUE(line.Send(std::string(1, c)));
            std::this_thread::sleep_for(1ms);  // byte by byte, faster than the line could
        }
        PostedMessage m{};
        ASSERT_TRUE(window.Take(m, kAwait));
        ASSERT_EQ(m, kRxNotice);
        // The command's 4 characters out, then its echo's last and the 6 after it back.
        EXPECT_GE(std::chrono::steady_clock::now() - sent, 90ms)
            << "noticed before it can be whole";
        lib.BeginRead(port);
        EXPECT_EQ(port.rxCount, static_cast<int>(row.answer.size())) << "all of it in one read";
        ASSERT_TRUE(PumpUntil([&] { return received == row.answer && port.readPending == 0; }));
        EXPECT_EQ(window.Count(kRxNotice), notices + 1);
    }
}

TEST_F(CommPortTest, AFullReceiveQueueHoldsTheWatcherUntilDrained) {
    OpenInService();
    const std::string burst(kCommQueueSize + 100, 'q');
    ASSERT_TRUE(line.Send(burst));
    PostedMessage m{};
    ASSERT_TRUE(window.Take(m, kAwait));
    ASSERT_EQ(m, kRxNotice);
    lib.BeginRead(port);
    // The pty hands the burst over in pieces: read until the queue is full.
    const auto deadline = std::chrono::steady_clock::now() + kAwait;
    while (port.rxCount < kCommQueueSize && std::chrono::steady_clock::now() < deadline) {
        lib.ReadInput(port);
    }
    ASSERT_EQ(port.rxCount, kCommQueueSize);

    lib.ReadInput(port);  // full: returns at once
    EXPECT_EQ(port.rxCount, kCommQueueSize);
    EXPECT_EQ(port.readPending.load(), 1);

    ASSERT_TRUE(
        PumpUntil([&] { return received.size() == burst.size() && port.readPending == 0; }));
    EXPECT_EQ(received, burst);
    EXPECT_EQ(window.Count(kRxNotice), 1);
}

// --- Several ports ---------------------------------------------------------------------------

// One port of several open at once, each with its own window and line.
struct OnePort : PortHarness {
    explicit OnePort(int com) : line(com) { settings.portNumber = static_cast<uint16_t>(com); }
    using PortHarness::OpenInService;
    using PortHarness::PumpUntil;
    using PortHarness::lib;
    using PortHarness::port;
    using PortHarness::received;
    using PortHarness::window;
    PtyLine line;
};

int ThreadCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// Every open port is watched by one poller thread. Each window hears of its own line only; a
// line that hangs up closes its own port and no other; the thread and every descriptor go
// with the last port.
TEST(SeveralPortsTest, OneWatcherServesEachPortAloneAndGoesWithTheLast) {
    const int threadsBefore = ThreadCount();
    const int descriptorsBefore = OpenDescriptorCount();
    {
        std::vector<std::unique_ptr<OnePort>> ports;
        for (int com : {kCom + 1, kCom + 2, kCom + 3}) {
            ports.push_back(std::make_unique<OnePort>(com));
            ASSERT_TRUE(ports.back()->line.ok());
            ports.back()->OpenInService();
        }
        EXPECT_EQ(ThreadCount(), threadsBefore + 1);

        for (std::size_t i = 0; i < ports.size(); ++i)
            ASSERT_TRUE(ports[i]->line.Send("from " + std::to_string(i)));
        for (std::size_t i = 0; i < ports.size(); ++i) {
            OnePort& p = *ports[i];
            const std::string expected = "from " + std::to_string(i);
            ASSERT_TRUE(p.PumpUntil([&] { return p.received == expected; })) << p.received;
            EXPECT_EQ(p.window.Count(kRxNotice), 1);
        }

        // The middle line hangs up: its port alone is told to close, once.
        ports[1]->line.CloseMaster();
        ASSERT_TRUE(ports[1]->window.WaitForCount(kCloseNotice, 1, kAwait));
        ports[1]->lib.Close(ports[1]->port);
        ASSERT_TRUE(ports[2]->line.Send(" and on"));
        OnePort& last = *ports[2];
        ASSERT_TRUE(last.PumpUntil([&] { return last.received == "from 2 and on"; }));
        for (std::size_t i : {0u, 2u})
            EXPECT_EQ(ports[i]->window.Count(kCloseNotice), 0) << "port " << i;

        // The first closes; the third still hears its line.
        ports[0]->lib.Close(ports[0]->port);
        ASSERT_TRUE(last.line.Send("!"));
        ASSERT_TRUE(last.PumpUntil([&] { return last.received == "from 2 and on!"; }));
        last.lib.Close(last.port);
        EXPECT_EQ(ThreadCount(), threadsBefore);
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
}

// --- Close and hang-up ---------------------------------------------------------------------

struct CloseCase {
    const char* name;
    bool heldOnRelease;  // else waiting for input
};

class CloseWhileWatchingTest : public CommPortTest,
                               public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseWhileWatchingTest, CloseEndsTheWatcher) {
    const int descriptorsBefore = OpenDescriptorCount();
    OpenInService();
    if (GetParam().heldOnRelease) {
        ASSERT_TRUE(line.Send("x"));
        ASSERT_TRUE(window.WaitForCount(kRxNotice, 1, kAwait));
        lib.BeginRead(port);
    }
    lib.Close(port);  // joins the watcher: would hang here if it could not be woken
    EXPECT_EQ(port.isOpen.load(), 0);
    EXPECT_EQ(port.threadRunning.load(), 0);
    EXPECT_EQ(port.readPending.load(), 0);
    EXPECT_EQ(port.rxCount, 0);
    EXPECT_EQ(port.handle.load(), kInvalidHandle);
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore) << "the events and the line went with it";
}

INSTANTIATE_TEST_SUITE_P(Watcher, CloseWhileWatchingTest,
                         ::testing::Values(CloseCase{"WaitingForInput", false},
                                           CloseCase{"HeldOnRelease", true}),
                         [](const auto& row) { return std::string(row.param.name); });

struct HangupCase {
    const char* name;
    bool whileDraining;
};

class HangupTest : public CommPortTest, public ::testing::WithParamInterface<HangupCase> {};

TEST_P(HangupTest, IsReportedOnceAndNotSpunOn) {
    OpenInService();
    if (GetParam().whileDraining) {
        ASSERT_TRUE(line.Send("partial"));
        PostedMessage m{};
        ASSERT_TRUE(window.Take(m, kAwait));
        ASSERT_EQ(m, kRxNotice);
        lib.BeginRead(port);
        ASSERT_EQ(port.readPending.load(), 1);
    }
    line.CloseMaster();
    if (GetParam().whileDraining) {
        // What was read before the hang-up is still delivered; the drain then finds the dead
        // line empty and hands back, and the watcher sees the hang-up.
        ASSERT_TRUE(PumpUntil([&] { return port.readPending == 0; }));
        EXPECT_EQ(received, "partial");
    }
    ASSERT_TRUE(window.WaitForCount(kCloseNotice, 1, kAwait));

    const double cpuBefore = ProcessCpuSeconds();
    EXPECT_FALSE(window.WaitForCount(kCloseNotice, 2, 300ms));
    EXPECT_LT(ProcessCpuSeconds() - cpuBefore, 0.1) << "the dead line is being spun on";
    EXPECT_EQ(window.Count(kRxNotice), GetParam().whileDraining ? 1 : 0);

    // The window side goes on without blocking until the deferred close.
    ASSERT_EQ(Put("late"), 4);
    lib.WriteOutput(port);
    EXPECT_EQ(port.txCount, 0);
    lib.Close(port);
    EXPECT_EQ(port.isOpen.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Line, HangupTest,
                         ::testing::Values(HangupCase{"WhileIdle", false},
                                           HangupCase{"WhileDraining", true}),
                         [](const auto& row) { return std::string(row.param.name); });

// A line whose far end hung up while input the port had not yet taken was still waiting: a
// pseudo-terminal master after its slave closed, which polls a hang-up and still reads what
// the slave wrote. The input is handed over first; the close notice follows once it is drained.
class HangupWithInputTest : public ::testing::Test, protected PortHarness {
protected:
    void SetUp() override {
        // Every master opened through /dev/ptmx has the same inode, so the port's flock on it
        // is one lock for the whole machine: two runs of this test at once (two builds' suites
        // side by side) would refuse each other's Open. They take turns on a file of their own.
        const std::string turn =
            (std::filesystem::temp_directory_path() / "rallyconf-ptmx-test.lock").string();
        turnFd_ = open(turn.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(turnFd_, 0) << turn;
        int rc = 0;
        while ((rc = flock(turnFd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        ASSERT_EQ(rc, 0) << turn;
        std::filesystem::create_directories(DosDevicesDir());
        std::filesystem::remove(link_);
        std::filesystem::create_symlink("/dev/ptmx", link_);  // opening it makes a fresh master
        settings.portNumber = kCom;
    }
    void TearDown() override {
        lib.Close(port);
        std::filesystem::remove(link_);
        if (turnFd_ >= 0)
            close(turnFd_);  // and with it the turn
    }

    const std::string link_ = DosDevicesDir() + "/com" + std::to_string(kCom);
    int turnFd_ = -1;
};

TEST_F(HangupWithInputTest, TheInputIsHandedOverBeforeTheCloseNotice) {
    lib.Open(&window, settings, port);
    ASSERT_EQ(port.isOpen.load(), 1);
    PostedMessage m{};
    ASSERT_TRUE(window.Take(m, kAwait));
    ASSERT_EQ(m, kOpened);
    const int master = port.handle;
    ASSERT_EQ(unlockpt(master), 0);
    char name[64] = {};
    ASSERT_EQ(ptsname_r(master, name, sizeof name), 0);
    const int slave = open(name, O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    ASSERT_EQ(write(slave, "last words", 10), 10);
    pollfd p{master, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1) << "the bytes reached the port's side";
    close(slave);  // the far end hangs up, the bytes still unread

    lib.StartWatcher(port);
    ASSERT_TRUE(PumpUntil([&] { return window.Count(kCloseNotice) == 1; }));
    EXPECT_EQ(received, "last words");
    EXPECT_EQ(window.All(), (std::vector<PostedMessage>{kOpened, kRxNotice, kCloseNotice}));
    EXPECT_FALSE(window.WaitForCount(kCloseNotice, 2, kQuiet)) << "one notice, no spin";
}

}  // namespace
