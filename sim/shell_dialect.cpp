/*
 * Plays the device end of a console line by line. Receive collects bytes until a CR, then passes
 * the line to HandleLine, which picks the command set by configMode_. The two modes share two
 * images: WH edits working_, C0 copies it over image_, and entering the mode or L0 copies the
 * other way. An edit that C0 has not stored is therefore lost at the next env xconfig.
 */
#include "sim/shell_dialect.h"

#include <vector>

#include "sim/hex.h"

namespace sim {

namespace {
constexpr const char* kOk = "@701\r\n";
constexpr const char* kError = "@801\r\n";
}  // namespace

ShellDialect::ShellDialect(const EnvImage& image, KeptBytes keepOld)
    : image_(image), working_(image), keepOld_(keepOld) {}

Response ShellDialect::Receive(uint8_t byte) {
    Response r;
    // The mode in force when the byte arrives decides the echo: the CR that ends "env xconfig" is
    // echoed, the one that ends C0 or C1 is not.
    const bool echo = !configMode_;
    switch (byte) {
        case '\r':
            if (echo)
                r.echo = "\r\n";
            r.line = line_;
            // Tested before the line is run, because line_ then holds just the first kMaxLine
            // characters, which might read as a valid shorter command.
            if (overflow_) {
                r.command = true;
                r.reply = configMode_ ? std::string(kError)
                                      : std::string("msh: line too long\r\n") + kPrompt;
            } else if (!line_.empty() || !configMode_) {
                r.command = true;
                r.reply = HandleLine(line_);
            }
            line_.clear();
            overflow_ = false;
            break;
        case '\n':
            break;  // a terminal's CR LF: the CR already ended the line
        case 0x08:
        case 0x7F:
            if (!line_.empty()) {
                line_.pop_back();
                if (echo)
                    r.echo = "\b \b";
            }
            break;
        default:
            if (line_.size() < kMaxLine) {
                line_.push_back(static_cast<char>(byte));
                if (echo)
                    r.echo.push_back(static_cast<char>(byte));
            } else {
                // Stays set until the next CR, even if backspaces shorten the line again.
                overflow_ = true;  // a real console stops echoing when its buffer is full
            }
            break;
    }
    return r;
}

std::string ShellDialect::HandleLine(const std::string& line) {
    return configMode_ ? HandleConfig(line) : HandleNormal(line);
}

std::string ShellDialect::HandleNormal(const std::string& line) {
    const std::vector<std::string_view> words = SplitWords(line);
    if (words.empty())
        return kPrompt;
    if (words[0] == "env") {
        if (words.size() == 2 && words[1] == "xconfig") {
            configMode_ = true;
            working_ = image_;
            return "@700\r\n";
        }
        return std::string("env: usage: env xconfig\r\n") + kPrompt;
    }
    if (words[0] == "help" && words.size() == 1) {
        return std::string("commands: env xconfig, help\r\n") + kPrompt;
    }
    return std::string(words[0]) + ": unknown command\r\n" + kPrompt;
}

std::string ShellDialect::HandleConfig(const std::string& line) {
    const std::vector<std::string_view> words = SplitWords(line);
    if (words.empty())
        return {};
    const std::string_view cmd = words[0];
    if (cmd == "L0" && words.size() == 1) {
        working_ = image_;
        return kOk;
    }
    if (cmd == "RA" && words.size() == 2 && words[1] == "00") {
        std::string out;
        // Two digits per byte plus the 8 characters of "\r\n@701\r\n".
        out.reserve(2 * EnvImage::kSize + 8);
        for (uint8_t b : working_.bytes)
            AppendHexByte(out, b, true);
        out += "\r\n";
        out += kOk;
        return out;
    }
    if (cmd == "WH" && words.size() == 3)
        return WriteHex(words[1], words[2]);
    if (cmd == "C0" && words.size() == 1) {
        image_ = working_;
        configMode_ = false;
        return std::string("@761\r\n") + kPrompt;
    }
    if (cmd == "C1" && words.size() == 1) {
        configMode_ = false;
        return kPrompt;
    }
    return kError;
}

std::string ShellDialect::WriteHex(std::string_view addressText, std::string_view digits) {
    uint32_t address = 0;
    if (!ParseHexNumber(addressText, address))
        return kError;
    // At most 32 digits, so count is at most 16 and fits data below.
    if (digits.empty() || digits.size() % 2 != 0 || digits.size() > 2 * kMaxWriteLength) {
        return kError;
    }
    const std::size_t count = digits.size() / 2;
    // The address is compared with kSize first, since the unsigned subtraction would wrap for a
    // larger one. With 480 bytes, address 1DE (478) leaves room for 2 bytes: a count of 2 passes,
    // 3 is refused.
    if (address < kReadOnlyBytes || address >= EnvImage::kSize ||
        count > EnvImage::kSize - address) {
        return kError;
    }
    uint8_t data[kMaxWriteLength];
    // Every pair is decoded before the first byte is stored, so a bad digit at the end leaves the
    // working copy unchanged.
    for (std::size_t i = 0; i < count; ++i) {
        uint32_t v = 0;
        if (!ParseHexNumber(digits.substr(2 * i, 2), v))
            return kError;
        data[i] = static_cast<uint8_t>(v);
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!keepOld_.Keeps(address + i))
            working_.bytes[address + i] = data[i];
    }
    return kOk;
}

}  // namespace sim
