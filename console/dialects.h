#pragma once
// The two console dialects of the devices: every byte the program sends, every reply it waits
// for and how long, and the parsers that take the image out of the replies. Pure functions:
// no port, no timers, no window.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/env_image.h"

namespace dialect {

// Line speeds as baud codes of CommSettings.
inline constexpr uint16_t kMonitorBaudCode = 12;  // 115,200
inline constexpr uint16_t kShellBaudCode = 9;     // 19,200

// Probes.
inline constexpr std::string_view kMonitorProbe = "\x72\x0D";  // r CR
inline constexpr std::string_view kMonitorProbeReply = "\r\n";
inline constexpr int kMonitorProbeWaitMs = 1000;
inline constexpr std::string_view kShellProbe = "\x0D\x43\x31\x0D";  // CR C 1 CR
inline constexpr std::string_view kShellPrompt = "msh>";  // ready for the next command
inline constexpr std::string_view kShellProbeReply = "C1: unknown command\r\nmsh>";
static_assert(kShellProbeReply.ends_with(kShellPrompt));
// How the shell refuses any line it does not know: the line's first word, then this. A monitor
// console never prints it.
inline constexpr std::string_view kShellUnknownReply = ": unknown command\r\nmsh>";
static_assert(kShellProbeReply.ends_with(kShellUnknownReply));
inline constexpr int kShellProbeWaitMs = 3000;

// Monitor dialect: device address A holds image offset A - 0x20.
inline constexpr int kMonitorReadStart = 0x20;
inline constexpr int kMonitorWriteStart = 0x40;
inline constexpr int kMonitorEnd = 0x200;
inline constexpr int kMonitorReadChunkMax = 128;
inline constexpr int kMonitorAddressOffset = 0x20;
inline constexpr int kMonitorReadWaitMs = 5000;
inline constexpr std::string_view kMonitorWriteReply = "\r\n701\r\n";
inline constexpr int kMonitorWriteWaitMs = 1000;

// Shell dialect: device address A holds image offset A.
inline constexpr int kShellWriteStart = 0x020;
inline constexpr int kShellEnd = 0x1E0;
inline constexpr std::string_view kShellEnterConfig = "env xconfig\r";
inline constexpr std::string_view kShellEnterConfigReply = "@700\r\n";
inline constexpr int kShellEnterConfigWaitMs = 1000;
inline constexpr std::string_view kShellLock = "L0\r";
inline constexpr std::string_view kShellLockReply = "@701\r\n";
inline constexpr int kShellLockWaitMs = 1000;
inline constexpr std::string_view kShellReadAll = "RA 00\r";
inline constexpr std::string_view kShellReadAllReply = "\r\n@701\r\n";
inline constexpr int kShellReadAllWaitMs = 5000;
inline constexpr std::string_view kShellWriteReply = "@701";
inline constexpr int kShellWriteWaitMs = 5000;
inline constexpr std::string_view kShellCommit = "C0\r";
inline constexpr std::string_view kShellCommitReply = "@761";
inline constexpr int kShellCommitWaitMs = 3000;
inline constexpr std::string_view kShellLeave = "C1\r";  // nothing is awaited

// Both dialects: write chunks of at most 16 bytes.
inline constexpr int kWriteChunkMax = 16;

// "r %02x %02x\r"
std::string MonitorReadCommand(int address, int length);
// "!u %02x\r"
std::string MonitorWriteEnableCommand(uint8_t code);
// "!w %02x" then " %02x" per byte, then CR.
std::string MonitorWriteCommand(int address, const uint8_t* data, int length);
// "WH %03x " then "%02x" per byte with no separator, then CR.
std::string ShellWriteCommand(int address, const uint8_t* data, int length);

// Length of the whole text a monitor read chunk produces: its echo, the 701 line, three
// characters per byte and the line end.
constexpr int MonitorReadReplyLength(int readChunk, int commandLength) {
    return 3 * readChunk + commandLength + 8;
}

// Length of the whole text a monitor write-enable or write chunk produces: its echo, whose CR
// is the acknowledgement's, then the rest of the acknowledgement.
constexpr int MonitorWriteReplyLength(int commandLength) {
    return commandLength + static_cast<int>(kMonitorWriteReply.size()) - 1;
}

// How far a received text matches the one exact answer the device gives to a command.
enum class ReplyMatch {
    kPartial,    // a beginning of that answer: wait for the rest
    kWhole,      // exactly that answer, nothing more
    kMalformed,  // anything else: a wrong, missing or extra byte (a NUL too), a refusal
};

// The monitor's answer to the read chunk `command` (MonitorReadCommand(address, length)): the
// echo of that command, "\n701\r\n", `length` values of two hex digits each followed by one
// space, then "\r\n". `text` is everything received since the command, zero bytes included.
ReplyMatch MatchMonitorReadReply(std::string_view text, std::string_view command, int length);

// The shell's answer to "RA 00": exactly 2 x 480 hex digits, then "\r\n@701\r\n".
ReplyMatch MatchShellDump(std::string_view text);
inline constexpr int kShellDumpDigits = 2 * static_cast<int>(EnvImage::kSize);

// The monitor's acknowledgement of a write-enable or write chunk, "\r\n701\r\n", counted
// only where it follows the echo of `command` (whose CR is the acknowledgement's CR): an
// acknowledgement of an earlier command does not count for this one.
bool IsMonitorWriteAck(std::string_view text, std::string_view command);

// The received text as the tests and parsers see it: up to the first zero byte.
std::string_view TextOf(const char* buffer, std::size_t length);

// Skips any run of `separator`, then returns the characters up to the next separator or the
// end; `rest` is left at the separator that ended the token (or the end).
std::string_view NextToken(std::string_view text, char separator, std::string_view& rest);

// Takes the bytes out of a monitor read reply into `dest` (at most `length`); returns how many
// were stored. A reply containing "801", an empty one, or one without a 701 line followed by
// more text stores nothing.
int ParseMonitorDump(std::string_view text, uint8_t* dest, int length);

// Byte i of a shell image dump: characters 2i and 2i+1 converted on their own; pairs beyond
// the text give 0.
uint8_t ShellDumpByte(std::string_view text, int i);

}  // namespace dialect
