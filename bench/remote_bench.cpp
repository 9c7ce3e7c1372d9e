// remote-bench: what a network between Rallyconf and the device costs. A simulated device is
// served by ser2net (RFC 2217) on loopback; a headless session reads and writes it once over
// the network and once over the simulator's own pseudo-terminal, alternately, and the medians
// are compared (target: at most 1.05). Then thirty devices behind one ser2net: rallyconf-cli
// reads each alone and all thirty at once (target: the thirty at most 1.1 x the slowest alone).
// The round trip of the connection is printed too: the engine's reply timers (1 s and more)
// are many round trips of any network the tool is used across. So is the turnaround the
// device sees (from its answer's last byte to the next command's first, the simulator's
// --gaps) over either path: what the network adds to each exchange, both ways through the
// server, and its sum over a run is what the network adds to the operation.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "support/process_figures.h"
#include "support/scratch_dir.h"
#include "support/ser2net_process.h"
#include "support/session_rig.h"
#include "support/sim_process.h"

namespace {

constexpr double kSingleTarget = 1.05;
constexpr double kManyTarget = 1.1;
constexpr int kManyDevices = 30;
constexpr int kFirstRemoteCom = 200;
constexpr int kServerThreads = 4;
// The monitor dialect's runs are short, and its Write spreads between runs by more than the
// target allows over either path: the simulator wakes at most once a millisecond, and whether
// an exchange's last byte leaves one wake-up later varies with how late each wake-up comes (pty
// alone, 161 to 185 ms in one quiet series). So it runs this many pairs per run asked for.
constexpr int kMonitorPairsPerRun = 5;

double Ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The simulator's gap file (one line a gap, in µs), read on from where the last take ended.
class Gaps {
public:
    explicit Gaps(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }
    std::vector<double> Take() {
        std::vector<double> gaps;
        std::FILE* f = std::fopen(path_.c_str(), "re");
        if (!f)
            return gaps;
        std::fseek(f, offset_, SEEK_SET);
        long long us = 0;
        while (std::fscanf(f, "%lld", &us) == 1)
            gaps.push_back(static_cast<double>(us));
        offset_ = std::ftell(f);
        std::fclose(f);
        return gaps;
    }

    // The gaps of an operation's exchanges: the first one taken runs from the answer before
    // the operation (the last of the one before, or of another session) to its first command.
    std::vector<double> TakeWithinOperation() {
        std::vector<double> gaps = Take();
        if (!gaps.empty())
            gaps.erase(gaps.begin());
        return gaps;
    }

private:
    std::string path_;
    long offset_ = 0;
};

// One operation over one path: the wall time of each run, and the turnarounds the device saw.
struct Series {
    std::vector<double> ms;
    std::vector<double> turnUs;     // every one, µs
    std::vector<double> turnSumMs;  // their sum a run
    void Add(double wallMs, const std::vector<double>& gaps) {
        ms.push_back(wallMs);
        turnUs.insert(turnUs.end(), gaps.begin(), gaps.end());
        turnSumMs.push_back(std::accumulate(gaps.begin(), gaps.end(), 0.0) / 1000.0);
    }
};

struct SessionTimes {
    double openMs = 0, readMs = 0, writeMs = 0;
    std::vector<double> readGaps, writeGaps;  // the device's turnarounds, µs
};

// One Read then one Write through a fresh session on COMn; false on failure.
bool TimeSession(int com, Gaps& gaps, SessionTimes& out) {
    SessionRig rig;
    QElapsedTimer t;
    t.start();
    if (!rig.Open(com))
        return false;
    out.openMs = Ms(t);
    gaps.Take();
    t.restart();
    if (!rig.Read())
        return false;
    out.readMs = Ms(t);
    out.readGaps = gaps.TakeWithinOperation();
    t.restart();
    if (!rig.Write())
        return false;
    out.writeMs = Ms(t);
    out.writeGaps = gaps.TakeWithinOperation();
    return rig.Close();
}

// True once process `pid` no longer has `path` open, within two seconds. ser2net closes the
// device some time after its client went; until then it reads the line too, and whatever it
// takes is lost to a session that opens the pseudo-terminal directly.
bool WaitUntilReleased(pid_t pid, const std::string& path) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 2000) {
        bool held = false;
        std::error_code ec;
        for (const auto& fd : std::filesystem::directory_iterator(fds, ec)) {
            std::error_code lec;
            if (std::filesystem::read_symlink(fd.path(), lec).string() == path) {
                held = true;
                break;
            }
        }
        if (!held)
            return true;
        QThread::msleep(2);
    }
    return false;
}

double TimeCli(const QStringList& args) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start(RALLYCONF_CLI_PATH, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    const double ms = Ms(clock);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? ms : -1;
}

int Usage(int code) {
    std::fprintf(code ? stderr : stdout,
                 "usage: remote-bench [--runs N] [--single | --many]\n"
                 "  Read and Write of a simulated device over ser2net (RFC 2217, loopback) and\n"
                 "  over its pseudo-terminal, alternately, N pairs of runs (the monitor dialect\n"
                 "  %d N: its Write spreads more between runs than the target allows), with the\n"
                 "  turnaround the device sees over each (target: at most %.2f x); then %d\n"
                 "  devices behind one ser2net, read by rallyconf-cli each alone and all at once\n"
                 "  (target: at most %.1f x the slowest alone). Exit 1 when a run failed or a\n"
                 "  target was missed; needs ser2net. --single runs only the first part, --many\n"
                 "  only the second; REMOTE_BENCH_TRACE=1 prints every run.\n",
                 kMonitorPairsPerRun, kSingleTarget, kManyDevices, kManyTarget);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 5;
    bool single = true;
    bool thirty = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--single") == 0) {
            thirty = false;
        } else if (std::strcmp(argv[i], "--many") == 0) {
            single = false;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return Usage(0);
        } else {
            return Usage(2);
        }
    }
    if (!single && !thirty)
        return Usage(2);
    if (!Ser2netProcess::Available()) {
        std::fprintf(stderr, "%s\n", Ser2netProcess::kMissing);
        return 1;
    }
    bool ok = true;

    std::printf("%-8s %-6s %5s %12s %12s %8s\n", "dialect", "op", "runs", "pty ms", "ser2net ms",
                "ratio");
    for (const char* dialect : {"monitor", "shell"}) {
        if (!single)
            break;
        const bool monitor = std::strcmp(dialect, "monitor") == 0;
        ScratchDir scratch("remote-bench");
        Gaps gaps((scratch.path() / "gaps").string());
        SimProcess sim({"--dialect", dialect, "--gaps", gaps.path()});
        if (!sim.started()) {
            std::fprintf(stderr, "simulator: %s\n", sim.error().c_str());
            return 1;
        }
        Ser2netProcess server({{sim.ptyPath(), Ser2netProcess::Kind::Rfc2217, 115200}});
        if (!server.started()) {
            std::fprintf(stderr, "ser2net: %s\n", server.error().c_str());
            return 1;
        }
        LinkRemote(kFirstRemoteCom, server.Address(0));
        Series read[2], write[2];  // [0] the pty, [1] ser2net
        std::vector<double> open[2];
        const int pairs = monitor ? runs * kMonitorPairsPerRun : runs;
        for (int r = 0; r < pairs; ++r) {
            for (int remote = 0; remote < 2; ++remote) {
                if (!remote && !WaitUntilReleased(server.pid(), sim.ptyPath())) {
                    std::fprintf(stderr, "ser2net still holds %s\n", sim.ptyPath().c_str());
                    ok = false;
                    continue;
                }
                SessionTimes t;
                if (!TimeSession(remote ? kFirstRemoteCom : sim.comNumber(), gaps, t)) {
                    ok = false;
                    continue;
                }
                read[remote].Add(t.readMs, t.readGaps);
                write[remote].Add(t.writeMs, t.writeGaps);
                open[remote].push_back(t.openMs);
                if (std::getenv("REMOTE_BENCH_TRACE")) {
                    std::fprintf(stderr,
                                 "%s %-7s open %5.2f  Read %6.1f (turnarounds %5.2f)  Write %6.1f "
                                 "(turnarounds %5.2f) ms\n",
                                 dialect, remote ? "ser2net" : "pty", t.openMs, t.readMs,
                                 read[remote].turnSumMs.back(), t.writeMs,
                                 write[remote].turnSumMs.back());
                }
            }
        }
        for (const auto& [op, v] : {std::pair{"Read", read}, std::pair{"Write", write}}) {
            const double local = Median(v[0].ms);
            const double net = Median(v[1].ms);
            const double ratio = local > 0 ? net / local : 0;
            std::printf("%-8s %-6s %5zu %12.1f %12.1f %8.3f (target <= %.2f)%s\n", dialect, op,
                        v[1].ms.size(), local, net, ratio, kSingleTarget,
                        ratio > 0 && ratio <= kSingleTarget ? "" : "   MISSED");
            std::printf("%-8s %-6s turnaround the device sees (median; sum a run): pty %.0f us, "
                        "%.2f ms; ser2net %.0f us, %.2f ms\n",
                        dialect, op, Median(v[0].turnUs), Median(v[0].turnSumMs),
                        Median(v[1].turnUs), Median(v[1].turnSumMs));
            ok = ok && ratio > 0 && ratio <= kSingleTarget;
        }
        std::printf("%-8s open: pty %.2f ms, ser2net %.2f ms (connection and negotiation)\n",
                    dialect, Median(open[0]), Median(open[1]));
    }
    if (!thirty) {
        if (!ok)
            std::printf("a run failed or a target was missed\n");
        return ok ? 0 : 1;
    }

    // Thirty at once.
    std::vector<std::unique_ptr<SimProcess>> sims;
    std::vector<Ser2netProcess::Line> lines;
    for (int i = 0; i < kManyDevices; ++i) {
        sims.push_back(std::make_unique<SimProcess>(
            std::vector<std::string>{"--com", std::to_string(150 + i)}));
        if (!sims.back()->started()) {
            std::fprintf(stderr, "simulator: %s\n", sims.back()->error().c_str());
            return 1;
        }
        lines.push_back({sims.back()->ptyPath(), Ser2netProcess::Kind::Rfc2217, 115200});
    }
    // One ser2net thread per few lines, as a server for thirty would be started (its default
    // is one thread for all).
    Ser2netProcess server(lines, kServerThreads);
    if (!server.started()) {
        std::fprintf(stderr, "ser2net: %s\n", server.error().c_str());
        return 1;
    }
    QStringList all{"read", "--quiet"};
    double slowest = 0;
    for (int i = 0; i < kManyDevices; ++i) {
        LinkRemote(kFirstRemoteCom + i, server.Address(static_cast<std::size_t>(i)));
        const QString port = QString("COM%1").arg(kFirstRemoteCom + i);
        all << port;
        std::vector<double> times;
        for (int r = 0; r < std::min(runs, 3); ++r) {
            const double ms = TimeCli({"read", "--quiet", port});
            if (ms < 0)
                ok = false;
            else
                times.push_back(ms);
        }
        slowest = std::max(slowest, Median(times));
    }
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        const double ms = TimeCli(all);
        if (ms < 0)
            ok = false;
        else
            times.push_back(ms);
    }
    const double many = Median(times);
    const double ratio = slowest > 0 ? many / slowest : 0;
    // The same thirty over their pseudo-terminals, for what the command line's own scaling is.
    QStringList local{"read", "--quiet"};
    for (const auto& sim : sims)
        local << QString("COM%1").arg(sim->comNumber());
    std::vector<double> localTimes;
    for (int r = 0; r < runs; ++r) {
        const double ms = TimeCli(local);
        if (ms >= 0)
            localTimes.push_back(ms);
    }
    std::printf("cli read: the same %d over their pseudo-terminals at once %.1f ms\n",
                kManyDevices, Median(localTimes));
    std::printf("cli read (ser2net -t %d): slowest of %d alone %.1f ms, all %d at once %.1f ms: "
                "%.3f x (target <= %.1f)%s\n",
                kServerThreads, kManyDevices, slowest, kManyDevices, many, ratio, kManyTarget,
                ratio > 0 && ratio <= kManyTarget ? "" : "   MISSED");
    ok = ok && ratio > 0 && ratio <= kManyTarget;
    if (!ok)
        std::printf("a run failed or a target was missed\n");
    return ok ? 0 : 1;
}
