/*
 * Records what passes between the program and a device as a bounded list of readable entries, and
 * derives from it a hint about why a command failed. LoggingPortOps wraps another port and reports
 * each call to a DeviceLog before or after passing it on. Sent works out in advance which
 * positions of the echo and the answer carry secret bytes, so it has to run before the bytes of
 * that answer reach Received. Received bytes gather in a pending buffer, which any other event
 * first turns into an entry, keeping the list in order of time. Suggest and Tail read the entries
 * together with that buffer and change neither.
 */
#include "console/device_log.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "config/env_image.h"
#include "config/string_ids.h"
#include "config/string_table.h"
#include "console/dialects.h"
#include "serial/comm.h"

namespace {

// The steady clock does not jump when the system time is set. Its zero point is arbitrary, so only
// differences between two readings mean anything, and Elapsed forms them.
int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A half-open range of image offsets: begin 10 and size 4 cover 10 to 13.
struct Span {
    std::size_t begin;
    std::size_t size;
};

// The image offsets whose bytes a log never shows: the device password, the account password
// and the WEP key tables (reserved bytes included: they sit between the keys).
constexpr Span kSecretSpans[] = {
    {env::kDevicePassword, env::kDevicePasswordSize},
    {env::kAccountPassword, env::kAccountPasswordSize},
    {env::kWep64Keys, 4 * env::kWep64EntrySize},
    {env::kWep128Keys, 4 * env::kWep128EntrySize},
};

// Decides for one image offset, which lets the command mask and the reply mask share one list of
// secret ranges.
bool SecretOffset(long offset) {
    // An offset is negative when a monitor command addresses memory below kMonitorAddressOffset.
    // It is sorted out before the casts to an unsigned type.
    if (offset < 0)
        return false;
    for (const Span& s : kSecretSpans)
        if (static_cast<std::size_t>(offset) >= s.begin &&
            static_cast<std::size_t>(offset) < s.begin + s.size)
            return true;
    return false;
}

// An empty text is not hex. SplitWrite relies on this, because std::stol throws when it finds no
// digit.
bool IsHex(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

std::string SecretCount(int count) {
    return "<" + std::to_string(count) + " secret byte" + (count == 1 ? "" : "s") + ">";
}

// The data bytes of a write command, as hex pairs, with the image offset of the first; false
// when `command` is no write command.
struct WriteParts {
    // Ends differently in the two forms: "!w 1234" stops before the space, "WH 1234 " includes it.
    // Sent computes positions from this length and allows for the difference.
    std::string head;              // up to the first data byte, as sent
    std::vector<std::string> hex;  // one pair a byte
    bool spaced = false;           // the monitor's " %02x" per byte
    long firstOffset = 0;
};

// Recognizes the two write forms, "!w addr xx xx" and "WH addr xxxx", each closed by a carriage
// return. On a false result some members of out may already be filled, so callers use it only
// after true.
bool SplitWrite(std::string_view command, WriteParts& out) {
    if (!command.ends_with('\r'))
        return false;
    std::string_view body = command.substr(0, command.size() - 1);
    if (body.starts_with("!w ")) {
        std::string_view rest = body.substr(3);
        const std::size_t space = rest.find(' ');
        // Without a space, find gives npos and the address is all of the rest: a write with no
        // data bytes.
        const std::string_view address = rest.substr(0, space);
        // At most four hex digits, so the value cannot exceed 0xFFFF and std::stol cannot
        // overflow.
        if (!IsHex(address) || address.size() > 4)
            return false;
        out.spaced = true;
        out.firstOffset =
            std::stol(std::string(address), nullptr, 16) - dialect::kMonitorAddressOffset;
        out.head = std::string(body.substr(0, 3 + address.size()));
        // The rest keeps its leading space, so the loop can take uniform groups of three
        // characters: a space and two digits.
        rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space);
        while (!rest.empty()) {
            if (rest.size() < 3 || rest[0] != ' ' || !IsHex(rest.substr(1, 2)))
                return false;
            out.hex.emplace_back(rest.substr(1, 2));
            rest = rest.substr(3);
        }
        return true;
    }
    if (body.starts_with("WH ")) {
        std::string_view rest = body.substr(3);
        const std::size_t space = rest.find(' ');
        // In this form the space is required even when no data follows it.
        if (space == std::string_view::npos)
            return false;
        const std::string_view address = rest.substr(0, space);
        const std::string_view data = rest.substr(space + 1);
        // Digits stand two to a byte with nothing between them, so an odd count is no write
        // command. Empty data is let through separately because IsHex refuses it.
        if (!IsHex(address) || address.size() > 4 || data.size() % 2 != 0 ||
            (!data.empty() && !IsHex(data)))
            return false;
        out.firstOffset = std::stol(std::string(address), nullptr, 16);
        out.head = std::string(body.substr(0, 3 + address.size() + 1));
        for (std::size_t i = 0; i < data.size(); i += 2)
            out.hex.emplace_back(data.substr(i, 2));
        return true;
    }
    return false;
}

// An escaped text holds a line "7xx" or "8xx" (the monitor's answer codes).
bool HasMonitorCodeLine(std::string_view escaped) {
    // A backslash and the letter n, not a line feed, because the text searched here has been
    // through Escape.
    constexpr std::string_view kLineEnd = "\\n";
    for (std::size_t at = escaped.find(kLineEnd); at != std::string_view::npos;
         at = escaped.find(kLineEnd, at + 1)) {
        const std::string_view code = escaped.substr(at + kLineEnd.size(), 3);
        // The length test comes first and also protects the last substr: with three characters
        // present, its start cannot lie beyond the end of the text, where substr would throw.
        if (code.size() == 3 && (code[0] == '7' || code[0] == '8') && code[1] >= '0' &&
            code[1] <= '9' && code[2] >= '0' && code[2] <= '9' &&
            escaped.substr(at + kLineEnd.size() + 3, 2) == "\\r")
            return true;
    }
    return false;
}

// The mask keeps the result at two digits: 0x1B gives "1B".
std::string Hex2(unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02X", value & 0xFFu);
    return buffer;
}

}  // namespace

// The lower limits of 1 entry and 64 bytes guarantee that the newest entry, once cut to the byte
// limit, survives the trimming in Add.
DeviceLog::DeviceLog(std::size_t maxEntries, std::size_t maxBytes)
    : maxEntries_(maxEntries < 1 ? 1 : maxEntries),
      maxBytes_(maxBytes < 64 ? 64 : maxBytes),
      clock_(SteadyMs) {}

int64_t DeviceLog::Elapsed() const {
    return clock_() - origin_;
}

// Produces printable ASCII on one line. A byte becomes up to four characters, as 0x1B becomes
// \x1B, so the reserved size is merely a minimum.
std::string DeviceLog::Escape(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // The backslash is doubled to keep it apart from the escapes, and has to be tested before
        // the printable range, which contains it.
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else if (u >= 0x20 && u < 0x7F)
            out += c;
        else
            out += "\\x" + Hex2(u);
    }
    return out;
}

// Shows a write with each run of secret bytes replaced by its count. If the first of three bytes
// is open and the others are secret, "WH 0010 AABBCC" reads "WH 0010 AA<2 secret bytes>".
std::string DeviceLog::MaskedCommand(std::string_view command) {
    WriteParts parts;
    if (!SplitWrite(command, parts))
        return Escape(command);
    std::string out = parts.head;
    int secretRun = 0;
    auto endRun = [&] {
        if (secretRun > 0) {
            out += parts.spaced ? " " : "";
            out += SecretCount(secretRun);
            secretRun = 0;
        }
    };
    for (std::size_t i = 0; i < parts.hex.size(); ++i) {
        if (SecretOffset(parts.firstOffset + static_cast<long>(i))) {
            ++secretRun;
            continue;
        }
        endRun();
        out += parts.spaced ? " " : "";
        out += parts.hex[i];
    }
    // Closes a run that reaches the end of the command, where no open byte follows to do it.
    endRun();
    return out + "\\r";
}

void DeviceLog::Add(DeviceLogEntry::Kind kind, std::string text) {
    // Still needed although Received limits the pending bytes, since Escape can make them up to
    // four times as long.
    if (text.size() > maxBytes_)
        text.erase(0, text.size() - maxBytes_);  // the end of a long answer is the telling part
    // A received entry carries the time of its first byte, not the moment of the flush, which may
    // come much later.
    DeviceLogEntry entry{kind, kind == DeviceLogEntry::Kind::kReceived ? pendingMs_ : Elapsed(),
                         std::move(text), operation_};
    // Counted before the move, which leaves the entry's text unspecified.
    bytes_ += entry.text.size();
    entries_.push_back(std::move(entry));
    while (entries_.size() > maxEntries_ || bytes_ > maxBytes_) {
        bytes_ -= entries_.front().text.size();
        entries_.pop_front();
    }
    // The listener is called last, when the entry is stored and the limits hold again.
    if (listener_)
        listener_(Line(entries_.back()));
}

void DeviceLog::Flush() {
    if (pending_.empty())
        return;
    std::string text = Escape(pending_);
    // Emptied before Add runs, so a listener that asks for Tail does not get the same bytes twice.
    pending_.clear();
    Add(DeviceLogEntry::Kind::kReceived, std::move(text));
}

void DeviceLog::BeginOperation(std::string_view what) {
    // Has to precede the new origin and number: leftover bytes belong to the previous operation.
    Flush();
    origin_ = clock_();
    ++operation_;
    Add(DeviceLogEntry::Kind::kNote, std::string(what));
}

void DeviceLog::Note(std::string_view text) {
    Flush();
    Add(DeviceLogEntry::Kind::kNote, std::string(text));
}

void DeviceLog::Sent(const uint8_t* bytes, int length) {
    Flush();
    if (length <= 0)
        return;
    const std::string_view command(reinterpret_cast<const char*>(bytes),
                                   static_cast<std::size_t>(length));
    replyPos_ = 0;
    replyStride_ = 0;
    echoSecret_.clear();
    if (WriteParts parts; SplitWrite(command, parts)) {
        echoSecret_.assign(command.size(), false);
        for (std::size_t i = 0; i < parts.hex.size(); ++i) {
            if (!SecretOffset(parts.firstOffset + static_cast<long>(i)))
                continue;
            // Position of the byte's first digit in the echo. For "!w 1234 0a 0b" the head has 7
            // characters, so the digits start at 8 and 11; for "WH 1234 0a0b" it has 8, and they
            // start at 8 and 10.
            const std::size_t at = parts.head.size() + (parts.spaced ? 1 + 3 * i : 2 * i);
            echoSecret_[at] = echoSecret_[at + 1] = true;
        }
    }
    unsigned address = 0;
    unsigned count = 0;
    char end = 0;
    if (command == dialect::kShellReadAll) {
        replyStart_ = 0;
        replyStride_ = 2;
        replyOffset_ = 0;
        replyCount_ = static_cast<long>(EnvImage::kSize);
    } else if (command.starts_with("r ") &&
               std::sscanf(std::string(command).c_str(), "r %x %x%c", &address, &count, &end) ==
                   3 &&
               end == '\r') {
        // The echo, "\n701\r\n", then "xx " a byte.
        replyStart_ = command.size() + 6;
        // Two digits and a space for each byte; the shell's answer has no spaces and uses a stride
        // of 2.
        replyStride_ = 3;
        replyOffset_ = static_cast<long>(address) - dialect::kMonitorAddressOffset;
        replyCount_ = static_cast<long>(count);
    }
    Add(DeviceLogEntry::Kind::kSent,
        MaskedCommand(std::string_view(reinterpret_cast<const char*>(bytes),
                                       static_cast<std::size_t>(length))));
}

void DeviceLog::Received(uint8_t byte) {
    if (pending_.empty())
        pendingMs_ = Elapsed();
    char c = static_cast<char>(byte);
    // Secret digits are replaced before they enter the pending buffer, so neither an entry nor
    // Tail sees them.
    if (replyPos_ < echoSecret_.size() && echoSecret_[replyPos_])
        c = '*';
    if (replyStride_ > 0 && replyPos_ >= replyStart_) {
        // With stride 3, position 7 of the data is 7 / 3 = byte 2 and 7 % 3 = 1, its second digit.
        // Position 8 is the space after it and stays visible.
        const std::size_t at = replyPos_ - replyStart_;
        const long index = static_cast<long>(at / static_cast<std::size_t>(replyStride_));
        if (index < replyCount_ && at % static_cast<std::size_t>(replyStride_) < 2 &&
            SecretOffset(replyOffset_ + index))
            c = '*';
    }
    // Counts from the last Sent and goes on across flushes, so the masks stay aligned when a long
    // answer is split into several entries.
    ++replyPos_;
    pending_ += c;
    if (pending_.size() >= maxBytes_)
        Flush();
}

std::string DeviceLog::Line(const DeviceLogEntry& entry) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%7lld ms ", static_cast<long long>(entry.ms));
    const char* mark = entry.kind == DeviceLogEntry::Kind::kSent       ? "> "
                       : entry.kind == DeviceLogEntry::Kind::kReceived ? "< "
                                                                       : "- ";
    return stamp + std::string(mark) + entry.text;
}

// Being const it cannot flush, so bytes still pending are shown through a temporary entry that
// counts towards the limit.
std::vector<std::string> DeviceLog::Tail(std::size_t count) const {
    std::vector<std::string> lines;
    for (const DeviceLogEntry& e : entries_)
        lines.push_back(Line(e));
    if (!pending_.empty())
        lines.push_back(Line(DeviceLogEntry{DeviceLogEntry::Kind::kReceived, pendingMs_,
                                            Escape(pending_), operation_}));
    if (lines.size() > count)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
    return lines;
}

// Looks at the current operation alone and tries the most specific finding first: another dialect,
// then unrecognized bytes, then silence.
LogSuggestion DeviceLog::Suggest() const {
    if (operation_ == 0)
        return LogSuggestion::kNone;
    // What came back while the last command's commands were of one dialect, as one text: a
    // device's answer runs on into the next command when the engine took its first bytes (an
    // echo) for the answer. Monitor commands begin with "r" or "!", the shell's otherwise.
    bool anyReceived = false;
    bool anySent = false;
    bool monitorSegment = false;
    std::string segment;
    // A shell prompt among the monitor commands' answers, unless the shell probe's answer
    // followed: the engine took the device for a shell console that hears the monitor's rate
    // (as on a raw network line) and found it in its dialect, so the prompt is not what failed.
    const std::string shellFound = Escape(dialect::kShellProbeReply);
    bool shellPromptToMonitor = false;
    auto otherDialect = [&] {
        // A prompt among monitor commands is noted but not yet reported, because a later shell
        // probe may still be answered and withdraw it.
        if (monitorSegment) {
            if (segment.find(dialect::kShellPrompt) != std::string::npos)
                shellPromptToMonitor = true;
            return false;
        }
        if (segment.find(shellFound) != std::string::npos)
            shellPromptToMonitor = false;
        // The monitor answers with numbered lines (701 done, 8xx refused), never a prompt.
        return segment.find(dialect::kShellPrompt) == std::string::npos &&
               HasMonitorCodeLine(segment);
    };
    for (const DeviceLogEntry& e : entries_) {
        if (e.operation != operation_)
            continue;
        if (e.kind == DeviceLogEntry::Kind::kSent) {
            // Works on masked text too, since masking leaves the head of a command unchanged.
            const bool monitor = e.text.starts_with('r') || e.text.starts_with('!');
            if (!anySent || monitor != monitorSegment)
                segment.clear();
            monitorSegment = monitor;
            anySent = true;
        }
        if (e.kind == DeviceLogEntry::Kind::kReceived && anySent) {
            anyReceived = true;
            segment += e.text;
            if (otherDialect())
                return LogSuggestion::kOtherDialect;
        }
    }
    // Pending bytes belong to the current operation, because BeginOperation flushes those of the
    // one before.
    if (!pending_.empty() && anySent) {
        anyReceived = true;
        segment += Escape(pending_);
        if (otherDialect())
            return LogSuggestion::kOtherDialect;
    }
    if (shellPromptToMonitor)
        return LogSuggestion::kOtherDialect;
    if (anyReceived)
        return LogSuggestion::kBaudRate;
    // A port that did not open sent nothing: its message says why, no silence to explain.
    return anySent ? LogSuggestion::kNoAnswer : LogSuggestion::kNone;
}

// Gives an empty text for kNone, which DeviceLogReport uses to leave out the hint and its blank
// line.
std::string LogSuggestionText(LogSuggestion suggestion) {
    switch (suggestion) {
        case LogSuggestion::kNoAnswer:
            return LoadString(ids::kLogSuggestsNoAnswer);
        case LogSuggestion::kBaudRate:
            return LoadString(ids::kLogSuggestsBaudRate);
        case LogSuggestion::kOtherDialect:
            return LoadString(ids::kLogSuggestsOtherDialect);
        case LogSuggestion::kNone:
            break;
    }
    return {};
}

std::string DeviceLogReport(const DeviceLog& log, std::size_t tailEntries) {
    std::string out = LogSuggestionText(log.Suggest());
    if (!out.empty())
        out += "\n\n";
    out += LoadString(ids::kLogHeading);
    for (const std::string& line : log.Tail(tailEntries))
        out += "\n" + line;
    return out;
}

// ---------------------------------------------------------------------------------------------

void LoggingPortOps::Open(uint16_t portNumber, uint16_t baudCode) {
    // Logged before the port is opened, so the times of the operation include the opening itself.
    log_.BeginOperation("open COM" + std::to_string(portNumber) + " at " +
                        std::to_string(BaudRateForCode(baudCode)) + " baud");
    baudCode_ = baudCode;
    Inner().Open(portNumber, baudCode);
    if (!Inner().IsOpen())
        log_.Note("not opened");
}

int LoggingPortOps::PutBytes(const uint8_t* bytes, int length) {
    // Comes before the bytes go out, so the masks are in place when the first echoed byte is read.
    log_.Sent(bytes, length);
    return Inner().PutBytes(bytes, length);
}

int LoggingPortOps::GetByte(uint8_t& out) {
    // What comes in between two commands makes one entry, however the line cut it up.
    const int got = Inner().GetByte(out);
    if (got)
        log_.Received(out);
    return got;
}

void LoggingPortOps::Configure(uint16_t baudCode) {
    // Notes a rate only when it differs from the last one used, so repeated calls add no entries.
    if (baudCode != baudCode_)
        log_.Note("line at " + std::to_string(BaudRateForCode(baudCode)) + " baud");
    baudCode_ = baudCode;
    Inner().Configure(baudCode);
}

void LoggingPortOps::Close() {
    // Asked before closing, while the port can still report that it was open. Closing a port that
    // is not open leaves no note.
    if (Inner().IsOpen())
        log_.Note("port closed");
    Inner().Close();
}
