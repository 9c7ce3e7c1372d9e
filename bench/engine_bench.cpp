// engine-bench: how close the console engine runs to the serial line's limit, and what it
// costs in CPU, against the paced device simulator (default) or a real device (--com N).
//
// For every operation and dialect it prints the median of several runs of the wall time from
// the command to the closing of the progress window, the wire-time lower bound of that run, their
// ratio, and the process CPU time as a share of the wall time. Then the CPU share of an open,
// idle port.
//
// The lower bound. Every byte crosses the line at 10 bits per character (start, 8 data, stop).
// Exchanges do not overlap: the next command goes out only once the reply to the last one has
// been accepted. Within an exchange the line is full duplex, and what may overlap is only the
// echo: a device that echoes sends each character back while the rest of the command is still
// arriving, but it cannot answer a command before the command's last character has arrived.
// So an exchange that is echoed lasts at least as long as the busier direction, max(tx, rx)
// characters (the echo and the command overlap completely); one that is not echoed (the
// shell's configuration mode) lasts at least tx + rx characters. An exchange counts as echoed
// when the reply starts with the command's first byte, which can only lower the bound.
// One more overlap: a shell write chunk is accepted on "@701" alone, so the next command goes out
// while the reply's closing CR LF is still arriving. Bytes taken in before the next command could
// even have finished crossing (tx characters after it was queued) cannot be the answer to it:
// they are the tail of the last reply, crossing at the same time as the command, and count in
// neither exchange (`early` below).
//     bound = sum over exchanges of (echoed ? max(tx, rx) : tx + rx - early) * 10 / baud
// counted from the bytes that actually crossed (queued for sending, taken in). A shell-dialect
// operation first waits out the monitor probe, which the device cannot hear: its bound is the
// 1,000 ms of that wait plus the wire time of the shell exchanges.
//
// "turnaround" is the engine's own share of the gaps: the median time from the last byte taken
// in to the next command queued. "line turn" is the whole gap as the device sees it: the median
// time from the last byte of an answer leaving the simulator to the first byte of the next
// command reaching it (watcher, event loop and engine together). What is left between the ratio
// and 1 beyond it is the line's far end (the simulator wakes at most once a millisecond and sends
// what fell due meanwhile; in the "bytes" rows it sends every byte on its own, as a UART
// without a FIFO does, the worst case for the program's CPU).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/dialects.h"
#include "console/forwarding_port_ops.h"
#include "support/process_figures.h"
#include "support/session_rig.h"
#include "support/sim_process.h"

namespace {

// Counts what crosses the line per exchange (one command and what comes back before the next).
class CountingPortOps final : public ForwardingPortOps {
public:
    explicit CountingPortOps(PortOps& inner) : ForwardingPortOps(inner) {}

    struct Exchange {
        int tx = 0;
        int rx = 0;
        uint32_t baud = 0;
        uint8_t first = 0;  // the command's first byte
        bool echoed = false;
        int early = 0;  // bytes taken in before the command could have crossed
        std::chrono::steady_clock::time_point queued;
        std::chrono::nanoseconds crossing{0};  // tx characters at the line rate
    };
    std::vector<Exchange> exchanges;
    // Engine turnaround: from the last byte taken in to the next command queued, in µs.
    std::vector<double> turnarounds;

    void Open(uint16_t portNumber, uint16_t baudCode) override {
        baud_ = BaudRateForCode(baudCode);
        ForwardingPortOps::Open(portNumber, baudCode);
    }
    int PutBytes(const uint8_t* bytes, int length) override {
        const auto now = std::chrono::steady_clock::now();
        if (!exchanges.empty() && exchanges.back().rx > 0)
            turnarounds.push_back(std::chrono::duration<double, std::micro>(now - lastRx_).count());
        Exchange e;
        e.tx = length;
        e.baud = baud_;
        e.first = length > 0 ? bytes[0] : 0;
        e.queued = now;
        if (baud_ > 0)
            e.crossing = std::chrono::nanoseconds(10LL * length * 1000000000LL / baud_);
        exchanges.push_back(e);
        return ForwardingPortOps::PutBytes(bytes, length);
    }
    int GetByte(uint8_t& out) override {
        const int r = ForwardingPortOps::GetByte(out);
        if (r && !exchanges.empty()) {
            lastRx_ = std::chrono::steady_clock::now();
            Exchange& e = exchanges.back();
            if (e.rx++ == 0)
                e.echoed = out == e.first;
            if (lastRx_ - e.queued < e.crossing)
                ++e.early;
        }
        return r;
    }
    void Configure(uint16_t baudCode) override {
        baud_ = BaudRateForCode(baudCode);
        ForwardingPortOps::Configure(baudCode);
    }

private:
    uint32_t baud_ = 115200;
    std::chrono::steady_clock::time_point lastRx_;
};

struct Run {
    double wallMs = 0;
    double boundMs = 0;
    double cpuShare = 0;
    double turnaroundUs = 0;  // median over the run's exchanges
    double lineTurnUs = 0;    // median of the simulator's gaps during the run
    bool ok = false;
};

double BoundMs(const std::vector<CountingPortOps::Exchange>& exchanges, bool shell) {
    double ms = 0;
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        const auto& e = exchanges[i];
        if (shell && i == 0) {
            ms += dialect::kMonitorProbeWaitMs;  // the monitor probe: waited out, not on the wire
            continue;
        }
        // The shell read's closing "C1\r" awaits nothing and goes out after the operation ends.
        if (i + 1 == exchanges.size() && e.rx == 0)
            continue;
        if (e.baud == 0)
            continue;
        const int chars = e.echoed ? std::max(e.tx, e.rx) : e.tx + e.rx - e.early;
        ms += 1000.0 * 10.0 * chars / e.baud;
    }
    return ms;
}

class Bench {
public:
    Bench()
        : rig_([this](CommPortOps& real) -> PortOps& {
              counting_ = std::make_unique<CountingPortOps>(real);
              return *counting_;
          }) {}

    bool Open(int com) { return rig_.Open(com); }

    // The simulator's gap file (one line a gap, in µs), read on from where the last run ended.
    void WatchGaps(const std::string& path) { gapsPath_ = path; }

    Run Measure(bool write) {
        TakeGaps();
        counting_->exchanges.clear();
        counting_->turnarounds.clear();
        const std::size_t messagesBefore = rig_.host.messages().size();
        QElapsedTimer wall;
        const double cpu0 = ProcessCpuSeconds();
        wall.start();
        const bool closed = write ? rig_.Write(20000) : rig_.Read(20000);
        const double wallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
        const double cpu = ProcessCpuSeconds() - cpu0;
        Run r;
        r.ok = closed && rig_.host.messages().size() == messagesBefore && rig_.session.ImageValid();
        r.wallMs = wallMs;
        r.boundMs = BoundMs(counting_->exchanges, !rig_.session.MonitorDialect());
        r.cpuShare = cpu / (wallMs / 1000.0);
        r.turnaroundUs = Median(counting_->turnarounds);
        r.lineTurnUs = Median(TakeGaps());
        if (std::getenv("ENGINE_BENCH_TRACE")) {
            for (const auto& e : counting_->exchanges)
                std::fprintf(stderr, "  tx %3d rx %4d early %2d baud %6u %s\n", e.tx, e.rx, e.early,
                             e.baud, e.echoed ? "echoed" : "");
        }
        return r;
    }

    // Lets the line settle (a shell read's last command still crossing) without measuring.
    void Settle(int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // CPU share of an open port with nothing to do, over `ms`.
    double IdleCpuShare(int ms) {
        return CpuShareWhile([&] { Settle(ms); });
    }

    SessionRig& rig() { return rig_; }

private:
    std::vector<double> TakeGaps() {
        std::vector<double> gaps;
        if (gapsPath_.empty())
            return gaps;
        std::FILE* f = std::fopen(gapsPath_.c_str(), "re");
        if (!f)
            return gaps;
        std::fseek(f, gapsOffset_, SEEK_SET);
        long long us = 0;
        while (std::fscanf(f, "%lld", &us) == 1)
            gaps.push_back(static_cast<double>(us));
        gapsOffset_ = std::ftell(f);
        std::fclose(f);
        return gaps;
    }

    std::string gapsPath_;
    long gapsOffset_ = 0;
    std::unique_ptr<CountingPortOps> counting_;  // made by rig_'s constructor, outlives it
    SessionRig rig_;
};

void PrintHeader() {
    std::printf("%-6s %-8s %5s %11s %10s %7s %9s %12s %11s\n", "op", "dialect", "runs",
                "median ms", "bound ms", "ratio", "CPU", "turnaround", "line turn");
}

// CPU of an operation on a device that sends every byte on its own, as a share of a core.
constexpr double kByteFramesCpuTarget = 0.05;

// `cpuTarget`: the most CPU share the row may take (MISSED past it); 0 for none.
void PrintRow(const char* op, const char* dialectName, const std::vector<Run>& runs,
              double cpuTarget = 0) {
    std::vector<double> wall, bound, ratio, cpu, turn, line;
    int failed = 0;
    for (const Run& r : runs) {
        if (!r.ok) {
            ++failed;
            continue;
        }
        wall.push_back(r.wallMs);
        bound.push_back(r.boundMs);
        ratio.push_back(r.wallMs / r.boundMs);
        cpu.push_back(r.cpuShare);
        turn.push_back(r.turnaroundUs);
        line.push_back(r.lineTurnUs);
    }
    std::printf("%-6s %-8s %5zu %11.1f %10.1f %7.3f %8.1f%% %9.0f us", op, dialectName, wall.size(),
                Median(wall), Median(bound), Median(ratio), 100.0 * Median(cpu), Median(turn));
    if (Median(line) > 0)
        std::printf(" %8.0f us", Median(line));
    if (cpuTarget > 0 && Median(cpu) > cpuTarget)
        std::printf("   MISSED (CPU target %.0f%%)", 100.0 * cpuTarget);
    if (failed)
        std::printf("   (%d run(s) failed)", failed);
    std::printf("\n");
}

constexpr const char kUsage[] =
    "usage: engine-bench [--runs N] [--com N [--write]]\n"
    "  no --com:  runs the simulator in each dialect and measures Read and Write\n"
    "  --com N:   measures Read of the device on COMn and prints the image read;\n"
    "             --write also writes that image back (Write)\n"
    "  --runs N:  runs per operation (default 5); the figures are medians\n"
    "  --help:    this text\n";

constexpr const char kColumns[] =
    "\n"
    "Columns, one row per operation and dialect:\n"
    "  op          Read or Write\n"
    "  dialect     the console dialect the device answered in (monitor or shell)\n"
    "  runs        runs that completed (failed runs are counted at the end of the row)\n"
    "  median ms   wall time from the command to the end of the operation\n"
    "  bound ms    the wire-time lower bound of that run: every byte at 10 bits, exchanges\n"
    "              one after the other, an echo overlapping its command; a shell device adds\n"
    "              the 1,000 ms monitor probe it cannot hear\n"
    "  ratio       median ms / bound ms (1.000 is the line's limit)\n"
    "  CPU         process CPU time as a share of the wall time\n"
    "  turnaround  the engine's own gap: last byte taken in to the next command queued\n"
    "  line turn   the gap the device sees: its answer's last byte sent to the next\n"
    "              command's first byte received (the simulator only)\n"
    "The \"bytes\" rows: a monitor device that sends every byte on its own, as a UART does;\n"
    "their CPU target is 5% of a core (MISSED past it).\n"
    "Then the CPU share of an open port with nothing to do (\"idle\").\n"
    "ENGINE_BENCH_TRACE=1 lists every exchange (bytes out, in, early, baud) on stderr.\n";

int Usage(bool asked) {
    std::fputs(kUsage, asked ? stdout : stderr);
    if (asked)
        std::fputs(kColumns, stdout);
    return asked ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 5;
    int com = 0;
    bool writeToDevice = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--com" && i + 1 < argc) {
            com = std::atoi(argv[++i]);
        } else if (a == "--write") {
            writeToDevice = true;
        } else if (a == "--help" || a == "-h") {
            return Usage(true);
        } else {
            return Usage(false);
        }
    }

    if (com > 0) {
        Bench bench;
        if (!bench.Open(com)) {
            const auto& shown = bench.rig().host.messages();
            if (shown.empty()) {
                std::fprintf(stderr, "cannot open COM%d\n", com);
            } else {
                std::fprintf(stderr, "%s\n", shown.back().text.c_str());
            }
            return 1;
        }
        std::vector<Run> reads, writes;
        for (int i = 0; i < runs; ++i) {
            reads.push_back(bench.Measure(false));
            bench.Settle(100);
        }
        if (writeToDevice) {
            for (int i = 0; i < runs; ++i) {
                writes.push_back(bench.Measure(true));
                bench.Settle(100);
            }
        }
        const char* name = bench.rig().session.MonitorDialect() ? "monitor" : "shell";
        PrintHeader();
        PrintRow("Read", name, reads);
        if (writeToDevice)
            PrintRow("Write", name, writes);
        std::printf("idle   port open: CPU %.2f%% of a core\n", 100.0 * bench.IdleCpuShare(3000));
        std::printf("image read from COM%d:\n", com);
        const auto& bytes = bench.rig().session.Image().bytes;
        for (std::size_t i = 0; i < bytes.size(); i += 16) {
            std::printf("%03zx:", i);
            for (std::size_t k = i; k < i + 16; ++k)
                std::printf(" %02x", bytes[k]);
            std::printf("\n");
        }
        return reads.empty() || !reads.back().ok ? 1 : 0;
    }

    PrintHeader();
    bool allOk = true;
    double idle = 0;
    char gapsTemplate[] = "/tmp/engine-bench-gaps.XXXXXX";
    const int gapsFd = mkstemp(gapsTemplate);
    if (gapsFd >= 0)
        close(gapsFd);
    const std::string gapsPath = gapsFd >= 0 ? gapsTemplate : "";
    struct Device {
        const char* name;
        const char* dialect;
        bool byteFrames;
    };
    for (const Device& device :
         {Device{"monitor", "monitor", false}, Device{"shell", "shell", false},
          Device{"bytes", "monitor", true}}) {
        const char* dialectName = device.name;
        std::vector<std::string> args{"--dialect", device.dialect};
        if (device.byteFrames)
            args.push_back("--byte-frames");
        if (!gapsPath.empty()) {
            args.push_back("--gaps");
            args.push_back(gapsPath);
        }
        SimProcess sim(args);
        if (!sim.started()) {
            std::fprintf(stderr, "simulator: %s\n", sim.error().c_str());
            return 1;
        }
        Bench bench;
        if (!bench.Open(sim.comNumber())) {
            std::fprintf(stderr, "cannot open COM%d\n", sim.comNumber());
            return 1;
        }
        bench.WatchGaps(gapsPath);
        std::vector<Run> reads, writes;
        for (int i = 0; i < runs; ++i) {
            reads.push_back(bench.Measure(false));
            bench.Settle(50);
        }
        for (int i = 0; i < runs; ++i) {
            writes.push_back(bench.Measure(true));
            bench.Settle(50);
        }
        const double cpuTarget = device.byteFrames ? kByteFramesCpuTarget : 0;
        PrintRow("Read", dialectName, reads, cpuTarget);
        PrintRow("Write", dialectName, writes, cpuTarget);
        for (const Run& r : reads)
            allOk = allOk && r.ok;
        for (const Run& r : writes)
            allOk = allOk && r.ok;
        if (std::strcmp(dialectName, "monitor") == 0)
            idle = bench.IdleCpuShare(3000);
    }
    std::printf("idle   port open: CPU %.2f%% of a core\n", 100.0 * idle);
    if (!gapsPath.empty())
        unlink(gapsPath.c_str());
    return allOk ? 0 : 1;
}
