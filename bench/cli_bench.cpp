// cli-bench: what running several devices at once costs rallyconf-cli, against the paced
// simulator. Four simulated devices, three in the monitor dialect and one in the shell dialect;
// for `read` and for `set` (read, write, read back), the median wall time of the program on
// each device alone, then on three of them in one run: the three monitor devices (whose times
// are alike, so any cost of running them together shows) and one of each dialect with a second
// monitor device. The figure is a parallel run's time over the slowest of its devices alone:
// with one session per port on one event loop it should stay at or below 1.1.
//
// The program is run as a user runs it (process start included), its output discarded.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/process_figures.h"
#include "support/sim_process.h"

namespace {

constexpr double kTarget = 1.1;

// Wall time of one run in ms, or a negative value when it failed.
double TimeRun(const QStringList& args) {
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
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? ms : -1;
}

struct Device {
    const char* label;
    std::unique_ptr<SimProcess> sim;
    QString port;
};

int Usage(int code) {
    std::fprintf(code ? stderr : stdout,
                 "usage: cli-bench [--runs N]\n"
                 "  Runs rallyconf-cli read and set on three simulated devices, each alone and\n"
                 "  all at once, and prints the median wall times and the ratio of the parallel\n"
                 "  run to the slowest single device (target: at most %.1f). Exit 1 when a run\n"
                 "  failed or the target was missed.\n",
                 kTarget);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return Usage(0);
        } else {
            return Usage(2);
        }
    }

    std::vector<Device> devices;
    for (const auto& [label, dialect] :
         {std::pair{"monitor1", "monitor"}, std::pair{"monitor2", "monitor"},
          std::pair{"monitor3", "monitor"}, std::pair{"shell", "shell"}}) {
        auto sim = std::make_unique<SimProcess>(std::vector<std::string>{"--dialect", dialect});
        if (!sim->started()) {
            std::fprintf(stderr, "simulator: %s\n", sim->error().c_str());
            return 1;
        }
        const QString port = QString("COM%1").arg(sim->comNumber());
        devices.push_back({label, std::move(sim), port});
    }

    std::printf("%-6s %-23s %5s %11s\n", "op", "devices", "runs", "median ms");
    bool ok = true;
    // The values differ per run so that every set writes something new.
    int serial = 0;
    for (const char* op : {"read", "set"}) {
        auto argsFor = [&](const QStringList& ports) {
            QStringList args{op};
            args << ports;
            if (std::strcmp(op, "set") == 0)
                args << QString("local_port=%1").arg(4000 + (serial++ % 1000));
            return args << "--quiet";
        };
        std::vector<double> alone;
        for (const Device& d : devices) {
            std::vector<double> times;
            for (int r = 0; r < runs; ++r) {
                const double ms = TimeRun(argsFor({d.port}));
                if (ms < 0)
                    ok = false;
                else
                    times.push_back(ms);
            }
            alone.push_back(Median(times));
            std::printf("%-6s %-23s %5zu %11.1f\n", op, d.label, times.size(), alone.back());
        }
        const std::pair<const char*, std::vector<std::size_t>> groups[] = {
            {"monitor1-3 at once", {0, 1, 2}}, {"monitor1+shell+monitor2", {0, 3, 1}}};
        for (const auto& [name, members] : groups) {
            QStringList ports;
            double slowest = 0;
            for (std::size_t i : members) {
                ports << devices[i].port;
                slowest = std::max(slowest, alone[i]);
            }
            std::vector<double> times;
            for (int r = 0; r < runs; ++r) {
                const double ms = TimeRun(argsFor(ports));
                if (ms < 0)
                    ok = false;
                else
                    times.push_back(ms);
            }
            const double parallel = Median(times);
            const double ratio = slowest > 0 ? parallel / slowest : 0;
            std::printf("%-6s %-23s %5zu %11.1f   %.3f x its slowest alone (target <= %.1f)%s\n",
                        op, name, times.size(), parallel, ratio, kTarget,
                        ratio <= kTarget ? "" : "   MISSED");
            ok = ok && ratio > 0 && ratio <= kTarget;
        }
    }
    if (!ok)
        std::printf("a run failed or the target was missed\n");
    return ok ? 0 : 1;
}
