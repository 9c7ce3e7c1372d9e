// window-bench: what the main window costs on top of the device session it runs, against the
// paced device simulator, offscreen.
//
//  1. Read and Write through the real window (the buttons clicked, the progress window shown
//     and repainted) and through a headless session (tests/support/session_rig.h) on the same
//     simulator in the same run, alternately; the median of each and their ratio, with the
//     ratio's 95 % interval over the runs. The window must not slow the wire: target ratio
//     <= 1.02. The simulator wakes at most once a millisecond, as a batching adapter delivers,
//     so each exchange takes its time or 1 ms more, on both sides alike: a monitor Write varies
//     by +-5 ms from run to run, and the short monitor operations get many runs. Beside each
//     operation: how long each notice of input waits from the watcher's post until the window
//     thread takes it (median, max).
//  2. Process start to the main window shown: this program started again as a probe that runs
//     the application's whole start-up (settings, language, fonts, translations, the main window
//     with its COM list and start-up image) and reports the first Show of the main window.
//     Median of the runs; target < 300 ms. Then the real program from its exec to its main
//     window mapped on X, against the minimal Qt Widgets program (bench/minimal_window.cpp)
//     started the same way, taking turns; target <= 1.2x. Beside it, for what it is worth,
//     against that program sized from its text before its map (it loads its fonts first then,
//     as every window with a layout must; plain, it maps its window before any font lookup).
//  3. In one more probe: resident memory after a Read (target < 60 MB), and the CPU share of
//     an idle main window with the port closed and with it open (target < 0.5 % of a core).
//
// Usage: window-bench [--runs N] [--shell-runs N] [--starts N] [--dialect monitor|shell]
//                     [--only start]      (defaults 40, 5 and 11)
//   --dialect      that dialect's operations alone (for a profile)
//   --only start   only the two start-up figures (the probe's, and the start on X)

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/rallycfg_app.h"
#include "app/rallycfg_dlg.h"
#include "config/control_ids.h"
#include "console/forwarding_port_ops.h"
#include "framework/dialog.h"
#include "framework/message_box.h"
#include "qt/qt_event_host.h"
#include "serial/comm.h"
#include "support/com_item.h"
#include "support/process_figures.h"
#include "support/session_rig.h"
#include "support/sim_process.h"
#include "x_start.h"

extern char** environ;

namespace {

// VmRSS and VmHWM of this process, in MB.
std::pair<double, double> ResidentMb() {
    const auto mb = [](const char* key) {
        const long kb = StatusKb(key);
        return kb < 0 ? 0.0 : static_cast<double>(kb) / 1024.0;
    };
    return {mb("VmRSS"), mb("VmHWM")};
}

// The share of a core this process uses while its event loop runs for `ms`.
double IdleCpuShare(int ms) {
    return CpuShareWhile([ms] {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    });
}

// Where an operation's time goes on this side of the line: from the start to the first command
// queued, the gaps from the last byte taken in to the next command queued, and from the last
// byte taken in to the end.
class TimingOps final : public ForwardingPortOps {
public:
    explicit TimingOps(PortOps& inner) : ForwardingPortOps(inner) {}

    void Start() {
        clock_.start();
        first_ = -1;
        gaps_ = 0;
        lastIn_ = -1;
    }
    // Milliseconds: start to first command, the sum of the gaps, last byte to `endNs`.
    double FirstMs() const { return static_cast<double>(first_) * 1e-6; }
    double GapsMs() const { return static_cast<double>(gaps_) * 1e-6; }
    double TailMs(qint64 endNs) const {
        return lastIn_ < 0 ? 0 : static_cast<double>(endNs - lastIn_) * 1e-6;
    }
    qint64 Now() const { return clock_.isValid() ? clock_.nsecsElapsed() : 0; }

    int PutBytes(const uint8_t* bytes, int length) override {
        const qint64 now = Now();
        if (first_ < 0)
            first_ = now;
        else if (lastIn_ >= 0)
            gaps_ += now - lastIn_;
        lastIn_ = -1;
        return ForwardingPortOps::PutBytes(bytes, length);
    }
    int GetByte(uint8_t& out) override {
        const int got = ForwardingPortOps::GetByte(out);
        if (got)
            lastIn_ = Now();
        return got;
    }

private:
    QElapsedTimer clock_;
    qint64 first_ = -1;
    qint64 gaps_ = 0;
    qint64 lastIn_ = -1;
};

// A session's port operations wrapped in TimingOps, kept for the session's life.
struct Timed {
    std::unique_ptr<TimingOps> ops;
    DeviceSession::PortOpsWrap Wrap() {
        return [this](CommPortOps& real) -> PortOps& {
            ops = std::make_unique<TimingOps>(real);
            return *ops;
        };
    }
};

// ---- the window as a user drives it

// One operation's figures, in ms: the whole, and its parts on this side of the line.
struct Sample {
    double total = -1, first = 0, gaps = 0, tail = 0;
    double cpu = 0;  // process CPU time during the operation, ms
    // For each notice of input: from the watcher's post to the window thread taking it, µs.
    std::vector<double> waits;
};

// Where the input notices' waits go while an operation is measured.
std::vector<double>* g_waits = nullptr;

void NoteDelivery(uint32_t message, intptr_t lParam, int64_t waitedNs) {
    if (g_waits != nullptr && message == WM_PORT_NOTIFY && lParam == PORT_NOTIFY_RX)
        g_waits->push_back(static_cast<double>(waitedNs) * 1e-3);
}

Sample Measure(TimingOps* timing, const std::function<bool()>& run) {
    QElapsedTimer clock;
    std::vector<double> waits;
    g_waits = &waits;
    const double cpu0 = ProcessCpuSeconds();
    clock.start();
    if (timing != nullptr)
        timing->Start();
    const bool ok = run();
    g_waits = nullptr;
    Sample s;
    if (!ok)
        return s;
    s.waits = std::move(waits);
    s.total = static_cast<double>(clock.nsecsElapsed()) * 1e-6;
    s.cpu = (ProcessCpuSeconds() - cpu0) * 1e3;
    if (timing != nullptr) {
        s.first = timing->FirstMs();
        s.gaps = timing->GapsMs();
        s.tail = timing->TailMs(timing->Now());
    }
    return s;
}

class WindowDriver {
public:
    explicit WindowDriver(CRallycfgDlg& dlg) : dlg_(dlg) {
        QObject::connect(&dlg_, &CRallycfgDlg::operationEnded, [this](bool complete) {
            ended_ = true;
            complete_ = complete;
        });
    }

    bool Open(int com) {
        auto* ports = dlg_.GetDlgItemAs<QComboBox>(ctl::kComPort);
        const int item = ComItemFor(ports, com);
        if (item < 0)
            return false;
        ports->setCurrentIndex(item);
        Press(ctl::kOpen);
        return RunEventLoopUntil([this] { return dlg_.Session().PortInService(); }, 5000);
    }
    bool Close() {
        Press(ctl::kClose);
        return RunEventLoopUntil([this] { return !dlg_.Session().Port().isOpen; }, 5000);
    }
    // Clicks `button` and runs the event loop until the operation ends; true when it completed.
    bool Run(int button) {
        ended_ = false;
        Press(button);
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        const auto quit =
            QObject::connect(&dlg_, &CRallycfgDlg::operationEnded, &loop, &QEventLoop::quit);
        if (!ended_) {
            deadline.start(20000);
            loop.exec();
        }
        QObject::disconnect(quit);
        return ended_ && complete_;
    }

private:
    void Press(int id) {
        if (auto* b = dlg_.GetDlgItemAs<QAbstractButton>(id))
            b->click();
    }

    CRallycfgDlg& dlg_;
    bool ended_ = false;
    bool complete_ = false;
};

// Lets what an operation left on the line (the shell read's closing "C1") go out before the
// next one starts, in both paths alike.
void Settle() {
    RunEventLoopUntil([] { return false; }, 50);
}

constexpr double kWallTarget = 1.02;  // the window's operation over the headless one
constexpr double kCpuTarget = 1.2;    // the window's CPU over the headless session's
constexpr double kStartTarget = 1.2;  // rallyconf's start on X over a minimal Qt program's

struct Figures {
    std::vector<Sample> window, headless;
    int failed = 0;
    void Add(std::vector<Sample>& into, const Sample& s) {
        if (s.total < 0)
            ++failed;
        else
            into.push_back(s);
    }
};

// Every input notice's wait over all the runs of one side, µs: median and maximum.
std::pair<double, double> WaitsOf(const std::vector<Sample>& samples) {
    std::vector<double> all;
    for (const Sample& s : samples)
        all.insert(all.end(), s.waits.begin(), s.waits.end());
    return {Median(all), all.empty() ? 0.0 : *std::max_element(all.begin(), all.end())};
}

double MedianOf(const std::vector<Sample>& samples, double Sample::*part) {
    std::vector<double> v;
    for (const Sample& s : samples)
        v.push_back(s.*part);
    return Median(v);
}

// The 95 % interval of the ratio of the two sides' medians of `part`, by resampling the runs
// of each side (fixed seed: the same runs give the same interval).
std::pair<double, double> RatioInterval(const std::vector<Sample>& window,
                                        const std::vector<Sample>& headless,
                                        double Sample::*part) {
    if (window.empty() || headless.empty())
        return {0, 0};
    std::mt19937 random(1);
    const auto resampled = [&random, part](const std::vector<Sample>& samples) {
        std::uniform_int_distribution<size_t> pick(0, samples.size() - 1);
        std::vector<double> v;
        for (size_t i = 0; i < samples.size(); ++i)
            v.push_back(samples[pick(random)].*part);
        return Median(v);
    };
    std::vector<double> ratios;
    for (int i = 0; i < 2000; ++i) {
        const double w = resampled(window);
        const double h = resampled(headless);
        if (h > 0)
            ratios.push_back(w / h);
    }
    std::sort(ratios.begin(), ratios.end());
    if (ratios.empty())
        return {0, 0};
    return {ratios[ratios.size() * 25 / 1000], ratios[ratios.size() * 975 / 1000]};
}

void CompareOperations(const char* dialect, int runs) {
    SimProcess sim({"--dialect", dialect});
    if (!sim.started()) {
        std::fprintf(stderr, "simulator: %s\n", sim.error().c_str());
        return;
    }
    Figures read, write;
    Timed windowTiming;
    CRallycfgDlg dlg(nullptr, windowTiming.Wrap());
    dlg.Create();
    // The same Write on both sides: the headless session does not read back after it (a
    // read-back costs what the Read row shows).
    dlg.SetVerifyAfterWrite(false);
    WindowDriver window(dlg);
    for (int i = 0; i < runs; ++i) {
        {
            Timed timing;
            SessionRig rig(timing.Wrap());
            if (rig.Open(sim.comNumber())) {
                const auto op = [&rig](bool (SessionRig::*command)(int)) {
                    return [&rig, command] {
                        return (rig.*command)(20000) && rig.session.ImageValid();
                    };
                };
                read.Add(read.headless, Measure(timing.ops.get(), op(&SessionRig::Read)));
                Settle();
                write.Add(write.headless, Measure(timing.ops.get(), op(&SessionRig::Write)));
                Settle();
                rig.Close();
            } else {
                ++read.failed;
            }
        }
        if (window.Open(sim.comNumber())) {
            TimingOps* timing = windowTiming.ops.get();
            read.Add(read.window, Measure(timing, [&] { return window.Run(ctl::kRead); }));
            Settle();
            write.Add(write.window, Measure(timing, [&] { return window.Run(ctl::kWrite); }));
            Settle();
            window.Close();
        } else {
            ++read.failed;
        }
    }
    dlg.DestroyWindow();
    for (const auto& [op, f] : {std::pair<const char*, Figures&>{"read", read}, {"write", write}}) {
        const double w = MedianOf(f.window, &Sample::total);
        const double h = MedianOf(f.headless, &Sample::total);
        const double wc = MedianOf(f.window, &Sample::cpu);
        const double hc = MedianOf(f.headless, &Sample::cpu);
        const double ratio = h > 0 ? w / h : 0.0;
        const double cpuRatio = hc > 0 ? wc / hc : 0.0;
        const auto [low, high] = RatioInterval(f.window, f.headless, &Sample::total);
        const bool missed = ratio > kWallTarget || cpuRatio > kCpuTarget;
        const auto [windowWait, windowWaitMax] = WaitsOf(f.window);
        const auto [headlessWait, headlessWaitMax] = WaitsOf(f.headless);
        std::printf(
            "%-6s %-8s %5zu %9.1f %9.1f %7.3f %5.3f-%5.3f %6.1f %6.1f %5.2fx   %5.2f %5.2f   "
            "%5.2f %5.2f   %5.2f %5.2f   %5.0f/%-5.0f %5.0f/%-5.0f%s%s\n",
            op,
            dialect, f.window.size(), w, h, ratio, low, high, wc, hc, cpuRatio,
            MedianOf(f.window, &Sample::first),
            MedianOf(f.headless, &Sample::first), MedianOf(f.window, &Sample::gaps),
            MedianOf(f.headless, &Sample::gaps), MedianOf(f.window, &Sample::tail),
            MedianOf(f.headless, &Sample::tail), windowWait, windowWaitMax, headlessWait,
            headlessWaitMax, missed ? "   MISSED" : "", f.failed ? "  SOME RUNS FAILED" : "");
    }
}

// ---- the probe: the application's own start-up, reporting on a pipe

int g_probeCom = 0;

class ShownWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dlg = qobject_cast<CRallycfgDlg*>(watched);
        if (dlg == nullptr || event->type() != QEvent::Show || seen_)
            return false;
        seen_ = true;
        std::printf("shown\n");
        std::fflush(stdout);
        QTimer::singleShot(0, dlg, [dlg] { Report(*dlg); });
        return false;
    }

private:
    static void Report(CRallycfgDlg& dlg) {
        if (g_probeCom > 0) {
            IdleCpuShare(1000);  // the first paint and whatever start-up left behind
            std::printf("idle-closed %.4f\n", IdleCpuShare(3000));
            WindowDriver window(dlg);
            const bool read = window.Open(g_probeCom) && window.Run(ctl::kRead);
            const auto [rss, hwm] = ResidentMb();
            std::printf("rss %d %.1f %.1f\n", read ? 1 : 0, rss, hwm);
            IdleCpuShare(1000);
            std::printf("idle-open %.4f\n", IdleCpuShare(3000));
            std::fflush(stdout);
        }
        PostQuitMessage(0);
    }
    bool seen_ = false;
};

int Probe() {
    int argc = 1;
    char name[] = "window-bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ShownWatcher watcher;
    app.installEventFilter(&watcher);
    CRallycfgApp theApp;
    return theApp.Run();
}

struct ProbeResult {
    double shownMs = -1;
    std::vector<std::string> lines;
};

// Starts this program as a probe and reads what it reports.
ProbeResult RunProbe(const char* self, int com) {
    ProbeResult result;
    int out[2];
    if (pipe(out) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string comText = std::to_string(com);
    std::vector<char*> args{const_cast<char*>(self), const_cast<char*>("--probe"),
                            const_cast<char*>(comText.c_str()), nullptr};
    QElapsedTimer clock;
    clock.start();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return result;
    }
    FILE* in = fdopen(out[0], "r");
    char line[256];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        if (text == "shown" && result.shownMs < 0)
            result.shownMs = static_cast<double>(clock.nsecsElapsed()) * 1e-6;
        else
            result.lines.push_back(text);
    }
    std::fclose(in);
    int status = 0;
    waitpid(pid, &status, 0);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 40, shellRuns = 5, starts = 11;
    std::string onlyDialect;
    bool onlyStart = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--probe") == 0 && i + 1 < argc) {
            g_probeCom = std::atoi(argv[i + 1]);
            return Probe();
        } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--shell-runs") == 0 && i + 1 < argc) {
            shellRuns = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--dialect") == 0 && i + 1 < argc) {
            onlyDialect = argv[++i];
        } else if (std::strcmp(argv[i], "--starts") == 0 && i + 1 < argc) {
            starts = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc &&
                   std::strcmp(argv[i + 1], "start") == 0) {
            onlyStart = true;
            ++i;
        } else {
            std::printf(
                "Usage: window-bench [--runs N] [--shell-runs N] [--starts N] "
                "[--dialect monitor|shell] [--only start]\n"
                "Read and Write through the main window against a headless session (N runs each,\n"
                "default 40 in the monitor dialect, 5 in the shell one), process start to the main\n"
                "window shown (N starts, default 11), and the memory and idle CPU of the window,\n"
                "against the device simulator, offscreen.\n"
                "--dialect: that dialect's operations alone.\n"
                "--only start: the start-up figures alone (the probe's, and the start on X).\n");
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }

    // Everything in a folder of its own: the simulator's links, the probe's settings (the
    // disclaimer taken as accepted, so the probe goes straight to the main window).
    QTemporaryDir home;
    setenv("XDG_CONFIG_HOME", qPrintable(home.path()), 1);
    setenv("XDG_CONFIG_DIRS", qPrintable(home.filePath("etc")), 1);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        QDir().mkpath(home.filePath("runtime"));
        QFile::setPermissions(home.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setenv("XDG_RUNTIME_DIR", qPrintable(home.filePath("runtime")), 1);
    }
    for (const char* name : {"window-bench", "rallyconf"}) {
        QSettings(home.filePath(QString("QuilmarkSystems/%1.conf").arg(name)), QSettings::IniFormat)
            .setValue("SETTINGS/AGREEMENT", 1);
    }

    if (!onlyStart) {
        QApplication app(argc, argv);
        ScriptedMessageBoxes boxes;  // a failure shows in the figures, not in a box
        QtEventHost::SetDeliveryObserver(&NoteDelivery);
        std::printf(
            "Read and Write through the main window (win) and a headless session (hl), ms,\n"
            "medians: the whole operation and their ratio (target <= %.2f), with the range\n"
            "that holds 95%% of the ratios of the runs resampled; the process CPU time of each,\n"
            "ms, and their ratio (target <= %.1fx); then this side's parts: to the first\n"
            "command, the gaps from a reply to the next command, from the last byte to the\n"
            "end; and how long a notice of input waits from the watcher's post until the\n"
            "window thread takes it, µs, median/max over every notice of the runs\n",
            kWallTarget, kCpuTarget);
        std::printf(
            "%-6s %-8s %5s %9s %9s %7s %11s %6s %6s %6s   %5s %5s   %5s %5s   %5s %5s   %11s %11s\n",
            "op", "dialect", "runs", "win", "hl", "ratio", "95% range", "cpu", "hl", "cpu x",
            "first", "hl",
            "gaps", "hl", "tail", "hl", "wait win", "wait hl");
        if (onlyDialect.empty() || onlyDialect == "monitor")
            CompareOperations("monitor", runs);
        if (onlyDialect.empty() || onlyDialect == "shell")
            CompareOperations("shell", shellRuns);
        QtEventHost::SetDeliveryObserver(nullptr);
    }

    std::vector<double> shown;
    for (int i = 0; i < starts; ++i) {
        const ProbeResult r = RunProbe(argv[0], 0);
        if (r.shownMs >= 0)
            shown.push_back(r.shownMs);
    }
    std::printf(
        "start to main window shown: median %.1f ms of %zu starts, min %.1f, max %.1f "
        "(target < 300 ms)\n",
        Median(shown), shown.size(),
        shown.empty() ? 0.0 : *std::min_element(shown.begin(), shown.end()),
        shown.empty() ? 0.0 : *std::max_element(shown.begin(), shown.end()));

    // The real program from its exec to its main window mapped on X, against the minimal
    // Qt Widgets program started the same way, taking turns.
    {
        XStartTimer x;
        if (!x.ok()) {
            std::printf("start on X: %s\n", x.error().c_str());
        } else {
            std::vector<double> real, minimal, laidOut;
            for (int i = 0; i < starts; ++i) {
                if (const double ms = x.TimeToMappedMs({RALLYCONF_PATH}); ms >= 0)
                    real.push_back(ms);
                if (const double ms = x.TimeToMappedMs({MINIMAL_WINDOW_PATH}); ms >= 0)
                    minimal.push_back(ms);
                if (const double ms = x.TimeToMappedMs({MINIMAL_WINDOW_PATH, "--laid-out"});
                    ms >= 0)
                    laidOut.push_back(ms);
            }
            const double ratio =
                Median(minimal) > 0 && !real.empty() ? Median(real) / Median(minimal) : 0;
            std::printf(
                "exec to window mapped on X (%s): rallyconf median %.1f ms of %zu, minimal Qt "
                "Widgets program %.1f ms of %zu: %.2fx (target <= %.1fx)%s\n",
                x.display().c_str(), Median(real), real.size(), Median(minimal), minimal.size(),
                ratio, kStartTarget, ratio > 0 && ratio <= kStartTarget ? "" : "   MISSED");
            // The minimal program maps its window before it loads a font (its label measures
            // its text at the first paint); a window with a layout cannot. Beside the figure,
            // against the same program sized from its text before it is shown.
            const double laidOutRatio =
                Median(laidOut) > 0 && !real.empty() ? Median(real) / Median(laidOut) : 0;
            std::printf(
                "  beside it: the minimal program sized from its text before its map (its fonts "
                "loaded first) %.1f ms of %zu: %.2fx\n",
                Median(laidOut), laidOut.size(), laidOutRatio);
        }
    }

    if (onlyStart)
        return 0;
    SimProcess sim({"--dialect", "monitor"});
    if (!sim.started()) {
        std::fprintf(stderr, "simulator: %s\n", sim.error().c_str());
        return 1;
    }
    const ProbeResult r = RunProbe(argv[0], sim.comNumber());
    for (const std::string& line : r.lines) {
        double share = 0, rss = 0, hwm = 0;
        int read = 0;
        if (std::sscanf(line.c_str(), "idle-closed %lf", &share) == 1)
            std::printf("idle, port closed: CPU %.3f%% of a core (target < 0.5%%)\n", 100 * share);
        else if (std::sscanf(line.c_str(), "idle-open %lf", &share) == 1)
            std::printf("idle, port open:   CPU %.3f%% of a core (target < 0.5%%)\n", 100 * share);
        else if (std::sscanf(line.c_str(), "rss %d %lf %lf", &read, &rss, &hwm) == 3)
            std::printf("after a Read%s: resident %.1f MB, peak %.1f MB (target < 60 MB)\n",
                        read ? "" : " (FAILED)", rss, hwm);
    }
    return 0;
}
