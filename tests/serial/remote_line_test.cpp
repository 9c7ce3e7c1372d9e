// Remote ports without a server: the addresses a comN link may name, and what the open says
// for each cause a user can act on.

#include "platform/remote_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "serial/comm.h"

namespace {

struct AddressCase {
    const char* name;
    const char* text;
    std::optional<RemoteAddress> expected;
};

class RemoteAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(RemoteAddressTest, ParsesOnlyWhatALinkMayName) {
    EXPECT_EQ(ParseRemoteAddress(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RemoteAddressTest,
    ::testing::Values(
        AddressCase{"Rfc2217", "rfc2217://rack3:3001", RemoteAddress{RemoteKind::Rfc2217, "rack3", 3001}},
        AddressCase{"RawTcp", "tcp://10.0.0.7:4001", RemoteAddress{RemoteKind::RawTcp, "10.0.0.7", 4001}},
        AddressCase{"Ipv6InBrackets", "tcp://[fd00::7]:65535",
                    RemoteAddress{RemoteKind::RawTcp, "fd00::7", 65535}},
        AddressCase{"Ipv6WithoutBrackets", "tcp://fd00::7:4001", std::nullopt},
        AddressCase{"NoPort", "rfc2217://rack3", std::nullopt},
        AddressCase{"PortZero", "rfc2217://rack3:0", std::nullopt},
        AddressCase{"PortTooHigh", "rfc2217://rack3:65536", std::nullopt},
        AddressCase{"PortLeadingZero", "rfc2217://rack3:03001", std::nullopt},
        AddressCase{"EmptyHost", "tcp://:3001", std::nullopt},
        AddressCase{"Credentials", "tcp://user:secret@rack3:3001", std::nullopt},
        AddressCase{"Path", "tcp://rack3:3001/x", std::nullopt},
        AddressCase{"ControlCharacter", "tcp://rack\x1b:3001", std::nullopt},
        AddressCase{"OtherScheme", "telnet://rack3:3001", std::nullopt},
        AddressCase{"DevicePath", "/dev/ttyUSB0", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RemoteAddressTest, TextAndNameForTheList) {
    const RemoteAddress v6{RemoteKind::Rfc2217, "fd00::7", 3001};
    EXPECT_EQ(v6.HostPort(), "[fd00::7]:3001");
    EXPECT_EQ(v6.Text(), "rfc2217://[fd00::7]:3001");
    EXPECT_EQ(ParseRemoteAddress(v6.Text()), v6);
    EXPECT_STREQ(v6.KindName(), "RFC 2217");
    const RemoteAddress raw{RemoteKind::RawTcp, "h", 1};
    EXPECT_STREQ(raw.KindName(), "raw TCP");
}

struct CauseCase {
    const char* name;
    DeviceError kind;
    bool connected;
    const char* serverSaid;
    const char* expected;
};

class RemoteOpenFailureTest : public ::testing::TestWithParam<CauseCase> {};

TEST_P(RemoteOpenFailureTest, SaysTheAddressAndTheCause) {
    OpenOutcome o;
    o.portNumber = 24;
    o.remote = RemoteAddress{RemoteKind::Rfc2217, "rack3", 3001};
    o.fault = {GetParam().kind, 0};
    o.connected = GetParam().connected;
    o.serverSaid = GetParam().serverSaid;
    EXPECT_EQ(OpenFailureText(o), std::string("Cannot open COM24\nrack3:3001 (RFC 2217): ") +
                                      GetParam().expected);
    EXPECT_EQ(OpenNoteText(o), "");
}

INSTANTIATE_TEST_SUITE_P(
    Causes, RemoteOpenFailureTest,
    ::testing::Values(
        CauseCase{"NameNotResolved", DeviceError::NameNotResolved, false, "",
                  "name not resolved; no address is known for rack3"},
        CauseCase{"Refused", DeviceError::ConnectionRefused, false, "",
                  "connection refused; no server listens on that port"},
        CauseCase{"NoConnection", DeviceError::NoAnswer, false, "", "no answer within 3 seconds"},
        CauseCase{"NoTelnet", DeviceError::NoAnswer, true, "",
                  "no answer to the COM port option within 3 seconds; a raw TCP port is named "
                  "tcp://rack3:3001"},
        CauseCase{"Busy", DeviceError::Busy, true, "Port already in use",
                  "the line is in use; the server says \"Port already in use\""},
        CauseCase{"Closed", DeviceError::HungUp, true, "", "the server closed the connection"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RemoteOpenNoteTest, SaysWhenTheServersSettingsStand) {
    OpenOutcome o;
    o.portNumber = 24;
    o.remote = RemoteAddress{RemoteKind::Rfc2217, "rack3", 3001};
    EXPECT_EQ(OpenNoteText(o), "") << "RFC 2217 sets the line from here";
    o.optionRefused = true;
    EXPECT_NE(OpenNoteText(o).find("refused the COM port option"), std::string::npos);
    o.optionRefused = false;
    o.remote->kind = RemoteKind::RawTcp;
    EXPECT_NE(OpenNoteText(o).find("COM24 (rack3:3001) is raw TCP"), std::string::npos);
}

}  // namespace
