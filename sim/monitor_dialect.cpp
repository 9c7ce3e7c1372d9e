/*
 * Answers the monitor console's commands one received byte at a time. Receive echoes the byte and
 * collects the line; a CR passes it to HandleLine, which parses the arguments and reads, unlocks
 * or writes. The image and the unlock stage last from line to line, and a write is refused until
 * Unlock has seen both codes in order.
 */
#include "sim/monitor_dialect.h"

#include <vector>

#include "sim/hex.h"

namespace sim {

MonitorDialect::MonitorDialect(const EnvImage& image, MonitorFaults faults)
    : image_(image), faults_(faults) {}

Response MonitorDialect::Receive(uint8_t byte) {
    Response r;
    r.echo.push_back(static_cast<char>(byte));
    switch (byte) {
        case '\r':
            r.command = true;
            r.line = line_;
            // An overlong line is refused unparsed, so its kept first part can never run as a
            // command.
            r.reply = overflow_ ? kRefused : HandleLine(line_);
            line_.clear();
            overflow_ = false;
            break;
        case '\n':
            break;  // a terminal's CR LF: the CR already ended the line
        case 0x08:
        case 0x7F:
            // Shortening the line does not clear overflow_, so a line that was once too long stays
            // refused until its CR.
            if (!line_.empty())
                line_.pop_back();
            break;
        default:
            if (line_.size() < kMaxLine) {
                line_.push_back(static_cast<char>(byte));
            } else {
                overflow_ = true;
            }
            break;
    }
    return r;
}

std::string MonitorDialect::HandleLine(const std::string& line) {
    const std::vector<std::string_view> words = SplitWords(line);
    if (words.empty())
        return "\n";
    const std::string_view cmd = words[0];
    std::vector<uint32_t> args;
    for (std::size_t i = 1; i < words.size(); ++i) {
        uint32_t v = 0;
        // Arguments are parsed before the command is looked at, so one bad token refuses the line
        // whatever its command.
        if (!ParseHexNumber(words[i], v))
            return kRefused;
        args.push_back(v);
    }

    if (cmd == "r") {
        if (args.empty())
            return "\n";
        if (args.size() != 2)
            return kRefused;
        return Read(args[0], args[1]);
    }
    if (cmd == "!u") {
        if (args.size() != 1)
            return kRefused;
        return Unlock(args[0]);
    }
    if (cmd == "!w") {
        // The address plus 1 to 16 data bytes.
        if (args.size() < 2 || args.size() > kMaxWriteLength + 1)
            return kRefused;
        const uint32_t address = args[0];
        const auto count = static_cast<uint32_t>(args.size() - 1);
        if (!WriteEnabled())
            return kRefused;
        // The lowest writable address is 0x20 + 32 = 0x40. Testing the end first keeps the
        // subtraction from wrapping; at 0x1F8, 8 bytes fit and 9 are refused.
        if (address < kFirstAddress + kReadOnlyBytes || address >= kEndAddress ||
            count > kEndAddress - address) {
            return kRefused;
        }
        // All values are checked before the first is stored, so a refused write changes nothing.
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] > 0xFF)
                return kRefused;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const std::size_t offset = address - kFirstAddress + i;
            if (!faults_.keepOld.Keeps(offset))
                image_.bytes[offset] = static_cast<uint8_t>(args[i + 1]);
        }
        return kAccepted;
    }
    return kRefused;
}

std::string MonitorDialect::Read(uint32_t address, uint32_t length) const {
    if (address < kFirstAddress || address >= kEndAddress || length == 0 ||
        length > kMaxReadLength || length > kEndAddress - address) {
        return kRefused;
    }
    std::string out = kAccepted;
    if (faults_.failReadAddress && *faults_.failReadAddress == address) {
        std::string error = "801 read error";
        // Each data byte takes three characters, so 16 bytes need 48. The 14-character message is
        // padded to that, or cut when fewer than 5 bytes were asked for.
        error.resize(3 * length, ' ');
        out += error;
    } else {
        for (uint32_t i = 0; i < length; ++i) {
            AppendHexByte(out, image_.bytes[address - kFirstAddress + i], false);
            out.push_back(' ');
        }
    }
    out += "\r\n";
    if (faults_.extraPrompt)
        out += kPrompt;
    return out;
}

std::string MonitorDialect::Unlock(uint32_t code) {
    if (code == kUnlockFirst) {
        // Applies at any stage, so repeating the first code withdraws write access already given.
        unlockStage_ = 1;  // a fresh sequence; writes wait for the second code again
        return kAccepted;
    }
    if (code == kUnlockSecond && unlockStage_ == 1) {
        unlockStage_ = 2;
        return kAccepted;
    }
    // Any other code locks again, including a second code sent when writes are already enabled.
    unlockStage_ = 0;
    return kRefused;
}

}  // namespace sim
