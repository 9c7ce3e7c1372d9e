// CCommLib against the device simulator: a paced device at its own line rate.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "serial/comm.h"
#include "serial/port_harness.h"
#include "support/sim_process.h"

using namespace std::chrono_literals;

namespace {

// Runs the port library against a simulator process, once for a full monitor reply and once for a
// device that exits after answering. Each test points the settings at the simulator's port before
// opening. Put only queues the command; PumpUntil then sends it and gathers the reply in received.
class CommSimTest : public ::testing::Test, protected PortHarness {
protected:
    // Also runs after a test has closed the port itself; closing a closed port does nothing.
    void TearDown() override { lib.Close(port); }
};

TEST_F(CommSimTest, AMonitorReadComesBackThroughTheWatcher) {
    SimProcess sim({"--dialect", "monitor"});
    ASSERT_TRUE(sim.started()) << sim.error();
    settings.portNumber = static_cast<uint16_t>(sim.comNumber());
    settings.baudCode = 12;
    OpenInService();

    // Read 16 bytes at device address 0x20: echo, "\n701\r\n", "xx " per byte, "\r\n".
    const std::string command = "r 20 10\r";
    ASSERT_EQ(Put(command), static_cast<int>(command.size()));
    // Echo 8, status 6, data 3 * 16 = 48, final line end 2: 64 bytes.
    const size_t replyLength = 3 * 16 + command.size() + 8;
    ASSERT_TRUE(PumpUntil([&] { return received.size() >= replyLength; })) << received;
    // The wait above accepts a longer reply, so a quiet spell must bring no 65th byte.
    EXPECT_FALSE(PumpUntil([&] { return received.size() > replyLength; }, kQuiet));
    EXPECT_EQ(received.substr(0, command.size() + 6), command + "\n701\r\n");
    EXPECT_EQ(received.substr(replyLength - 2), "\r\n");
    EXPECT_GE(window.Count(kRxNotice), 1);
    EXPECT_EQ(window.Count(kCloseNotice), 0);

    lib.Close(port);
    sim.Stop();
    EXPECT_EQ(sim.Transcript(), command);
}

TEST_F(CommSimTest, ADeviceThatDiesGivesOneCloseNoticeAndNoSpin) {
    SimProcess sim({"--dialect", "monitor", "--die-after", "1"});
    ASSERT_TRUE(sim.started()) << sim.error();
    settings.portNumber = static_cast<uint16_t>(sim.comNumber());
    OpenInService();

    ASSERT_EQ(Put("r\r"), 2);
    ASSERT_TRUE(PumpUntil([&] { return window.Count(kCloseNotice) == 1; })) << received;
    EXPECT_EQ(received, "r\r\n") << "the answer before the hang-up";

    // A watcher looping on the dead line would burn about 0.3 s of CPU during the 300 ms wait.
    const double cpuBefore = ProcessCpuSeconds();
    EXPECT_FALSE(window.WaitForCount(kCloseNotice, 2, 300ms));
    EXPECT_LT(ProcessCpuSeconds() - cpuBefore, 0.1) << "the dead line is being spun on";
    EXPECT_EQ(sim.WaitForExit(5000), 0);
}

}  // namespace
