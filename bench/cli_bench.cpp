// cli-bench: what running many devices at once costs rallyconf-cli, against the paced simulator.
// Thirty simulated devices in the monitor dialect (their times alike, so any cost of running
// them together shows) and one in the shell dialect. For `read`, without and with -o (the
// images saved to a folder), on 1, 3, 10 and 30 devices in one run: the minimum and median wall
// time of the program, the ratio of the median to the slowest of those devices alone, and the
// CLI's CPU time per device beyond the first. Then `set` (read, write, read back) on one device
// of each dialect with a second monitor device. With one session per port on one event loop,
// running them together should cost next to nothing.
//
// The program is run as a user runs it (process start included), its output discarded. Every
// figure is a median of several runs, the alone times included, so that one run on a loaded
// machine can neither pass nor fail it; the minimum beside it shows how loaded the runs were.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/process_figures.h"
#include "support/sim_process.h"

namespace {

constexpr double kReadTarget = 1.05;   // many devices at once over the slowest alone
constexpr double kSetTarget = 1.1;     // set: three exchanges of different lengths side by side
constexpr double kCpuPerDevice = 2.0;  // ms of CLI CPU per device beyond the first
constexpr int kDeviceCounts[] = {1, 3, 10, 30};
constexpr int kMonitorDevices = 30;

double ChildrenCpuMs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
            static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-3);
}

struct Timing {
    double wallMs = -1;  // negative when the run failed
    double cpuMs = 0;    // the program's CPU time (user + system)
};

// One run of the program: its wall time and CPU time. The simulators never end during a run,
// so the children's CPU that grows across it is the program's alone.
QString g_program = RALLYCONF_CLI_PATH;

Timing TimeRun(const QStringList& args) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    const double cpu0 = ChildrenCpuMs();
    QElapsedTimer clock;
    clock.start();
    p.start(g_program, args);
    Timing t;
    if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return t;
    }
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    t.cpuMs = ChildrenCpuMs() - cpu0;
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        t.wallMs = ms;
    return t;
}

struct Runs {
    std::vector<double> wall, cpu;
    int failed = 0;
    void Add(const Timing& t) {
        if (t.wallMs < 0) {
            ++failed;
            return;
        }
        wall.push_back(t.wallMs);
        cpu.push_back(t.cpuMs);
    }
    double Min() const { return wall.empty() ? 0 : *std::min_element(wall.begin(), wall.end()); }
};

struct Device {
    std::unique_ptr<SimProcess> sim;
    QString port;
};

int Usage(int code) {
    std::fprintf(code ? stderr : stdout,
                 "usage: cli-bench [--runs N] [--program PATH]\n"
                 "  Runs rallyconf-cli read (without and with -o) on 1, 3, 10 and 30 simulated\n"
                 "  devices at once and each device alone, then set on three, N runs each\n"
                 "  (default 5), and prints the minimum and median wall times, the ratio of the\n"
                 "  median to the slowest of the devices alone (target: read at most %.2f, set\n"
                 "  at most %.1f) and the CPU time per device beyond the first (target: at most\n"
                 "  %.0f ms). MISSED marks a missed target; exit 1 when a run failed or a target\n"
                 "  was missed. --program: another build of rallyconf-cli to time.\n",
                 kReadTarget, kSetTarget, kCpuPerDevice);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) {
            g_program = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return Usage(0);
        } else {
            return Usage(2);
        }
    }

    // A COM folder of this run's own (the simulators' links and the program's view of them):
    // thirty-one devices need numbers no other program on the machine is using.
    QTemporaryDir home;
    setenv("XDG_CONFIG_HOME", qPrintable(home.path()), 1);
    setenv("XDG_CONFIG_DIRS", qPrintable(home.filePath("etc")), 1);
    std::vector<Device> devices;
    for (int i = 0; i <= kMonitorDevices; ++i) {
        const char* dialect = i < kMonitorDevices ? "monitor" : "shell";
        auto sim = std::make_unique<SimProcess>(
            std::vector<std::string>{"--dialect", dialect, "--com", std::to_string(i + 1)});
        if (!sim->started()) {
            std::fprintf(stderr, "simulator: %s\n", sim->error().c_str());
            return 1;
        }
        const QString port = QString("COM%1").arg(sim->comNumber());
        devices.push_back({std::move(sim), port});
    }
    const Device& shell = devices.back();
    QTemporaryDir images;

    std::printf("%u cores; %d runs a figure\n", std::thread::hardware_concurrency(), runs);
    std::printf("%-6s %7s %5s %9s %10s %9s %7s %12s\n", "op", "devices", "runs", "min ms",
                "median ms", "alone ms", "ratio", "CPU/device");
    bool ok = true;

    // Each monitor device alone, without and with -o: the median of its runs.
    std::vector<double> alone[2];
    int aloneFailed = 0;
    for (const bool save : {false, true}) {
        for (int i = 0; i < kMonitorDevices; ++i) {
            QStringList args{"read", devices[i].port};
            if (save)
                args << "-o" << images.filePath(QString("alone%1.img").arg(i));
            args << "--quiet";
            Runs r;
            for (int k = 0; k < runs; ++k)
                r.Add(TimeRun(args));
            aloneFailed += r.failed;
            alone[save].push_back(Median(r.wall));
        }
    }
    ok = ok && aloneFailed == 0;

    for (const bool save : {false, true}) {
        double cpuOne = 0;
        for (const int n : kDeviceCounts) {
            QStringList args{"read"};
            double slowest = 0;
            for (int i = 0; i < n; ++i) {
                args << devices[i].port;
                slowest = std::max(slowest, alone[save][i]);
            }
            if (save)
                args << "-o" << images.filePath(QString("run%1/").arg(n));
            args << "--quiet";
            Runs r;
            for (int k = 0; k < runs; ++k)
                r.Add(TimeRun(args));
            const double median = Median(r.wall);
            const double cpu = Median(r.cpu);
            if (n == 1)
                cpuOne = cpu;
            const double ratio = slowest > 0 ? median / slowest : 0;
            const double perDevice = n > 1 ? (cpu - cpuOne) / (n - 1) : 0;
            const bool missed = ratio <= 0 || ratio > kReadTarget ||
                                (n > 1 && perDevice > kCpuPerDevice) || r.failed > 0;
            char perText[32] = "-";
            if (n > 1)
                std::snprintf(perText, sizeof perText, "%.2f ms", perDevice);
            std::printf("%-6s %7d %5zu %9.1f %10.1f %9.1f %7.3f %12s%s%s\n",
                        save ? "read-o" : "read", n, r.wall.size(), r.Min(), median, slowest,
                        ratio, perText, missed ? "   MISSED" : "",
                        r.failed ? "   (a run failed)" : "");
            ok = ok && !missed;
        }
    }

    // set: one device of each dialect with a second monitor device; the values differ per run
    // so that every set writes something new.
    int serial = 0;
    auto setArgs = [&](const QStringList& ports) {
        QStringList args{"set"};
        args << ports << QString("local_port=%1").arg(4000 + (serial++ % 1000)) << "--quiet";
        return args;
    };
    double slowest = 0;
    for (const Device* d : {&devices[0], &devices.back(), &devices[1]}) {
        Runs r;
        for (int k = 0; k < runs; ++k)
            r.Add(TimeRun(setArgs({d->port})));
        ok = ok && r.failed == 0;
        slowest = std::max(slowest, Median(r.wall));
    }
    Runs r;
    for (int k = 0; k < runs; ++k)
        r.Add(TimeRun(setArgs({devices[0].port, shell.port, devices[1].port})));
    const double median = Median(r.wall);
    const double ratio = slowest > 0 ? median / slowest : 0;
    const bool missed = ratio <= 0 || ratio > kSetTarget || r.failed > 0;
    std::printf("%-6s %7s %5zu %9.1f %10.1f %9.1f %7.3f %12s%s\n", "set", "m+s+m", r.wall.size(),
                r.Min(), median, slowest, ratio, "-", missed ? "   MISSED" : "");
    ok = ok && !missed;

    if (!ok)
        std::printf("a run failed or a target was missed\n");
    return ok ? 0 : 1;
}
