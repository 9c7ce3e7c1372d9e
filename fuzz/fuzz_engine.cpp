// The console engine against a device whose answers a fuzzed line spoils (bytes replaced,
// inserted or lost, answers lost, repeated, stale or replaced by anything) and delivers in
// pieces at fuzzed times, on the fake clock. Properties: the operation always ends, without
// spinning; a Read that completes holds only bytes that an exact answer on the line carried
// (so, on a clean line, the device's image); one that does not shows the no-response message
// with imageValid 0; the receive text stays bounded; no write addresses offsets 0 to 31.
//
// Input: byte 0 picks the dialect (bit 0: shell), the operation (bit 1: a write after a clean
// read), the line (its top three bits all set: one that only splits and repeats, below) and
// the device's image (the rest, a seed); then, for each answer the device gives, a fault and
// its parameters. Once the input runs out, answers pass clean (whole, on the line that only
// splits and repeats).
//
// The line that only splits and repeats delivers the device's own bytes in order, a piece a
// millisecond, and now and then a piece it delivered before once more (a tail of the answer
// before, where it leaves room for exactly that tail, or any earlier piece). Nothing on it
// changes a byte, so a Read that completes must hold the device's image byte for byte.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/factory.h"
#include "config/hex.h"
#include "config/string_table.h"
#include "console/dialects.h"
#include "console/engine.h"
#include "console/fake_device.h"
#include "console/fake_host.h"
#include "console/fake_port.h"
#include "console/fake_rig.h"
#include "fuzz_check.h"

namespace {

class Faults {
public:
    Faults(const uint8_t* data, size_t size) : p_(data), n_(size) {}
    uint8_t Next() {
        if (n_ == 0)
            return 0;
        --n_;
        return *p_++;
    }
    std::string Bytes(size_t count) {
        std::string out;
        while (count-- > 0 && n_ > 0)
            out.push_back(static_cast<char>(Next()));
        return out;
    }

private:
    const uint8_t* p_;
    size_t n_;
};

struct Piece {
    int64_t at;
    std::string bytes;
};

// One answer through the line: spoiled as the next instruction says, then scheduled.
void Transmit(std::string answer, const std::string& previous, Faults& f, int64_t now,
              std::deque<Piece>& schedule) {
    const uint8_t op = f.Next();
    auto at = [&](size_t size) { return size == 0 ? 0 : (f.Next() * 131u + f.Next()) % size; };
    switch (op % 16) {
        case 6:
            return;  // lost
        case 7:
            if (!answer.empty())
                answer[at(answer.size())] = static_cast<char>(f.Next());
            break;
        case 8:
            answer.insert(at(answer.size() + 1), 1, static_cast<char>(f.Next()));
            break;
        case 9:
            if (!answer.empty())
                answer.erase(at(answer.size()), 1 + f.Next() % 4);
            break;
        case 10:
            answer.resize(at(answer.size() + 1));
            break;
        case 11:
            answer = previous;  // the answer before, again
            break;
        case 12:
            answer += answer;
            break;
        case 13:
            answer += f.Bytes(f.Next() % 32);
            break;
        case 14:
            answer = f.Bytes(f.Next() % 64);
            break;
        default:
            break;
    }
    int64_t when = now + (op >= 128 ? f.Next() * 8 : 0);  // late, up to 2 s
    const int pieces = op % 16 == 15 ? 1 + f.Next() % 6 : 1;
    size_t from = 0;
    for (int i = 0; i < pieces; ++i) {
        const size_t to =
            i + 1 == pieces ? answer.size()
                            : std::max(from, std::min(answer.size(), from + at(answer.size() + 1)));
        schedule.push_back({when, answer.substr(from, to - from)});
        from = to;
        when += f.Next() % 64;
    }
    std::stable_sort(schedule.begin(), schedule.end(),
                     [](const Piece& a, const Piece& b) { return a.at < b.at; });
}

// One answer through the line that only splits and repeats.
void TransmitOwnBytes(const std::string& answer, Faults& f, int64_t now,
                      std::vector<std::string>& delivered, std::string& lastTail,
                      std::deque<Piece>& schedule) {
    int64_t when = std::max(now, schedule.empty() ? now : schedule.back().at) + 1;
    auto send = [&](const std::string& piece) {
        schedule.push_back({when++, piece});
        delivered.push_back(piece);
    };
    auto split = [&](const std::string& text) {
        for (size_t from = 0; from < text.size();) {
            const uint8_t n = f.Next();
            const size_t size = std::min(text.size() - from, n == 0 ? text.size() : n * 2u);
            send(text.substr(from, size));
            from += size;
            const uint8_t repeat = f.Next();
            if (repeat >= 240 && !delivered.empty())
                send(delivered[repeat % delivered.size()]);
        }
    };
    const uint8_t op = f.Next();
    if (op % 4 == 0 && !lastTail.empty() && lastTail.size() < answer.size()) {
        const size_t cut = answer.size() - lastTail.size();
        split(answer.substr(0, cut));
        send(lastTail);
        split(answer.substr(cut));
    } else {
        split(answer);
    }
    if (!answer.empty())
        lastTail = answer.substr(answer.size() - 1 - (op * 7u + f.Next()) % answer.size());
}

// The byte strings an exact answer on the line carried for the read chunk `command`.
std::vector<std::string> MonitorCandidates(const std::string& line, const std::string& command,
                                           int length) {
    std::vector<std::string> out;
    const std::string head = command + "\n701\r\n";
    for (size_t at = line.find(head); at != std::string::npos; at = line.find(head, at + 1)) {
        const size_t data = at + head.size();
        if (line.size() < data + 3 * static_cast<size_t>(length) + 2)
            continue;
        std::string bytes;
        bool ok = line.compare(data + 3 * static_cast<size_t>(length), 2, "\r\n") == 0;
        for (int i = 0; ok && i < length; ++i) {
            const size_t d = data + 3 * static_cast<size_t>(i);
            const int hi = HexDigitValue(line[d]), lo = HexDigitValue(line[d + 1]);
            ok = hi >= 0 && lo >= 0 && line[d + 2] == ' ';
            bytes.push_back(static_cast<char>(hi * 16 + lo));
        }
        if (ok)
            out.push_back(bytes);
    }
    return out;
}

std::vector<std::string> ShellCandidates(const std::string& line) {
    std::vector<std::string> out;
    constexpr std::string_view tail = dialect::kShellReadAllReply;
    constexpr size_t digits = dialect::kShellDumpDigits;
    for (size_t at = line.find(tail); at != std::string::npos; at = line.find(tail, at + 1)) {
        if (at < digits)
            continue;
        std::string bytes;
        bool ok = true;
        for (size_t i = at - digits; ok && i < at; i += 2) {
            const int hi = HexDigitValue(line[i]), lo = HexDigitValue(line[i + 1]);
            ok = hi >= 0 && lo >= 0;
            bytes.push_back(static_cast<char>(hi * 16 + lo));
        }
        if (ok)
            out.push_back(bytes);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool shell = data[0] & 1;
    const bool write = data[0] & 2;
    const bool ownBytes = (data[0] & 0xE0) == 0xE0;
    Faults faults(data + 1, size - 1);

    EngineOnFakePort<> rig;
    FUZZ_CHECK(rig.opened, "no spin");
    auto& host = rig.host;
    FakePort& port = rig.port;
    EnvImage& image = rig.image;
    ConsoleEngine& engine = rig.engine;

    EnvImage deviceImage;
    std::mt19937 rng(data[0] >> 2);
    if (write) {  // a form that encodes and passes the local IP check
        FillStartupImage(deviceImage);
        for (size_t i = 288; i < 320; ++i)
            deviceImage.bytes[i] = static_cast<uint8_t>('a' + rng() % 26);
    } else {
        for (auto& b : deviceImage.bytes)
            b = static_cast<uint8_t>(rng());
    }
    FakeMonitor monitor;
    FakeShell shellDevice;
    monitor.image = shellDevice.image = deviceImage;

    bool noisy = false;
    std::deque<Piece> schedule;
    std::string previous;
    std::string line;  // every byte delivered while noisy
    std::vector<std::string> delivered;
    std::string lastTail;
    port.device = [&](const std::string& cmd) {
        const bool heard = (port.baudCode == 12) != shell;
        const std::string answer =
            heard ? (shell ? shellDevice(cmd) : monitor(cmd)) : std::string();
        if (!noisy)
            return answer;
        if (ownBytes) {
            TransmitOwnBytes(answer, faults, host.Now(), delivered, lastTail, schedule);
        } else {
            Transmit(answer, previous, faults, host.Now(), schedule);
        }
        previous = answer;
        return std::string();
    };
    auto run = [&] {
        const int64_t limit = host.Now() + 600000;
        while ((engine.CurrentOperation() != ConsoleEngine::OP_IDLE || host.progressOpen ||
                !schedule.empty()) &&
               host.Now() < limit) {
            if (!schedule.empty() && schedule.front().at <= host.Now()) {
                line += schedule.front().bytes;
                port.Arrive(schedule.front().bytes);
                schedule.pop_front();
                FUZZ_CHECK(host.RunPending(), "no spin");
                continue;
            }
            const int64_t step =
                schedule.empty() ? 50 : std::min<int64_t>(50, schedule.front().at - host.Now());
            FUZZ_CHECK(host.Advance(step), "no spin");
        }
        FUZZ_CHECK(engine.CurrentOperation() == ConsoleEngine::OP_IDLE && !host.progressOpen,
                   "the operation ends");
        FUZZ_CHECK(engine.RxTextLength() <= ConsoleEngine::kRxTextRoom &&
                       engine.RxText()[engine.RxTextLength()] == 0,
                   "the receive text stays bounded and terminated");
    };

    if (write) {
        engine.OnReadCommand();
        run();
        FUZZ_CHECK(engine.ImageValid(), "a clean read completes");
    }
    noisy = true;
    const size_t messagesBefore = host.messages.size();
    write ? engine.OnWriteCommand() : engine.OnReadCommand();
    run();

    FUZZ_CHECK(host.messages.size() <= messagesBefore + 1, "one message at most");
    if (host.messages.size() > messagesBefore) {
        FUZZ_CHECK(write ? IsWriteNoResponse(host.messages.back().text)
                         : host.messages.back().text == LoadString(1104),
                   "the no-response message (after a write, with what the device holds)");
        FUZZ_CHECK(!engine.ImageValid(), "a failed operation leaves no valid image");
    } else {
        FUZZ_CHECK(engine.ImageValid(), "a silent end is a complete operation");
        if (!write && ownBytes) {
            FUZZ_CHECK(image.bytes == deviceImage.bytes,
                       "a line that only splits and repeats never splices a wrong image");
        } else if (!write && !shell) {
            const int chunks[4][2] = {{0x20, 0x80}, {0xa0, 0x80}, {0x120, 0x80}, {0x1a0, 0x60}};
            for (const auto& c : chunks) {
                const std::string got(
                    reinterpret_cast<const char*>(image.bytes.data()) + (c[0] - 0x20),
                    static_cast<size_t>(c[1]));
                const auto carried =
                    MonitorCandidates(line, dialect::MonitorReadCommand(c[0], c[1]), c[1]);
                FUZZ_CHECK(std::find(carried.begin(), carried.end(), got) != carried.end(),
                           "every byte read came in an exact answer to its chunk");
            }
        } else if (!write) {
            const std::string got(reinterpret_cast<const char*>(image.bytes.data()),
                                  EnvImage::kSize);
            const auto carried = ShellCandidates(line);
            FUZZ_CHECK(std::find(carried.begin(), carried.end(), got) != carried.end(),
                       "every byte read came in an exact dump");
        }
    }
    for (const std::string& cmd : shell ? shellDevice.commands : monitor.commands) {
        if (cmd.rfind("!w ", 0) == 0)
            FUZZ_CHECK(HexToLong(cmd.substr(3)) >= 0x40,
                       "no monitor write below device address 0x40");
        if (cmd.rfind("WH ", 0) == 0)
            FUZZ_CHECK(HexToLong(cmd.substr(3)) >= 0x20, "no shell write below offset 32");
    }
    const EnvImage& after = shell ? shellDevice.image : monitor.image;
    FUZZ_CHECK(std::equal(after.bytes.begin(), after.bytes.begin() + 32, deviceImage.bytes.begin()),
               "offsets 0 to 31 of the device never change");
    return 0;
}
