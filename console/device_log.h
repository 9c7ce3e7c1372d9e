#pragma once
// DeviceLog: the last exchanges of a device session with its device, for the person who has to
// find out why a device did not answer. Each entry is what was sent, what came back or a note
// of the session's own (the line's rate, the command that started), stamped with the
// milliseconds since the command started. Control bytes are shown escaped (\r, \n, \xNN), and
// the bytes of a write command that carry the device password, the account password or the
// WEP keys appear as their count only ("<N secret bytes>"), so the log can be shown, copied and
// saved as it is.
//
// Bounded: at most maxEntries entries and maxBytes bytes of text; the oldest go first.
//
// LoggingPortOps sits between the engine and the port operations and feeds the log; the
// session owns both. Qt-free; one thread (the window's).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/forwarding_port_ops.h"
#include "console/port_ops.h"

struct DeviceLogEntry {
    enum class Kind { kSent, kReceived, kNote };
    Kind kind = Kind::kNote;
    int64_t ms = 0;     // since the command started
    std::string text;   // escaped, secrets counted
    int operation = 0;  // which command it belongs to, counting from 1
};

// What the log's last command suggests about a device that did not answer.
enum class LogSuggestion {
    kNone,          // nothing to suggest (no command logged, or nothing sent)
    kNoAnswer,      // nothing came back: the cable, the port, the power
    kBaudRate,      // bytes came back but no answer: another baud rate
    kOtherDialect,  // the other console dialect's answer came back
};

class DeviceLog {
public:
    using Clock = std::function<int64_t()>;  // milliseconds, any origin
    using Listener = std::function<void(const std::string& line)>;

    static constexpr std::size_t kDefaultEntries = 400;
    static constexpr std::size_t kDefaultBytes = 64 * 1024;

    explicit DeviceLog(std::size_t maxEntries = kDefaultEntries,
                       std::size_t maxBytes = kDefaultBytes);

    // A clock other than the steady clock (the tests' manual one).
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    // Gets each entry's line once the entry is complete; one listener, replaced by the next.
    void SetListener(Listener listener) { listener_ = std::move(listener); }

    // A command starts: the time origin moves to now and `what` is noted.
    void BeginOperation(std::string_view what);
    void Note(std::string_view text);
    // A command that went out; a write command's secret bytes are counted, not shown.
    // Notes where the answer will carry image bytes (a read chunk, the shell dump).
    void Sent(const uint8_t* bytes, int length);
    // A byte that came in; the digits of secret image bytes in a read answer or in the echo of
    // a write command show as '*'. What comes in until something else is logged makes one
    // entry, complete then or at Flush (the session flushes at an operation's end).
    void Received(uint8_t byte);
    void Flush();

    const std::deque<DeviceLogEntry>& Entries() const { return entries_; }
    // The last `count` entries' lines, oldest first, the received bytes not yet flushed too.
    std::vector<std::string> Tail(std::size_t count) const;
    LogSuggestion Suggest() const;

    static std::string Line(const DeviceLogEntry& entry);
    // Printable ASCII as it is (a backslash doubled), \r, \n, else \xNN.
    static std::string Escape(std::string_view bytes);
    // A command as the log shows it: a monitor or shell write command with the bytes at the
    // secret image offsets replaced by "<N secret bytes>", any other command escaped.
    static std::string MaskedCommand(std::string_view command);

private:
    void Add(DeviceLogEntry::Kind kind, std::string text);
    int64_t Elapsed() const;

    std::size_t maxEntries_;
    std::size_t maxBytes_;
    std::size_t bytes_ = 0;
    std::deque<DeviceLogEntry> entries_;
    std::string pending_;  // received, not yet an entry
    int64_t pendingMs_ = 0;
    int64_t origin_ = 0;
    int operation_ = 0;
    // Where the image's bytes sit in the answer to the last command sent (a monitor read chunk,
    // the shell dump), so that their secret ones are masked as they come: at replyStart_ of
    // the answer, replyStride_ characters a byte (two hex digits), from image offset
    // replyOffset_; replyStride_ 0 when the answer carries no image bytes.
    std::size_t replyPos_ = 0;
    std::size_t replyStart_ = 0;
    int replyStride_ = 0;
    long replyOffset_ = 0;
    long replyCount_ = 0;
    // The characters of the echo of the last write command that carry a secret byte.
    std::vector<bool> echoSecret_;
    Clock clock_;
    Listener listener_;
};

// The suggestion in the interface language; empty for kNone.
std::string LogSuggestionText(LogSuggestion suggestion);
// What a details box shows: the suggestion (when there is one), the heading and the log's tail.
std::string DeviceLogReport(const DeviceLog& log, std::size_t tailEntries = 40);

// Port operations that log what crosses the line and pass everything on to `inner`.
class LoggingPortOps final : public ForwardingPortOps {
public:
    LoggingPortOps(PortOps& inner, DeviceLog& log) : ForwardingPortOps(inner), log_(log) {}

    void Open(uint16_t portNumber, uint16_t baudCode) override;
    int PutBytes(const uint8_t* bytes, int length) override;
    int GetByte(uint8_t& out) override;
    void Configure(uint16_t baudCode) override;
    void Close() override;

private:
    DeviceLog& log_;
    uint16_t baudCode_ = 0;  // the rate last noted
};
