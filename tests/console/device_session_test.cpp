// The device session on a manual clock, with a scripted port: the Open and Close commands, the
// start of the window, the guards of the device commands and the end of every operation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/control_ids.h"
#include "config/factory.h"
#include "config/image_codec.h"
#include "config/string_table.h"
#include "console/device_session.h"
#include "console/fake_device.h"
#include "console/fake_host.h"
#include "console/fake_port.h"

namespace {

// A test starts with its own host, port and session. The host stands in for the clock, the message
// queue and the window, and logs what reaches it; the port passes commands to `device` and takes
// the returned text as the answer. Until a test sets `device`, commands go unanswered.
class SessionFake : public ::testing::Test {
protected:
    // Attaching waits for the constructor body because `session` is the last member built; only
    // here does its address name a finished object.
    SessionFake() { host.Attach(&session); }

    // Opens COMn and lets the posted outcome in.
    void Open(int com) {
        // OpenPort leaves its outcome in the host's queue, so without the RunPending below a test
        // would still see the state from before the open.
        session.OpenPort(com);
        ASSERT_TRUE(host.RunPending());
    }
    // Steps the clock by 1 ms so that it stops on the tick that ends the operation, then delivers
    // what that tick posted. Running into `limitMs` is not itself a failure: callers must check
    // `host.ended` or the image to know that the operation finished.
    void RunUntilEnded(int limitMs = 20000) {
        for (int t = 0; t < limitMs && session.Busy(); ++t)
            ASSERT_TRUE(host.Advance(1));
        ASSERT_TRUE(host.RunPending());
    }

    // Keep these three in this order: `port` is built from `host`, and `session` uses both, so it
    // has to be built last and destroyed first.
    FakeHost host;
    FakePort port{host};
    // The factory ignores the CommPortOps it is offered and returns the scripted port by
    // reference, so the session drives the same object that the tests inspect.
    DeviceSession session{host, host, &host, [this](CommPortOps&) -> PortOps& { return port; }};
};

TEST_F(SessionFake, InitializeShowsTheStartupImageWithTheDeviceCommandsOff) {
    session.Form().m_portCount = 2;
    session.Initialize();
    EXPECT_FALSE(session.ImageValid());
    EXPECT_FALSE(session.MonitorDialect());
    EXPECT_EQ(session.Form().m_modeSel, 1) << "ATC, as the start-up image holds";
    EXPECT_EQ(session.Form().m_portSel, 0) << "the first COM port selected";
    EXPECT_EQ(host.updateData.front(), false);
    EXPECT_EQ(host.updateData.back(), false);
    // `at` throws for a control that was never set, so this loop demands an explicit disable for
    // each id, not just the absence of an enable.
    for (int id :
         {ctl::kRead, ctl::kWrite, ctl::kChangePwd, ctl::kInitEnv, ctl::kBaudrate, ctl::kClose})
        EXPECT_FALSE(host.enabled.at(id)) << id;
    EXPECT_EQ(host.enabled.count(ctl::kOpen), 0u) << "Open is the port commands' own";
    EXPECT_EQ(host.labels.at(ctl::kLabelPeerIp), 106);
    const CommSettings& s = session.Settings();
    EXPECT_EQ(s.baudCode, 12);
    EXPECT_EQ(s.parityCode, 3);
    EXPECT_EQ(s.dataBitsCode, 4);
    EXPECT_EQ(s.stopBitsCode, 1);
    EXPECT_EQ(s.flowCode, 3);
    EXPECT_TRUE(host.ActiveTimers().empty()) << "an idle window needs no timer";
}

TEST_F(SessionFake, OpenSamePortReconfiguresAnotherPortReopens) {
    Open(5);
    ASSERT_TRUE(session.PortInService());
    EXPECT_EQ(session.PortNumber(), 5);
    EXPECT_EQ(port.opened, (std::vector<uint16_t>{5}));
    EXPECT_EQ(port.baudCode, 12);
    EXPECT_EQ(host.applied.back(), PortOpenedControls());

    // Cleared so that the comparison below sees only what the second open of COM5 does: one
    // configure with baud code 12, no close and no new open.
    port.configures.clear();
    Open(5);
    EXPECT_EQ(port.opened.size(), 1u) << "the same port stays open";
    EXPECT_EQ(port.configures, (std::vector<uint16_t>{12}));
    EXPECT_EQ(port.closes, 0);

    Open(6);
    EXPECT_EQ(port.closes, 1);
    EXPECT_EQ(port.opened, (std::vector<uint16_t>{5, 6}));
    EXPECT_EQ(session.PortNumber(), 6);
    EXPECT_TRUE(session.PortInService());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SessionFake, FailedOpenEndsInTheDeferredCloseThatResetsTheButtons) {
    port.refuseOpen = true;
    Open(7);
    // The posted failure has been handled by now, but the close that follows it runs on a timer,
    // so the clock must move before the buttons change.
    ASSERT_TRUE(host.Advance(1));
    EXPECT_FALSE(session.PortInService());
    EXPECT_EQ(host.applied.back(), PortClosedControls());
    EXPECT_FALSE(session.Read()) << "nothing to read from";
    EXPECT_FALSE(host.progressOpen);
}

TEST_F(SessionFake, CloseIsDeferredAndOnlyForAPortInService) {
    session.ClosePort();
    EXPECT_TRUE(host.RunPending());
    EXPECT_TRUE(host.applied.empty()) << "no port, nothing to close";

    Open(3);
    FakeMonitor device;
    port.device = std::ref(device);
    // The read loads an image first; otherwise the ImageValid check after the close would hold
    // even if closing left the image alone.
    ASSERT_TRUE(session.Read());
    RunUntilEnded();
    ASSERT_TRUE(session.ImageValid());
    session.ClosePort();
    EXPECT_TRUE(port.isOpen) << "the close waits for its timer";
    ASSERT_TRUE(host.Advance(1));
    EXPECT_FALSE(port.isOpen);
    EXPECT_FALSE(session.ImageValid());
    EXPECT_EQ(host.applied.back(), PortClosedControls());
    EXPECT_TRUE(host.messages.empty()) << "no operation ran";
}

TEST_F(SessionFake, EachOperationEndsOnceAndSaysHow) {
    Open(1);
    FakeMonitor device;
    FillStartupImage(device.image);
    port.device = std::ref(device);

    ASSERT_TRUE(session.Read());
    EXPECT_TRUE(session.Busy());
    EXPECT_FALSE(session.Read()) << "one operation at a time";
    EXPECT_FALSE(session.Write());
    EXPECT_FALSE(session.InitializeEnv());
    RunUntilEnded();
    // A single entry also shows that the three refused commands above reported no end of their
    // own.
    EXPECT_EQ(host.ended, (std::vector<bool>{true}));
    EXPECT_TRUE(session.MonitorDialect());

    ASSERT_TRUE(session.Write());
    RunUntilEnded();
    ASSERT_TRUE(session.InitializeEnv());
    RunUntilEnded();
    EXPECT_EQ(host.ended, (std::vector<bool>{true, true, true}));

    port.device = nullptr;  // the device goes silent
    ASSERT_TRUE(session.Read());
    RunUntilEnded();
    EXPECT_EQ(host.ended, (std::vector<bool>{true, true, true, false}));
    // The count covers the whole test, so the three successful operations showed no message and
    // this one belongs to the silent read.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, LoadString(1104));
    EXPECT_TRUE(host.ActiveTimers().empty());
}

TEST_F(SessionFake, WriteImageSendsOffsets32To479AsTheyAreWithoutTheForm) {
    Open(1);
    FakeMonitor device;
    FillStartupImage(device.image);
    // `std::ref` makes the port write into this very object. A copy would take the writes instead,
    // and `device.image` would never show them.
    port.device = std::ref(device);
    ASSERT_TRUE(session.Read());
    RunUntilEnded();
    // Copied before the write, as the reference for the leading bytes that WriteImage must leave
    // as the device had them.
    const EnvImage identity = device.image;

    // Bytes the encoder would rewrite: an SSID copy that differs, a rate no list item holds, a
    // comment behind a clear comment flag, an address the local IP check refuses.
    EnvImage file;
    // Gives neighbouring offsets different values, so a shifted chunk shows: offset 36 holds 255,
    // and offset 37 wraps from 262 to 6. The setters below must come after this loop, which would
    // overwrite their fields.
    for (std::size_t i = 0; i < EnvImage::kSize; ++i)
        file.bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    file.SetSsid("first");
    file.SetSsidCopy("second");
    file.SetBaudRate(230400);
    file.Set(env::kCommentFlag, 0);
    file.SetComment("kept");
    file.SetLocalIp(0);
    ASSERT_TRUE(session.WriteImage(file));
    RunUntilEnded();
    EXPECT_EQ(host.ended.back(), true);
    for (std::size_t i = 0; i < EnvImage::kSize; ++i) {
        // Below `kFirstWritten` the device must keep its old byte; from there on it must hold the
        // file's byte, including the fields an encoder would have changed.
        const uint8_t expected = i < env::kFirstWritten ? identity.bytes[i] : file.bytes[i];
        ASSERT_EQ(device.image.bytes[i], expected) << "offset " << i;
    }
    EXPECT_TRUE(host.messages.empty()) << "no local IP check";
    EXPECT_EQ(session.Image().bytes[4], identity.bytes[4]) << "the session keeps its identity";

    port.device = nullptr;
    // No time passes between these two calls, so the first write is still running when the second
    // is refused.
    EXPECT_TRUE(session.WriteImage(file));
    EXPECT_FALSE(session.WriteImage(file)) << "one operation at a time";
}

TEST_F(SessionFake, WriteRefusedByTheLocalIpCheckStartsNothing) {
    Open(1);
    session.Form().m_localIp = 0;
    session.Form().m_subnetIp = 0xFF000000;
    EXPECT_FALSE(session.Write());
    EXPECT_FALSE(session.Busy());
    // Neither the queue nor the clock has run since Write, so the message and the move of focus
    // happen inside the call that returns false.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, LoadString(1105));
    EXPECT_EQ(host.focused, ctl::kLocalIp);
    EXPECT_TRUE(host.ended.empty());
    EXPECT_TRUE(port.wire.empty());
}

TEST_F(SessionFake, OpeningAnotherPortDuringAnOperationEndsIt) {
    Open(1);
    ASSERT_TRUE(session.Read());
    ASSERT_TRUE(host.RunPending());
    Open(2);
    EXPECT_FALSE(session.Busy());
    EXPECT_FALSE(host.progressOpen);
    EXPECT_EQ(host.ended, (std::vector<bool>{false}));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, LoadString(1104));
    EXPECT_TRUE(session.PortInService());
    EXPECT_EQ(session.PortNumber(), 2);
    // Long enough to expose a leftover timer: an unanswered read gives up after 1,000 ms for the
    // monitor probe plus 3,000 ms for the shell probe.
    ASSERT_TRUE(host.Advance(10000));
    EXPECT_EQ(host.messages.size(), 1u) << "the old operation's timer is gone";
}

TEST_F(SessionFake, ShutdownClosesThePortAndStopsEverythingSilently) {
    Open(1);
    ASSERT_TRUE(session.Read());
    ASSERT_TRUE(host.RunPending());
    // Taken while the read is running. An unchanged sum after Shutdown shows that it neither set
    // buttons nor moved form data.
    const std::size_t viewCalls = host.applied.size() + host.updateData.size();
    session.Shutdown();
    EXPECT_FALSE(port.isOpen);
    EXPECT_FALSE(session.Busy());
    EXPECT_TRUE(host.ActiveTimers().empty());
    EXPECT_EQ(host.applied.size() + host.updateData.size(), viewCalls);
    EXPECT_TRUE(host.messages.empty());
    // Opening another port reports the interrupted operation as failed; Shutdown drops it without
    // any report.
    EXPECT_TRUE(host.ended.empty());

    // Nothing of the dropped operation stays behind to hold up the next.
    Open(1);
    FakeMonitor device;
    port.device = std::ref(device);
    ASSERT_TRUE(session.Read());
    RunUntilEnded();
    // The only entry comes from the new read, so the dropped one did not report late either.
    EXPECT_EQ(host.ended, (std::vector<bool>{true}));
}

}  // namespace
