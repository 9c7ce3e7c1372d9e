// The dialect parsers on any text: the reply matchers, the monitor dump parser, the shell dump
// bytes and the token reader. Properties: a whole answer parses into exactly the values its
// digits spell; every beginning of a whole answer is partial; the parsers stay in bounds.
//
// Input: byte 0 picks the command (address and length of a read chunk); the rest is the text.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/hex.h"
#include "console/dialects.h"
#include "fuzz_check.h"

namespace {

int Pair(std::string_view text, std::size_t at) {
    return HexDigitValue(text[at]) * 16 + HexDigitValue(text[at + 1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int length = 1 + data[0] % 128;
    const int address = 0x20 + (data[0] * 7) % (0x200 - 0x20 - length + 1);
    const std::string command = dialect::MonitorReadCommand(address, length);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    // The monitor read chunk.
    const dialect::ReplyMatch read = dialect::MatchMonitorReadReply(text, command, length);
    uint8_t dest[128 + 1];
    dest[length] = 0xA5;  // a guard past the requested length
    const int stored =
        dialect::ParseMonitorDump(dialect::TextOf(text.data(), text.size()), dest, length);
    FUZZ_CHECK(stored >= 0 && stored <= length, "the dump parser stores at most the length");
    FUZZ_CHECK(dest[length] == 0xA5, "the dump parser writes past the length");
    if (read == dialect::ReplyMatch::kWhole) {
        FUZZ_CHECK(text.size() == static_cast<std::size_t>(dialect::MonitorReadReplyLength(
                                      length, static_cast<int>(command.size()))),
                   "a whole read answer has the expected length");
        FUZZ_CHECK(stored == length, "a whole read answer fills the chunk");
        const std::size_t first = command.size() + 6;
        for (int i = 0; i < length; ++i)
            FUZZ_CHECK(dest[i] == Pair(text, first + 3 * static_cast<std::size_t>(i)),
                       "a whole read answer parses into its own values");
        FUZZ_CHECK(
            dialect::MatchMonitorReadReply(text.substr(0, text.size() - 1 - data[0] % text.size()),
                                           command, length) == dialect::ReplyMatch::kPartial,
            "a beginning of a whole answer is partial");
    }
    if (read == dialect::ReplyMatch::kPartial)
        FUZZ_CHECK(text.size() < static_cast<std::size_t>(dialect::MonitorReadReplyLength(
                                     length, static_cast<int>(command.size()))),
                   "a partial answer is shorter than a whole one");

    // The shell dump.
    const dialect::ReplyMatch dump = dialect::MatchShellDump(text);
    for (int i = 0; i < static_cast<int>(EnvImage::kSize); ++i) {
        const uint8_t b = dialect::ShellDumpByte(text, i);
        if (dump == dialect::ReplyMatch::kWhole)
            FUZZ_CHECK(b == Pair(text, 2 * static_cast<std::size_t>(i)),
                       "a whole dump parses into its digits");
    }
    if (dump == dialect::ReplyMatch::kWhole)
        FUZZ_CHECK(text.size() == dialect::kShellDumpDigits + dialect::kShellReadAllReply.size(),
                   "a whole dump has its exact length");

    // Acknowledgements and tokens.
    const std::string write =
        dialect::MonitorWriteCommand(address, data, std::min({length, 16, static_cast<int>(size)}));
    if (dialect::IsMonitorWriteAck(text, write))
        FUZZ_CHECK(text.find(write) != std::string_view::npos,
                   "an acknowledgement follows its echo");
    std::string_view rest = text;
    for (int guard = 0; !rest.empty() && guard <= static_cast<int>(text.size()); ++guard) {
        const std::string_view token = dialect::NextToken(rest, static_cast<char>(data[0]), rest);
        FUZZ_CHECK(
            token.data() >= text.data() && token.data() + token.size() <= text.data() + text.size(),
            "a token lies inside the text");
        if (token.empty())
            break;
    }
    return 0;
}
