// CCommLib over a network line: the test plays a Telnet server (RFC 2217) on loopback and
// holds the server's end of the connection.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

#include "platform/port_paths.h"
#include "serial/comm.h"
#include "serial/port_harness.h"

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

    bool Send(const std::string& bytes) const {
        return send(server_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }

    const std::string link_ = DosDevicesDir() + "/com" + std::to_string(kCom);
    int listener_ = -1;
    int server_ = -1;
};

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

}  // namespace
