// CCommLib over a network line: the test plays a Telnet server (RFC 2217) on loopback and
// holds the server's end of the connection; and behind a real ser2net, in front of a
// pseudo-terminal the test holds, what the device hears byte by byte.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/port_paths.h"
#include "serial/comm.h"
#include "serial/port_harness.h"
#include "serial/pty_line.h"
#include "support/ser2net_process.h"

namespace {
constexpr int kCom = 43;

constexpr char kIac = '\xff';
const std::string kDoComPort = {kIac, '\xfd', '\x2c'};  // IAC DO COM-PORT-OPTION
const std::string kNop = {kIac, '\xf1'};

std::string Repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

class RemotePortTest : public ::testing::Test, protected PortHarness {
protected:
    void SetUp() override {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(listener_, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(listen(listener_, 1), 0);
        socklen_t len = sizeof a;
        ASSERT_EQ(getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len), 0);
        std::filesystem::create_directories(DosDevicesDir());
        std::filesystem::remove(link_);
        std::filesystem::create_symlink("rfc2217://127.0.0.1:" + std::to_string(ntohs(a.sin_port)),
                                        link_);
        settings.portNumber = kCom;
    }
    void TearDown() override {
        lib.Close(port);
        std::filesystem::remove(link_);
        for (int fd : {server_, listener_}) {
            if (fd >= 0)
                close(fd);
        }
    }

    // Opens the port with the server taking the COM port option, and starts the watcher.
    void OpenAccepted() {
        std::thread accepting([this] {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 5000) != 1)
                return;
            server_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (server_ >= 0)
                Send(kDoComPort);
        });
        lib.Open(&window, settings, port);
        accepting.join();
        ASSERT_GE(server_, 0);
        ASSERT_EQ(port.isOpen.load(), 1);
        PostedMessage m{};
        ASSERT_TRUE(window.Take(m, kAwait));
        ASSERT_EQ(m, kOpened);
        lib.StartWatcher(port);
        ASSERT_EQ(port.threadRunning.load(), 1);
    }

    // The server hangs up; the open's notice arrives and the watcher is started, as the window
    // does on that notice.
    void HangUpAndTakeTheOpen() {
        close(server_);
        server_ = -1;
        PostedMessage m{};
        ASSERT_TRUE(window.Take(m, kAwait));
        ASSERT_EQ(m, kOpened);
        lib.StartWatcher(port);
    }

    // The server's end of the connection the port made, within kAwait; -1 when none came.
    int Accept() {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(kAwait.count())) == 1)
            server_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return server_;
    }

    // True when the port's end has closed the connection within kAwait (what it sent before
    // is skipped).
    bool ClosedByThePort() const {
        const auto deadline = std::chrono::steady_clock::now() + kAwait;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{server_, POLLIN, 0};
            if (poll(&p, 1, 50) != 1)
                continue;
            char buf[256];
            const ssize_t n = recv(server_, buf, sizeof buf, 0);
            if (n <= 0)
                return n == 0;
        }
        return false;
    }

    bool Send(const std::string& bytes) const {
        return send(server_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }

    const std::string link_ = DosDevicesDir() + "/com" + std::to_string(kCom);
    int listener_ = -1;
    int server_ = -1;
};

// The connection is made off the caller's thread: Open returns while the server has not
// answered yet, and the other ports of the program go on meanwhile.
TEST_F(RemotePortTest, OpenReturnsBeforeTheServerAnswers) {
    lib.Open(&window, settings, port);
    ASSERT_GE(Accept(), 0);
    EXPECT_EQ(port.isOpen.load(), 1) << "open, as a local line is until its watcher runs";
    EXPECT_EQ(port.threadRunning.load(), 0);
    PostedMessage m{};
    EXPECT_FALSE(window.Take(m, kQuiet)) << "nothing is reported before the server answers";

    ASSERT_TRUE(Send(kDoComPort));
    ASSERT_TRUE(window.Take(m, kAwait));
    ASSERT_EQ(m, kOpened);
    lib.StartWatcher(port);
    EXPECT_EQ(port.threadRunning.load(), 1);
    EXPECT_FALSE(lib.LastOpen().fault);
    EXPECT_TRUE(window.boxes.empty());
    ASSERT_TRUE(Send("ok\r\n"));
    ASSERT_TRUE(PumpUntil([&] { return received == "ok\r\n"; })) << "got \"" << received << "\"";
}

// Closing (or opening another port) while the server has not answered ends the open at once:
// the connection goes, and the open reports nothing afterwards.
TEST_F(RemotePortTest, CloseEndsAnOpenUnderWay) {
    lib.Open(&window, settings, port);
    ASSERT_GE(Accept(), 0);
    lib.Close(port);
    EXPECT_EQ(port.isOpen.load(), 0);
    EXPECT_TRUE(ClosedByThePort());
    lib.StartWatcher(port);  // a late notice finds the port closed
    EXPECT_EQ(port.threadRunning.load(), 0);
    PostedMessage m{};
    EXPECT_FALSE(window.Take(m, kQuiet));
    EXPECT_TRUE(window.boxes.empty());
}

// A server that closes before answering: the failure comes with the open's notice, as the
// message and the close notice a local line's failure gives.
TEST_F(RemotePortTest, AFailureAfterTheConnectionIsReportedWhenTheOpenEnds) {
    lib.Open(&window, settings, port);
    ASSERT_GE(Accept(), 0);
    ASSERT_NO_FATAL_FAILURE(HangUpAndTakeTheOpen());
    EXPECT_EQ(port.isOpen.load(), 0);
    EXPECT_EQ(port.threadRunning.load(), 0);
    EXPECT_EQ(lib.LastOpen().fault.kind, DeviceError::HungUp);
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].text, OpenFailureText(lib.LastOpen()));
    EXPECT_NE(window.boxes[0].text.find("the server closed the connection"), std::string::npos);
    PostedMessage m{};
    ASSERT_TRUE(window.Take(m, kAwait));
    EXPECT_EQ(m, kCloseNotice);
}

// A server busy with other lines answers late; one whose line is taken then says so after its
// answer, and the open waits for that. A server that tells the state of its line with its
// answer has the line for this connection: the open ends at once, and what comes later is
// the device's.
struct LateAnswerCase {
    const char* name;
    std::string answer;  // after the server's DO COM-PORT
    DeviceError fault;   // how the open ends when "Port already in use" follows the answer
    friend void PrintTo(const LateAnswerCase& c, std::ostream* os) { *os << c.name; }
};

class LateAnswerTest : public RemotePortTest,
                       public ::testing::WithParamInterface<LateAnswerCase> {};

TEST_P(LateAnswerTest, TheBusyWaitEndsOnlyWhenTheServerHasTheLine) {
    constexpr auto kLate = std::chrono::milliseconds(800);
    constexpr auto kThenBusy = std::chrono::milliseconds(250);  // well within the wait
    lib.Open(&window, settings, port);
    ASSERT_GE(Accept(), 0);
    std::this_thread::sleep_for(kLate);
    ASSERT_TRUE(Send(kDoComPort + GetParam().answer));
    std::this_thread::sleep_for(kThenBusy);
    Send("Port already in use\r\n");
    ASSERT_NO_FATAL_FAILURE(HangUpAndTakeTheOpen());
    EXPECT_EQ(lib.LastOpen().fault.kind, GetParam().fault);
    if (GetParam().fault == DeviceError::Busy) {
        ASSERT_EQ(window.boxes.size(), 1u);
        EXPECT_NE(window.boxes[0].text.find("the server says \"Port already in use\""),
                  std::string::npos)
            << window.boxes[0].text;
    } else {
        EXPECT_TRUE(window.boxes.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Server, LateAnswerTest,
    ::testing::Values(
        LateAnswerCase{"OptionOnly", "", DeviceError::Busy},
        // NOTIFY-MODEMSTATE, as ser2net sends once it has opened its line.
        LateAnswerCase{"WithModemState",
                       std::string{kIac, '\xfa', '\x2c', '\x6b', '\x00', kIac, '\xf0'},
                       DeviceError::None},
        // A NOTIFY-LINESTATE tells the same.
        LateAnswerCase{"WithLineState",
                       std::string{kIac, '\xfa', '\x2c', '\x6a', '\x00', kIac, '\xf0'},
                       DeviceError::None},
        // The answer to a setting is no notice of the line's state.
        LateAnswerCase{"WithOtherSubnegotiation",
                       std::string{kIac, '\xfa', '\x2c', '\x65', '\x00', '\x01', '\xc2', '\x00',
                                   kIac, '\xf0'},
                       DeviceError::Busy}),
    [](const auto& row) { return std::string(row.param.name); });

// What the server sends that decodes to no data at all.
struct NegotiationCase {
    const char* name;
    std::string bytes;
    friend void PrintTo(const NegotiationCase& c, std::ostream* os) { *os << c.name; }
};

class TelnetOnlyInputTest : public RemotePortTest,
                            public ::testing::WithParamInterface<NegotiationCase> {};

// A read that consumed only Telnet's own bytes gives the window nothing, so nothing else would
// ever arm the line again: data after it must still be noticed and arrive.
TEST_P(TelnetOnlyInputTest, LeavesTheLineWatchedForTheDataAfterIt) {
    ASSERT_NO_FATAL_FAILURE(OpenAccepted());
    ASSERT_TRUE(Send(GetParam().bytes));
    ASSERT_TRUE(PumpUntil([&] { return window.Count(kRxNotice) >= 1 && !port.readPending; }))
        << "the watcher noticed the bytes and the read handed the line back";
    PumpUntil([] { return false; }, kQuiet);  // whatever of them came late is taken too
    EXPECT_EQ(received, "");

    const int notices = window.Count(kRxNotice);
    ASSERT_TRUE(Send("data\r\n"));
    ASSERT_TRUE(PumpUntil([&] { return received == "data\r\n"; })) << "got \"" << received << "\"";
    EXPECT_GT(window.Count(kRxNotice), notices);
    EXPECT_EQ(port.isOpen.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Server, TelnetOnlyInputTest,
    ::testing::Values(
        // Several socket reads' worth, none of it data.
        NegotiationCase{"ManyNoOperations", Repeated(kNop, 3000)},
        // RFC 2217's NOTIFY-MODEMSTATE, as a server sends when a modem line changes.
        NegotiationCase{"ModemStateNotice", std::string{kIac, '\xfa', '\x2c', '\x6b', '\x30',
                                                        kIac, '\xf0'}},
        NegotiationCase{"OptionOffer", std::string{kIac, '\xfb', '\x03'}}),
    [](const auto& row) { return std::string(row.param.name); });

// Data and negotiation in one burst: the data is taken whole, and the line is watched after.
TEST_F(RemotePortTest, DataAmongTelnetBytesArrivesWhole) {
    ASSERT_NO_FATAL_FAILURE(OpenAccepted());
    ASSERT_TRUE(Send(Repeated(kNop, 600) + "ab" + Repeated(kNop, 600) + "c" +
                     std::string{kIac, kIac}));  // a doubled IAC is one data byte 0xFF
    ASSERT_TRUE(PumpUntil([&] { return received.size() == 4; })) << "got \"" << received << "\"";
    EXPECT_EQ(received, std::string("abc\xff"));
    ASSERT_TRUE(PumpUntil([&] { return !port.readPending; }));
    ASSERT_TRUE(Send(Repeated(kNop, 10) + "d"));
    ASSERT_TRUE(PumpUntil([&] { return received.size() == 5; })) << "got \"" << received << "\"";
    EXPECT_EQ(received.back(), 'd');
}

// What the server got until it has been quiet for a while.
std::string Drained(int fd) {
    std::string got;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 200) != 1)
            return got;
        char buf[512];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return got;
        got.append(buf, static_cast<size_t>(n));
    }
}

// The server keeps the line's settings for the connection: a configure sends only what
// changed, since every command is preceded by one with the settings the line already has.
TEST_F(RemotePortTest, AConfigureSendsOnlyTheSettingsThatChanged) {
    ASSERT_NO_FATAL_FAILURE(OpenAccepted());
    const std::string setBaud = {kIac, '\xfa', '\x2c', '\x01'};
    const std::string setControl = {kIac, '\xfa', '\x2c', '\x05'};
    const std::string opening = Drained(server_);
    EXPECT_NE(opening.find(setBaud), std::string::npos) << "the open sets the line";
    EXPECT_NE(opening.find(setControl), std::string::npos) << "the open sets the flow control";

    lib.Configure(settings, port);
    const std::string same = Drained(server_);
    EXPECT_EQ(same.find(setBaud), std::string::npos);
    EXPECT_EQ(same.find(setControl), std::string::npos);

    settings.baudCode = 9;  // 19,200 baud
    lib.Configure(settings, port);
    const std::string changed = Drained(server_);
    EXPECT_NE(changed.find(setBaud + std::string("\x00\x00\x4b\x00", 4)), std::string::npos);
    EXPECT_EQ(changed.find(setControl), std::string::npos);
}

// --- Behind ser2net ---------------------------------------------------------------------------

class Ser2netPortTest : public ::testing::Test, protected PortHarness {
protected:
    void SetUp() override {
        if (!Ser2netProcess::Available())
            GTEST_SKIP() << Ser2netProcess::kMissing;
        ASSERT_TRUE(device_.ok());
        server_ = std::make_unique<Ser2netProcess>(std::vector<Ser2netProcess::Line>{
            {device_.slavePath(), Ser2netProcess::Kind::Rfc2217, 115200}});
        ASSERT_TRUE(server_->started()) << server_->error();
        LinkRemote(kCom, server_->Address(0));
        settings.portNumber = kCom;
    }
    void TearDown() override {
        lib.Close(port);
        std::filesystem::remove(DosDevicesDir() + "/com" + std::to_string(kCom));
    }

    PtyLine device_{kCom + 1};  // the device's end; the server opens its slave
    std::unique_ptr<Ser2netProcess> server_;
};

// A configure drains what is still queued before it purges (the engine's end of a command
// goes out at the old settings). The server must put all of it on its line. The device echoes
// as a console does, so the server answers at once and the drain ends as soon as the server's
// system has the bytes, not when the server has handed them to its line.
TEST_F(Ser2netPortTest, ConfigureAfterACommandLosesNoByteOfIt) {
    ASSERT_NO_FATAL_FAILURE(OpenInService());
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable heardMore;
    std::string heard;
    std::thread echo([&] {
        while (!stop) {
            pollfd p{device_.master(), POLLIN, 0};
            if (poll(&p, 1, 10) != 1)
                continue;
            char buf[256];
            const ssize_t n = read(device_.master(), buf, sizeof buf);
            if (n <= 0)
                continue;
            {
                std::lock_guard lock(mutex);
                heard.append(buf, static_cast<size_t>(n));
            }
            heardMore.notify_all();
            (void)!write(device_.master(), buf, static_cast<size_t>(n));
        }
    });
    // Many rounds: the server's own timing decides which purge would meet a command.
    std::string sent;
    for (int i = 0; i < 400; ++i) {
        const std::string command = "r " + std::to_string(i) + "0 80\r";
        if (Put(command) != static_cast<int>(command.size())) {
            ADD_FAILURE() << "the queue refused round " << i;  // the echo must still be joined
            break;
        }
        lib.Configure(settings, port);
        sent += command;
    }
    const std::string end = "end\r";
    Put(end);
    lib.WriteOutput(port);
    sent += end;
    {
        std::unique_lock lock(mutex);
        heardMore.wait_for(lock, kAwait, [&] { return heard.find(end) != std::string::npos; });
    }
    stop = true;
    echo.join();
    EXPECT_EQ(heard, sent);
}

}  // namespace
