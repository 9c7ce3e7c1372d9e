#pragma once
// The device's monitor console (115,200 baud). It echoes every byte it receives and answers
// each line ended by CR:
//
//   r AA LL        read LL bytes (1-128) from device address AA (0x20-0x1FF; address A holds
//                  image offset A-0x20): "\n701\r\n", then "xx " per byte, then "\r\n"
//   r              (no arguments, the program's probe) reads nothing: "\n" alone, so the
//                  first CR LF of the text closes the answer and nothing trails it
//   !u CC          write enable: the first code (5a), then the second (a5)
//   !w AA D1 .. Dn write 1-16 bytes from device address AA, once both enable codes came
//   (empty line)   "\n"
//
// Success is "\n701\r\n" after the echo, refusal "\n801\r\n": an unknown or malformed command,
// an address or length out of range, a write before both enable codes, and any write that
// touches device addresses 0x20-0x3F (the read-only identity block; nothing of it is stored).

#include <optional>
#include <string>

#include "sim/dialect.h"

namespace sim {

struct MonitorFaults {
    // A read at exactly this device address is answered with an error line in place of its
    // data, padded to the data's length: the answer keeps the length the program expects and
    // holds both 701 and 801.
    std::optional<uint32_t> failReadAddress;
    // Every read answer is followed by a prompt, so its length is not the expected one.
    bool extraPrompt = false;
    // Writes answer 701 but leave these image offsets as they were.
    KeptBytes keepOld;
};

class MonitorDialect : public Dialect {
public:
    static constexpr uint32_t kBaudRate = 115200;
    static constexpr uint32_t kFirstAddress = 0x20;
    static constexpr uint32_t kEndAddress = 0x200;
    static constexpr uint32_t kMaxReadLength = 128;
    static constexpr uint32_t kMaxWriteLength = 16;
    static constexpr const char* kAccepted = "\n701\r\n";
    static constexpr const char* kRefused = "\n801\r\n";
    static constexpr const char* kPrompt = "\r\n>";  // only with MonitorFaults::extraPrompt
    // The write-enable codes, in the order they must come. The device's own, written here
    // apart from the program's, so a wrong code on either side shows in the tests.
    static constexpr uint32_t kUnlockFirst = 0x5A;
    static constexpr uint32_t kUnlockSecond = 0xA5;

    explicit MonitorDialect(const EnvImage& image, MonitorFaults faults = {});

    Response Receive(uint8_t byte) override;
    uint32_t BaudRate() const override { return kBaudRate; }
    const EnvImage& Image() const override { return image_; }

    // The answer to one complete line (without its CR), after the echo.
    std::string HandleLine(const std::string& line);
    bool WriteEnabled() const { return unlockStage_ == 2; }

private:
    std::string Read(uint32_t address, uint32_t length) const;
    std::string Unlock(uint32_t code);

    EnvImage image_;
    MonitorFaults faults_;
    std::string line_;
    bool overflow_ = false;
    int unlockStage_ = 0;  // 0 locked, 1 first code seen, 2 writes enabled
};

}  // namespace sim
