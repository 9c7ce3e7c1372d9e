#pragma once
// The device's shell console (19,200 baud).
//
// Normal mode echoes what it receives (CR as CR LF, backspace rubs out) and answers each line:
//   (empty line)   "msh>"
//   env xconfig    enters configuration mode: "@700\r\n"
//   help           a one-line list of commands, then "msh>"
//   anything else  "<first word>: unknown command\r\nmsh>"
//   (too long)     "msh: line too long\r\nmsh>"
//
// Configuration mode echoes nothing; it works on a working copy of the image, taken when the
// mode is entered:
//   L0             reloads the working copy from the stored image: "@701\r\n"
//   RA 00          the working copy as 960 hexadecimal digits (offsets 0-479, two per byte,
//                  no separators), then "\r\n@701\r\n"
//   WH AAA DD..    writes 1-16 bytes (2-32 digits) at image offset AAA: "@701\r\n"; offsets
//                  0-31 are read-only: a write touching them is refused and changes nothing
//   C0             stores the working copy, leaves the mode: "@761\r\nmsh>"
//   C1             leaves the mode without storing: "msh>"
//   (empty line)   ignored
//   anything else, or a malformed or out-of-range command: "@801\r\n"

#include <string>

#include "sim/dialect.h"

namespace sim {

class ShellDialect : public Dialect {
public:
    static constexpr uint32_t kBaudRate = 19200;
    static constexpr const char* kPrompt = "msh>";
    static constexpr uint32_t kMaxWriteLength = 16;

    // `keepOld`: offsets every WH answers @701 for but leaves as they were.
    explicit ShellDialect(const EnvImage& image, KeptBytes keepOld = {});

    Response Receive(uint8_t byte) override;
    uint32_t BaudRate() const override { return kBaudRate; }
    const EnvImage& Image() const override { return image_; }

    bool InConfigMode() const { return configMode_; }
    const EnvImage& WorkingCopy() const { return working_; }

    // The answer to one complete line (without its CR) in the current mode.
    std::string HandleLine(const std::string& line);

private:
    std::string HandleNormal(const std::string& line);
    std::string HandleConfig(const std::string& line);
    std::string WriteHex(std::string_view address, std::string_view digits);

    EnvImage image_;
    EnvImage working_;
    KeptBytes keepOld_;
    bool configMode_ = false;
    std::string line_;
    bool overflow_ = false;
};

}  // namespace sim
