/*
 * Builds the command texts sent to both consoles and examines what comes back, working only on the
 * arguments it is given. A reply is handled in two stages: the matchers compare it byte by byte
 * with the one answer expected and tell an unfinished reply from a wrong one, while the parsers
 * turn its hex text into bytes without repeating that check. Commands share one hex formatter, and
 * the exact matchers share one cursor.
 */
#include "console/dialects.h"

#include "config/hex.h"

#include <climits>
#include <cstring>

namespace dialect {
namespace {

// "%0Nx": lowercase hex, at least `minDigits` digits, zero-padded; more when the value needs them.
void AppendHex(std::string& out, unsigned value, int minDigits) {
    // Eight digits hold a 32-bit value. They are produced lowest first and emitted backwards:
    // 0x1a0 is stored as 0, a, 1 and comes out as "1a0", even with `minDigits` 2.
    char digits[8];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0 && n < 8);
    for (int pad = n; pad < minDigits; ++pad)
        out += '0';
    while (n > 0)
        out += digits[--n];
}

// Walks a received text along the exact answer, one expected piece at a time.
class ReplyCursor {
public:
    explicit ReplyCursor(std::string_view text) : text_(text) {}

    void Literal(std::string_view expected) {
        for (char c : expected)
            Next([c](char got) { return got == c; });
    }
    void HexDigits(int count) {
        for (int i = 0; i < count; ++i)
            Next([](char got) { return HexDigitValue(got) >= 0; });
    }
    ReplyMatch Result() const {
        // The flag is needed besides the position, because a wrong last byte has been consumed and
        // leaves `at_` at the end.
        if (malformed_ || at_ < text_.size())
            return ReplyMatch::kMalformed;  // a wrong byte, or bytes beyond the answer
        return short_ ? ReplyMatch::kPartial : ReplyMatch::kWhole;
    }

private:
    template <typename Ok>
    void Next(Ok ok) {
        // The first mismatch or shortage is final, so callers can spell out the whole answer
        // without testing after each piece.
        if (malformed_ || short_)
            return;
        if (at_ == text_.size()) {
            short_ = true;
            return;
        }
        if (!ok(text_[at_++]))
            malformed_ = true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    bool short_ = false;
    bool malformed_ = false;
};

}  // namespace

ReplyMatch MatchMonitorReadReply(std::string_view text, std::string_view command, int length) {
    ReplyCursor cursor(text);
    cursor.Literal(command);
    // Starts at LF because the CR that ends `command` also begins the answer's line break.
    cursor.Literal("\n701\r\n");
    for (int i = 0; i < length; ++i) {
        cursor.HexDigits(2);
        cursor.Literal(" ");
    }
    cursor.Literal("\r\n");
    return cursor.Result();
}

ReplyMatch MatchShellDump(std::string_view text) {
    ReplyCursor cursor(text);
    cursor.HexDigits(kShellDumpDigits);
    cursor.Literal(kShellReadAllReply);
    return cursor.Result();
}

// Searches anywhere in the text, so bytes before the echo do not prevent a match, unlike with the
// exact matchers.
bool IsMonitorWriteAck(std::string_view text, std::string_view command) {
    std::string needle(command);
    needle += kMonitorWriteReply.substr(1);  // the command's own CR starts the acknowledgement
    return text.find(needle) != std::string_view::npos;
}

std::string MonitorReadCommand(int address, int length) {
    std::string s;
    s += "r ";
    AppendHex(s, static_cast<unsigned>(address), 2);
    s += ' ';
    AppendHex(s, static_cast<unsigned>(length), 2);
    s += '\r';
    return s;
}

std::string MonitorWriteEnableCommand(uint8_t code) {
    std::string s;
    s += "!u ";
    AppendHex(s, code, 2);
    s += '\r';
    return s;
}

// Address 0x40 with bytes 0a ff gives "!w 40 0a ff\r".
std::string MonitorWriteCommand(int address, const uint8_t* data, int length) {
    std::string s;
    s += "!w ";
    AppendHex(s, static_cast<unsigned>(address), 2);
    for (int i = 0; i < length; ++i) {
        s += ' ';
        AppendHex(s, data[i], 2);
    }
    s += '\r';
    return s;
}

// Address 0x20 with bytes 0a ff gives "WH 020 0aff\r".
std::string ShellWriteCommand(int address, const uint8_t* data, int length) {
    std::string s;
    s += "WH ";
    AppendHex(s, static_cast<unsigned>(address), 3);
    s += ' ';
    for (int i = 0; i < length; ++i)
        AppendHex(s, data[i], 2);
    s += '\r';
    return s;
}

// The view points into `buffer`, which must outlive it and stay unchanged meanwhile.
std::string_view TextOf(const char* buffer, std::size_t length) {
    return std::string_view(buffer, strnlen(buffer, length));
}

// `text` is passed by value, so a caller may hand in the same variable as `text` and `rest` to
// step through a string. Text made only of separators yields an empty token and an empty `rest`.
std::string_view NextToken(std::string_view text, char separator, std::string_view& rest) {
    std::size_t begin = 0;
    while (begin < text.size() && text[begin] == separator)
        ++begin;
    std::size_t end = text.find(separator, begin);
    if (end == std::string_view::npos)
        end = text.size();
    rest = text.substr(end);
    return text.substr(begin, end - begin);
}

int ParseMonitorDump(std::string_view text, uint8_t* dest, int length) {
    if (text.empty() || text.find("801") != std::string_view::npos)
        return 0;

    std::string_view rest = text;
    for (;;) {
        // Guarantees that a non-empty line remains, so each pass consumes something and the loop
        // ends.
        if (rest.find_first_not_of('\r') == std::string_view::npos)
            return 0;  // no 701 line
        const std::string_view line = NextToken(rest, '\r', rest);
        if (line.find("701") != std::string_view::npos)
            break;
    }
    // `rest` starts at the CR that ended the 701 line, or is empty when the text ended there.
    if (rest.size() <= 1)
        return 0;
    rest.remove_prefix(1);

    int stored = 0;
    // Tokens are split at spaces only: in "\n0a ff \r\n" the first is "\n0a", and the closing line
    // break would count as a third. A `length` of 2 stops before it.
    while (stored < length && rest.find_first_not_of(' ') != std::string_view::npos) {
        const std::string_view token = NextToken(rest, ' ', rest);
        dest[stored++] = static_cast<uint8_t>(HexToLong(token));
    }
    return stored;
}

uint8_t ShellDumpByte(std::string_view text, int i) {
    const std::size_t at = 2 * static_cast<std::size_t>(i);
    // `substr` throws when it starts past the end. In a full dump the reply line follows the
    // digits, so this test alone does not stop an index just past the image.
    if (at >= text.size())
        return 0;
    return static_cast<uint8_t>(HexToLong(text.substr(at, 2)));
}

}  // namespace dialect
