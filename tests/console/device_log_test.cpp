// The device log: escaping, the masking of secrets in what a write sends and a read gets, its
// bounds, what its last command suggests, and the log a session keeps of whole operations on
// a manual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "config/env_image.h"
#include "config/factory.h"
#include "config/string_ids.h"
#include "config/string_table.h"
#include "console/device_log.h"
#include "console/device_session.h"
#include "console/dialects.h"
#include "console/fake_device.h"
#include "console/fake_host.h"
#include "console/fake_port.h"

namespace {

// The bytes are a std::string because one row holds a zero byte, which needs an explicit length to
// survive.
struct EscapeRow {
    const char* name;
    std::string bytes;
    std::string shown;
};

TEST(DeviceLog, ShowsControlBytesEscaped) {
    const EscapeRow rows[] = {
        {"printable", "r a0 80", "r a0 80"},
        {"line ends", "\r\n701\r\n", "\\r\\n701\\r\\n"},
        {"other control bytes", std::string("\x00\x1b\x7f", 3), "\\x00\\x1B\\x7F"},
        {"high bytes", "\xff\x80", "\\xFF\\x80"},
        {"a backslash stays readable", "a\\b", "a\\\\b"},
    };
    for (const EscapeRow& row : rows)
        EXPECT_EQ(DeviceLog::Escape(row.bytes), row.shown) << row.name;
}

struct MaskRow {
    const char* name;
    std::string command;
    std::string shown;
};

// Masking goes by image offset, not by position in the command. In the one-byte row, shell address
// 053 is offset 83, the last byte of the device password, so aa is hidden while bb at offset 84
// stays visible.
TEST(DeviceLog, WriteCommandsShowTheirSecretBytesAsACount) {
    const MaskRow rows[] = {
        // Monitor address 0x60 is image offset 64: offsets 72-79 are the device password's.
        {"monitor chunk into the password",
         "!w 60 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\r",
         "!w 60 00 01 02 03 04 05 06 07 <8 secret bytes>\\r"},
        {"monitor chunk clear of secrets", "!w 40 01 02\r", "!w 40 01 02\\r"},
        // Shell address = image offset: 112-115 plain, 116-123 the account password, 124+.
        {"shell chunk across the account password", "WH 070 000102030405060708090a0b0c0d0e0f\r",
         "WH 070 00010203<8 secret bytes>0c0d0e0f\\r"},
        {"one secret byte", "WH 053 aabb\r", "WH 053 <1 secret byte>bb\\r"},
        {"not a write command", "r a0 80\r", "r a0 80\\r"},
        {"a malformed write is only escaped", "!w 60 zz\r", "!w 60 zz\\r"},
    };
    for (const MaskRow& row : rows)
        EXPECT_EQ(DeviceLog::MaskedCommand(row.command), row.shown) << row.name;
}

// Checks the two bounds separately: the first log is limited by its number of entries, the second
// by the bytes of their texts. Each has the other limit set too high to interfere.
TEST(DeviceLog, KeepsOnlyTheLastEntriesWithinItsBounds) {
    DeviceLog log(5, 1000);
    log.BeginOperation("read");
    for (int i = 0; i < 20; ++i)
        log.Note("note " + std::to_string(i));
    // Twenty notes follow the operation's own entry, so with room for five only notes 15 to 19
    // remain and the heading is dropped with the rest.
    ASSERT_EQ(log.Entries().size(), 5u);
    EXPECT_EQ(log.Entries().back().text, "note 19");
    EXPECT_EQ(log.Entries().front().text, "note 15");

    DeviceLog small(100, 64);
    small.BeginOperation("read");
    for (int i = 0; i < 300; ++i)
        small.Received(static_cast<uint8_t>('a' + i % 26));
    // Received bytes may still be gathering in an unfinished entry; flushing puts them in the list
    // before the sizes are added up.
    small.Flush();
    std::size_t bytes = 0;
    for (const DeviceLogEntry& e : small.Entries())
        bytes += e.text.size();
    EXPECT_LE(bytes, 64u);
    // An empty log would also meet the size limit, so this rules out a log that drops everything.
    EXPECT_FALSE(small.Entries().empty());
}

TEST(DeviceLog, StampsEntriesSinceTheCommandStarted) {
    // The clock starts at a value other than zero to show that stamps are relative to the start of
    // the operation: 5000 becomes 0 ms, and the send at 5012 becomes 12 ms.
    int64_t now = 5000;
    DeviceLog log;
    log.SetClock([&] { return now; });
    std::vector<std::string> heard;
    log.SetListener([&](const std::string& line) { heard.push_back(line); });
    log.BeginOperation("read");
    now += 12;
    log.Sent(reinterpret_cast<const uint8_t*>("r\r"), 2);
    now += 3;
    for (char c : std::string("r\r\n> "))
        log.Received(static_cast<uint8_t>(c));
    // The flush comes at 55 ms, yet the received entry must be stamped 15 ms, when its bytes came
    // in.
    now += 40;
    EXPECT_EQ(heard.size(), 2u) << "received bytes make an entry once they stop";
    log.Flush();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0], "      0 ms - read");
    EXPECT_EQ(heard[1], "     12 ms > r\\r");
    EXPECT_EQ(heard[2], "     15 ms < r\\r\\n> ");
}

// One conversation and the advice it should lead to. The order of the exchange matters, because
// the same reply means different things depending on which probe came before it.
struct SuggestRow {
    const char* name;
    std::vector<std::pair<bool, std::string>> exchange;  // sent (true) or received
    LogSuggestion expected;
};

// Silence after a send means no answer. A shell prompt after the monitor probe, or the monitor's
// refusal after the shell probe, points to the other dialect, unless the shell was then found.
// Other received bytes fall back to the baud rate.
TEST(DeviceLog, SuggestsWhatTheLastCommandsAnswersShow) {
    const std::string monitorProbe(dialect::kMonitorProbe);
    const std::string shellProbe(dialect::kShellProbe);
    const SuggestRow rows[] = {
        {"nothing came back", {{true, monitorProbe}, {true, shellProbe}}, LogSuggestion::kNoAnswer},
        {"garbage at the wrong rate",
         {{true, monitorProbe}, {false, "\xf8\x80\x00\xfe"}, {true, shellProbe}},
         LogSuggestion::kBaudRate},
        {"printable bytes but no answer",
         {{true, monitorProbe}, {false, "hello"}},
         LogSuggestion::kBaudRate},
        {"a shell prompt to the monitor probe",
         {{true, monitorProbe}, {false, "\r\nC1: unknown command\r\nmsh>"}},
         LogSuggestion::kOtherDialect},
        {"a shell's refusal of the monitor probe, then the shell probe unanswered",
         {{true, monitorProbe}, {false, "r\r\nr: unknown command\r\nmsh>"}, {true, shellProbe}},
         LogSuggestion::kOtherDialect},
        {"a shell's refusal of the monitor probe, then the shell found: no dialect mix-up",
         {{true, monitorProbe},
          {false, "r\r\nr: unknown command\r\nmsh>"},
          {true, shellProbe},
          {false, "\r\nmsh>C1\r\nC1: unknown command\r\nmsh>"},
          {true, "env xconfig\r"}},
         LogSuggestion::kBaudRate},
        {"the monitor's refusal to the shell probe",
         {{true, monitorProbe}, {true, shellProbe}, {false, "\rC1\r\n802\r\n"}},
         LogSuggestion::kOtherDialect},
        {"the shell's own prompt to the shell probe is no dialect mix-up",
         {{true, shellProbe}, {false, "garbage msh>"}},
         LogSuggestion::kBaudRate},
        {"the shell's prompt running on past the echo taken for the monitor's answer",
         {{true, monitorProbe},
          {false, "r\r\nr: unknow"},
          {true, "r 20 80\r"},
          {false, "n command\r\nmsh>"}},
         LogSuggestion::kOtherDialect},
        {"a shell device's answers after an unanswered monitor probe are no mix-up",
         {{true, monitorProbe},
          {true, shellProbe},
          {false, "\r\nC1: unknown command\r\nmsh>"},
          {true, "env xconfig\r"}},
         LogSuggestion::kBaudRate},
        {"a port that did not open sent nothing", {}, LogSuggestion::kNone},
    };
    for (const SuggestRow& row : rows) {
        DeviceLog log;
        log.BeginOperation("an earlier command");
        log.Received('x');  // an earlier command's answer does not count
        // Starting a new operation must discard the x from the earlier one; if it still counted,
        // the row where nothing came back would no longer look silent.
        log.BeginOperation("read");
        for (const auto& [sent, bytes] : row.exchange) {
            if (sent)
                log.Sent(reinterpret_cast<const uint8_t*>(bytes.data()),
                         static_cast<int>(bytes.size()));
            else
                for (char c : bytes)
                    log.Received(static_cast<uint8_t>(c));
        }
        // There is no flush before this call, so bytes still waiting to become an entry must count
        // towards the suggestion too.
        EXPECT_EQ(log.Suggest(), row.expected) << row.name;
    }
    EXPECT_EQ(DeviceLog().Suggest(), LogSuggestion::kNone) << "no command logged";
}

TEST(DeviceLog, TheReportLeadsWithTheSuggestionInTheInterfaceLanguage) {
    DeviceLog log;
    log.BeginOperation("read");
    log.Sent(reinterpret_cast<const uint8_t*>("r\r"), 2);
    const std::string report = DeviceLogReport(log);
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // report begins with the suggestion. The expected text is loaded by id, which makes the check
    // hold in whichever interface language is set.
    EXPECT_EQ(report.rfind(LoadString(ids::kLogSuggestsNoAnswer), 0), 0u) << report;
    EXPECT_NE(report.find(LoadString(ids::kLogHeading)), std::string::npos);
    EXPECT_NE(report.find("> r\\r"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// The session's log

class SessionLog : public ::testing::Test {
protected:
    // The host and the session refer to each other, so the host is attached only after the session
    // exists. Taking the log's clock from the host makes its stamps follow the manual time.
    SessionLog() {
        host.Attach(&session);
        session.Log().SetClock([this] { return host.Now(); });
    }
    // Moves the manual clock one step at a time until the session is idle, then runs what is still
    // queued. The cap of 20000 steps keeps a stuck session from hanging the test. A failed
    // assertion here leaves only this helper, so callers still check how the operation ended.
    void RunUntilEnded() {
        for (int t = 0; t < 20000 && session.Busy(); ++t)
            ASSERT_TRUE(host.Advance(1));
        ASSERT_TRUE(host.RunPending());
    }
    // Asks for far more lines than a test produces, so it gets all the log still holds.
    std::string AllLines() const {
        std::string all;
        for (const std::string& line : session.Log().Tail(100000))
            all += line + "\n";
        return all;
    }

    // Declaration order matters: the port and the session are built with references to the host,
    // and the session's callback hands out the port, so the session must come last and be
    // destroyed first.
    FakeHost host;
    FakePort port{host};
    DeviceSession session{host, host, &host, [this](CommPortOps&) -> PortOps& { return port; }};
};

// Secret spans filled with a byte found nowhere else in the image.
EnvImage ImageWithMarkedSecrets() {
    EnvImage image;
    // The steps must stay in this order. The startup image is filled first, stray 0xC3 bytes are
    // then replaced, and only after that are the secret spans marked; replacing later would wipe
    // out the marks.
    FillStartupImage(image);
    for (std::size_t i = 32; i < EnvImage::kSize; ++i)
        if (image.bytes[i] == 0xC3)
            image.bytes[i] = 0x11;
    auto mark = [&](std::size_t begin, std::size_t size) {
        std::fill_n(image.bytes.begin() + static_cast<std::ptrdiff_t>(begin), size, 0xC3);
    };
    mark(env::kDevicePassword, env::kDevicePasswordSize);
    mark(env::kAccountPassword, env::kAccountPasswordSize);
    mark(env::kWep64Keys, 4 * env::kWep64EntrySize);
    mark(env::kWep128Keys, 4 * env::kWep128EntrySize);
    return image;
}

// Adds up the counts in all masked spans of the text, singular or plural, so a secret split over
// several write commands still gives its full size.
int SecretBytesCounted(const std::string& text) {
    static const std::regex count(R"(<(\d+) secret bytes?>)");
    int total = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), count);
         it != std::sregex_iterator(); ++it)
        total += std::stoi((*it)[1]);
    return total;
}

// Lower-casing first catches the marker both in a command's hex digits and in an escaped byte such
// as \xC3. The search ignores byte boundaries, so neighbouring bytes like 0c 3f printed without a
// space would match as well.
bool ShowsMarkedByte(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text.find("c3") != std::string::npos;
}

TEST_F(SessionLog, AMonitorWriteAndReadNeverShowTheSecrets) {
    FakeMonitor device;
    FillStartupImage(device.image);
    // Passing a reference makes the port talk to this very device, so the image it receives can be
    // inspected afterwards. The device must outlive the operations.
    port.device = std::ref(device);
    session.OpenPort(1);
    ASSERT_TRUE(host.RunPending());
    const EnvImage image = ImageWithMarkedSecrets();
    ASSERT_TRUE(session.WriteImage(image));
    RunUntilEnded();
    ASSERT_EQ(host.ended, (std::vector<bool>{true}));
    // Without this, a write that skipped the secrets would pass the masking checks for the wrong
    // reason.
    ASSERT_EQ(device.image.bytes[env::kDevicePassword], 0xC3) << "the secrets did go out";
    const std::string written = AllLines();
    EXPECT_FALSE(ShowsMarkedByte(written)) << written;
    // Each secret byte is to be counted once: 12 for the device password, 8 for the account
    // password, 24 for four 64-bit key entries and 56 for four 128-bit ones, 100 in all.
    EXPECT_EQ(SecretBytesCounted(written), 12 + 8 + 24 + 56) << written;

    ASSERT_TRUE(session.Read());
    RunUntilEnded();
    ASSERT_TRUE(session.ImageValid());
    const std::string read = AllLines();
    EXPECT_FALSE(ShowsMarkedByte(read)) << read;
    EXPECT_NE(read.find("- read"), std::string::npos);
    EXPECT_NE(read.find("< r a0 80\\r\\n701\\r\\n"), std::string::npos) << read;
}

TEST_F(SessionLog, AShellWriteAndItsDumpNeverShowTheSecrets) {
    FakeShell device;
    FillStartupImage(device.image);
    port.device = std::ref(device);
    session.OpenPort(1);
    ASSERT_TRUE(host.RunPending());
    ASSERT_TRUE(session.WriteImage(ImageWithMarkedSecrets()));
    RunUntilEnded();
    ASSERT_TRUE(session.Read());  // the dump carries them back
    RunUntilEnded();
    ASSERT_EQ(host.ended, (std::vector<bool>{true, true}));
    ASSERT_TRUE(session.ImageValid());
    // Shows that the dump really brought the secrets back, so their absence from the log is due to
    // masking.
    ASSERT_EQ(session.Image().bytes[env::kWep128Keys], 0xC3);
    const std::string all = AllLines();
    EXPECT_NE(all.find("> RA 00\\r"), std::string::npos) << all;
    EXPECT_FALSE(ShowsMarkedByte(all)) << all;
    // The log now covers both the write and the read, yet the total stays at 100 rather than 200:
    // the dump is not expected to add counts of its own.
    EXPECT_EQ(SecretBytesCounted(all), 12 + 8 + 24 + 56) << all;
}

// No device is connected to the port, so both probes go out and nothing returns. The read must end
// as failed, with the probes and the line rate on record.
TEST_F(SessionLog, ASilentDeviceLeavesBothProbesUnansweredAndSaysCheckTheCable) {
    session.OpenPort(1);
    ASSERT_TRUE(host.RunPending());
    ASSERT_TRUE(session.Read());
    RunUntilEnded();
    ASSERT_EQ(host.ended, (std::vector<bool>{false}));
    EXPECT_EQ(session.Log().Suggest(), LogSuggestion::kNoAnswer);
    const std::string all = AllLines();
    EXPECT_NE(all.find("> r\\r"), std::string::npos) << all;
    EXPECT_NE(all.find("> \\rC1\\r"), std::string::npos) << all;
    EXPECT_NE(all.find("- line at 19200 baud"), std::string::npos) << all;
}

TEST_F(SessionLog, AShellAnswerToTheMonitorProbeSuggestsTheOtherDialect) {
    // Answers every command with the shell's refusal, at whatever rate it is asked.
    port.device = [](const std::string&) { return std::string("\r\nmsh>"); };
    session.OpenPort(1);
    ASSERT_TRUE(host.RunPending());
    ASSERT_TRUE(session.Read());
    RunUntilEnded();
    ASSERT_EQ(host.ended, (std::vector<bool>{false}));
    EXPECT_EQ(session.Log().Suggest(), LogSuggestion::kOtherDialect) << AllLines();
}

}  // namespace

// Received bytes become an entry only once they stop, so the session has to flush the last answer
// before it reports the end. Otherwise a listener would miss the final line.
TEST_F(SessionLog, TheListenerHasHeardTheLastAnswerWhenTheOperationEnds) {
    FakeMonitor device;
    FillStartupImage(device.image);
    port.device = std::ref(device);
    std::vector<std::string> heard;
    session.Log().SetListener([&](const std::string& line) { heard.push_back(line); });
    session.OpenPort(1);
    ASSERT_TRUE(host.RunPending());
    ASSERT_TRUE(session.Read());
    RunUntilEnded();
    ASSERT_EQ(host.ended, (std::vector<bool>{true}));
    ASSERT_FALSE(heard.empty());
    // Asking for one line more than was heard makes any entry the listener missed appear as an
    // extra line and break the equality.
    EXPECT_EQ(heard, session.Log().Tail(heard.size() + 1)) << "every entry, none left pending";
    EXPECT_NE(heard.back().find("< r 1a0 60\\r\\n701\\r\\n"), std::string::npos) << heard.back();
}
