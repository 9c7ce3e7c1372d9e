// rallyconf-soak: long runs of the engine on real pseudo-terminals that print figures.
//
//   rallyconf-soak garbage [--bytes N]   N bytes (default 1 MB) of random garbage at the line's
//                                        rate into an open, idle port, then N more during Reads
//   rallyconf-soak vanish [--cycles N]   a device that hangs up mid-Read and mid-Write, N times
//                                        each (default 200)
//   rallyconf-soak images [--images N]   N random images (default 1,000) read, left alone and
//                                        written back through the simulator
//   rallyconf-soak garbled [--reads N] [--percent P]
//                                        N Reads (default 300) from a device whose line
//                                        garbles P % (default 2) of the data answers
//   rallyconf-soak second-open [--cycles N]
//                                        a second process opens the port the first holds
//   rallyconf-soak all                   all five
//
// Each soak prints its figures and PASS or FAIL; the exit code is 1 when any failed. They are
// ctest tests too (label "soak", run by `ctest --preset soak`), outside the default run.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "config/image_codec.h"
#include "config/string_ids.h"
#include "config/string_table.h"
#include "serial/pty_line.h"
#include "serial/recording_window.h"
#include "sim/default_image.h"
#include "support/encoder_fields.h"
#include "support/process_figures.h"
#include "support/session_rig.h"
#include "support/sim_process.h"

// posix_spawn takes the child's environment as an explicit argument; RunChild hands this one on so
// that the child runs with the same variables as its parent.
extern char** environ;

namespace {

// Counts the entries of /proc/self/fd, so it needs a mounted Linux /proc. Walking the directory
// itself holds a descriptor, which shows up as one of the entries.
int OpenDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n - 1;  // the iterator's own
}

// Sticky: once a verdict has failed, later passes leave it set. main turns it into the exit code
// after the chosen soaks have run.
bool g_failed = false;

// Returns void, which lets a soak leave early with "return Verdict(...)" and still record its
// failure. The flush makes each result appear at once even when the output goes to a pipe or a
// log, where stdout is buffered in blocks.
void Verdict(const char* soak, bool ok, const std::string& why = {}) {
    std::printf("%-12s %s%s%s\n", soak, ok ? "PASS" : "FAIL", why.empty() ? "" : ": ", why.c_str());
    std::fflush(stdout);
    g_failed = g_failed || !ok;
}

// The window's thread, watched: the longest gap between ticks of a 5 ms timer.
class LoopWatch {
public:
    // The timer only ticks while this thread runs its event loop, so anything that holds the
    // thread up delays the next tick and shows as a longer gap. The lambda keeps a pointer to this
    // object; the connection ends with timer_, which is a member, so the pointer cannot outlive
    // the watch.
    LoopWatch() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            maxGapNs_ = std::max(maxGapNs_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start(5);
    }
    // Covers gaps that a tick has closed. A stall still going on is not in the figure until the
    // loop runs again.
    double MaxGapMs() const { return static_cast<double>(maxGapNs_) / 1e6; }
    // Moves last_ up to now as well; with only the maximum cleared, the first tick afterwards
    // would count time from before the reset.
    void Reset() {
        maxGapNs_ = 0;
        last_ = clock_.nsecsElapsed();
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 maxGapNs_ = 0;
};

// ---------------------------------------------------------------------------------------------
// garbage

// A pseudo-terminal attached as COMn whose far end sends random bytes at the rate the program
// set, 10 bits a character, in 1 ms batches, until `budget` bytes have gone.
class GarbageLine {
public:
    // When there is no pseudo-terminal the thread is never started, and ok() reports that through
    // joinable(). The thread is started in the body and not in the initialiser list because Run()
    // uses stop_, budget_ and sent_, which are declared after thread_ and would not be constructed
    // yet.
    explicit GarbageLine(int com) : pty_(com) {
        if (!pty_.ok())
            return;
        // Blocking writes: when the port falls behind, the far end waits instead of dropping.
        fcntl(pty_.master(), F_SETFL, fcntl(pty_.master(), F_GETFL) & ~O_NONBLOCK);
        thread_ = std::thread([this] { Run(); });
    }
    // The sender has to be joined before the members go, since Run() still uses pty_ and a
    // std::thread destroyed while joinable ends the program.
    ~GarbageLine() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    bool ok() const { return thread_.joinable(); }
    // Adds to the total and does not replace it, so done() compares everything sent since
    // construction with everything asked for. The counters are atomic because the caller and the
    // sender are different threads.
    void Send(long bytes) { budget_ += bytes; }
    long sent() const { return sent_; }
    bool done() const { return sent_ >= budget_; }

private:
    void Run() {
        // The fixed seed makes the generator give the same sequence in each run.
        std::mt19937 rng(20261218);
        auto next = std::chrono::steady_clock::now();
        double owed = 0;
        while (!stop_) {
            // The deadline advances from the previous deadline and not from the current time, so
            // oversleeping does not slow the average rate: late ticks follow one another without a
            // pause until the schedule is met again.
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
            // Read again on each tick so that the pace follows the program when it changes the
            // line speed. Speeds other than 115200 and 19200 are paced as 9600.
            const termios tio = pty_.Settings();
            const speed_t speed = cfgetospeed(&tio);
            const double baud = speed == B115200 ? 115200 : speed == B19200 ? 19200 : 9600;
            // Characters due in this millisecond, with the fraction carried over. At 115200 baud a
            // tick adds 11.52: 11 bytes go out and 0.52 stays for the next one. At 9600 it adds
            // 0.96, so the first tick sends nothing, and the second sends one byte and keeps 0.92.
            owed += baud / 10.0 / 1000.0;
            long n = std::min(static_cast<long>(owed), budget_.load() - sent_.load());
            if (n <= 0) {
                // Without this cap an idle line would go on saving up credit, and the next Send()
                // would start with a burst far above the line rate.
                owed = std::min(owed, 1.0);
                continue;
            }
            owed -= static_cast<double>(n);
            char buf[256];
            // Keeps the batch inside buf. The pacing leaves n far below 256, as a tick adds at
            // most 11.52 characters.
            n = std::min<long>(n, sizeof buf);
            for (long i = 0; i < n; ++i)
                buf[i] = static_cast<char>(rng());
            const ssize_t w = write(pty_.master(), buf, static_cast<size_t>(n));
            // Only bytes the terminal took are counted. After a short or failed write the
            // remainder is still within the budget, and later ticks make it up with fresh random
            // bytes.
            if (w > 0)
                sent_ += w;
        }
    }

    PtyLine pty_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<long> budget_{0};
    std::atomic<long> sent_{0};
};

// Runs two phases over one open port and one watch: first the bytes arrive with no operation
// running, then the same number arrive while Reads are started one after another. At 9600 baud the
// default 1,048,576 bytes take about 1,092 seconds for each phase, since 960 go out a second.
void SoakGarbage(long bytes) {
    constexpr int kCom = 61;
    GarbageLine line(kCom);
    if (!line.ok())
        return Verdict("garbage", false, "no pseudo-terminal");
    SessionRig rig;
    LoopWatch watch;
    if (!rig.Open(kCom))
        return Verdict("garbage", false, "COM61 did not open");

    // Idle: the port takes it all in and the engine does nothing with it.
    const long rss0 = StatusKb("VmRSS");
    double cpu0 = ProcessCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    watch.Reset();
    line.Send(bytes);
    rig.RunUntil([&] { return line.done(); }, 3600 * 1000);
    // The condition is never true, so this simply runs the loop for the whole limit. done() means
    // the far end has written its bytes, not that the port has read them.
    rig.RunUntil([] { return false; }, 200);  // the last batch in
    const double idleGap = watch.MaxGapMs();
    const double idleSeconds = static_cast<double>(wall.elapsed()) / 1000.0;
    const double idleCpu = (ProcessCpuSeconds() - cpu0) / idleSeconds;
    const long rss1 = StatusKb("VmRSS");
    // Has to be taken before the first Read, which would change the operation, the messages and
    // the received text that are tested here.
    const bool idleOk = rig.session.Engine().CurrentOperation() == ConsoleEngine::OP_IDLE &&
                        rig.host.messages().empty() &&
                        rig.session.Engine().RxTextLength() <= ConsoleEngine::kRxTextRoom;
    std::printf(
        "garbage      idle: %ld bytes in %.1f s, longest loop gap %.1f ms, CPU %.1f %%, RSS %ld -> "
        "%ld kB\n",
        line.sent(), idleSeconds, idleGap, 100 * idleCpu, rss0, rss1);

    // During Reads: one Read after another until the garbage has gone; each must end.
    cpu0 = ProcessCpuSeconds();
    wall.restart();
    watch.Reset();
    // Counted from what has gone out so far. The loop below looks at it only between Reads, so the
    // last Read may run on after the garbage has stopped.
    const long target = line.sent() + bytes;
    line.Send(bytes);
    int reads = 0;
    int ended = 0;
    qint64 longest = 0;
    while (line.sent() < target) {
        QElapsedTimer one;
        one.start();
        ++reads;
        // A Read that ends with the no-response message still counts as ended; random bytes are
        // not expected to yield an image. What fails the soak is a Read that is still unfinished
        // at its limit.
        ended += rig.Read(60000) ? 1 : 0;
        longest = std::max(longest, one.elapsed());
    }
    const double readSeconds = static_cast<double>(wall.elapsed()) / 1000.0;
    const long rss2 = StatusKb("VmRSS");
    const std::size_t messages = rig.host.messages().size();
    std::printf(
        "garbage      reads: %d started, %d ended (%zu no-response), longest %.1f s, "
        "%.1f s in all, longest loop gap %.1f ms, CPU %.1f %%, RSS %ld -> %ld kB\n",
        reads, ended, messages, static_cast<double>(longest) / 1000.0, readSeconds,
        watch.MaxGapMs(), 100 * (ProcessCpuSeconds() - cpu0) / readSeconds, rss1, rss2);
    rig.Close();

    std::string why;
    if (!idleOk)
        why += "idle port reacted; ";
    if (ended != reads)
        why += "a Read did not end; ";
    // Limits of the verdict: a loop gap of 250 ms in either phase, and 4096 kB of growth from
    // before the idle phase to after the Reads.
    if (std::max(idleGap, watch.MaxGapMs()) > 250)
        why += "the loop was blocked; ";
    if (rss2 - rss0 > 4096)
        why += "memory grew; ";
    Verdict("garbage", why.empty(), why);
}

// ---------------------------------------------------------------------------------------------
// vanish

void SoakVanish(int cycles) {
    SessionRig rig;
    {
        // A complete read from a healthy simulator shows that the path works before any hang-up is
        // tried. The block ends that simulator before the cycles begin.
        SimProcess good;
        if (!good.started() || !rig.Open(good.comNumber()) || !rig.Read() || !rig.Close())
            return Verdict("vanish", false, "the first clean read failed");
    }
    std::string why;
    // The counter doubles as a flag: 0 is the Read pass, 1 the Write pass.
    for (int write = 0; write < 2; ++write) {
        const char* what = write ? "mid-Write" : "mid-Read";
        long rss0 = 0;
        int fds0 = 0;
        double cpu0 = 0;
        QElapsedTimer wall;
        int messages = 0;
        int reopened = 0;
        for (int n = 0; n < cycles; ++n) {
            if (n == 5) {  // after warm-up
                rss0 = StatusKb("VmRSS");
                // Taken before this cycle's simulator exists, and compared with a count made after
                // the last one has been destroyed, so neither figure includes descriptors of a
                // live simulator.
                fds0 = OpenDescriptors();
                cpu0 = ProcessCpuSeconds();
                wall.start();
            }
            // Hang up after the probe and one chunk (Read), or the probe and the write enables.
            SimProcess dying({"--die-after", write ? "4" : "2"});
            if (!dying.started() || !rig.Open(dying.comNumber())) {
                why += std::string(what) + ": the port did not open; ";
                break;
            }
            reopened += 1;
            // The message list grows over the whole soak, so each cycle is judged by what it adds:
            // before + 1 rejects both a silent failure and a message shown twice.
            const std::size_t before = rig.host.messages().size();
            const bool ended = write ? rig.Write(30000) : rig.Read(30000);
            // The session is expected to close the port by itself after the hang-up; this gives it
            // up to 5 seconds of event loop to do so.
            rig.RunUntil([&] { return !rig.session.Port().isOpen; }, 5000);
            if (ended && rig.host.messages().size() == before + 1 &&
                rig.host.messages().back().text == LoadString(ids::kNoResponse) &&
                !rig.session.Engine().ImageValid()) {
                ++messages;
            }
            // If the port is still open it is closed here, so that the next cycle's Open starts
            // from a closed port.
            if (rig.session.Port().isOpen)
                rig.Close();
        }
        const double seconds = std::max(0.001, static_cast<double>(wall.elapsed()) / 1000.0);
        const long rss1 = StatusKb("VmRSS");
        const int fds1 = OpenDescriptors();
        const double cpu = (ProcessCpuSeconds() - cpu0) / seconds;
        std::printf(
            "vanish       %s: %d cycles, %d with the message, %d opens; descriptors %d -> %d, "
            "RSS %ld -> %ld kB, CPU %.1f %% over %.1f s (%.0f ms a cycle)\n",
            what, cycles, messages, reopened, fds0, fds1, rss0, rss1, 100 * cpu, seconds,
            1000 * seconds / std::max(1, cycles - 5));
        if (messages != cycles || reopened != cycles)
            why += std::string(what) + ": not every cycle ended with the message; ";
        if (fds1 > fds0)
            why += std::string(what) + ": descriptors leaked; ";
        if (rss1 - rss0 > 4096)
            why += std::string(what) + ": memory grew; ";
        // The figure is a fraction of one processor, so 0.5 is half a core. A loop that keeps
        // polling a hung-up descriptor without waiting would take close to a whole one.
        if (cpu > 0.5)
            why += std::string(what) + ": CPU spin; ";
    }
    Verdict("vanish", why.empty(), why);
}

// ---------------------------------------------------------------------------------------------
// images

EnvImage RandomWritableImage(std::mt19937& rng) {
    EnvImage image;
    for (auto& b : image.bytes)
        b = static_cast<uint8_t>(rng());
    // A local address the write accepts: 10.x.y.z/255.0.0.0 with a host part that is neither
    // all zeros nor all ones.
    image.SetSubnetMask(0xFF000000u);
    image.SetLocalIp(0x0A000000u | (1u + rng() % 0xFFFFFDu));
    return image;
}

// For each image a fresh simulator is started on a file holding it, a fresh session reads it and
// writes it back unedited, and the image the simulator saved is compared with the original. Bits
// in the encoder's mask are left out of that second comparison, as the write may set them itself.
void SoakImages(int count) {
    const auto mask = EncoderWriteMask();
    // The process id in the name keeps two soaks running at once out of each other's files.
    const std::string dir =
        std::filesystem::temp_directory_path() / ("rallyconf-soak-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::mt19937 rng(1000);
    int readExact = 0;
    int writtenExact = 0;
    int shells = 0;
    std::string first;
    QElapsedTimer wall;
    wall.start();
    const long rss0 = StatusKb("VmRSS");
    for (int n = 0; n < count; ++n) {
        const EnvImage original = RandomWritableImage(rng);
        const std::string path = dir + "/image";
        std::string error;
        sim::SaveImageFile(path, original, error);
        // Picks images 19, 39, 59 and so on, which makes 50 of the default 1,000.
        const bool shell = n % 20 == 19;  // the shell dialect costs its monitor probe, so fewer
        shells += shell;
        SimProcess sim({"--dialect", shell ? "shell" : "monitor", "--image", path});
        SessionRig rig;
        // The chain stops at the first step that fails, and ok then keeps the write from being
        // tried.
        bool ok = sim.started() && rig.Open(sim.comNumber()) && rig.Read() &&
                  rig.session.Engine().ImageValid();
        // Compared before the write, and in full: a read has no excepted fields.
        const bool exact = ok && rig.session.Image().bytes == original.bytes;
        readExact += exact;
        if (shell && ok)  // the device takes in the read's closing C1 first
            rig.RunUntil([&] { return sim.Transcript().ends_with("C1\r"); }, 5000);
        ok = ok && rig.Write() && rig.session.Engine().ImageValid() && rig.Close();
        // The simulator is stopped before its saved image is looked at.
        sim.Stop();
        bool kept = ok && sim.SavedImage();
        for (std::size_t i = 0; kept && i < EnvImage::kSize; ++i)
            kept = ((sim.SavedImage()->bytes[i] ^ original.bytes[i]) & ~mask[i]) == 0;
        writtenExact += kept;
        // Keeps only the first failure for the verdict. The wording depends on the read alone:
        // "read wrong" also covers a simulator or port that did not start, and "written back
        // wrong" a write or close that failed.
        if (first.empty() && !(exact && kept))
            first = "image " + std::to_string(n) + (exact ? " written back wrong" : " read wrong");
    }
    std::filesystem::remove_all(dir);
    const double seconds = static_cast<double>(wall.elapsed()) / 1000.0;
    std::printf(
        "images       %d images (%d shell): %d read exactly, %d written back exact outside the "
        "encoder's fields; %.1f s (%.0f ms an image), RSS %ld -> %ld kB\n",
        count, shells, readExact, writtenExact, seconds, 1000 * seconds / std::max(1, count), rss0,
        StatusKb("VmRSS"));
    Verdict("images", readExact == count && writtenExact == count, first);
}

// ---------------------------------------------------------------------------------------------
// garbled

void SoakGarbled(int reads, int percent) {
    SimProcess sim({"--garble", std::to_string(percent), "--seed", "2"});
    SessionRig rig;
    if (!sim.started() || !rig.Open(sim.comNumber()))
        return Verdict("garbled", false, "the simulator did not start");
    const EnvImage device = sim::DefaultImage();
    int complete = 0;
    int failed = 0;
    int wrong = 0;
    QElapsedTimer wall;
    wall.start();
    for (int n = 0; n < reads; ++n) {
        // Without this, bytes left from the previous good Read would hide a Read that reports
        // success but did not fill the whole image.
        rig.session.Image().bytes.fill(0);
        const std::size_t before = rig.host.messages().size();
        if (!rig.Read(60000)) {
            ++wrong;  // did not end
            continue;
        }
        // No new message means that the engine regards the Read as complete, so its bytes are now
        // held to the device's image.
        if (rig.host.messages().size() == before) {
            ++complete;
            wrong += rig.session.Image().bytes != device.bytes;
        } else {
            ++failed;
        }
    }
    rig.Close();
    std::printf(
        "garbled      %d Reads, %d %% of the data answers garbled: %d complete and exact, %d "
        "with the no-response message, %d wrong or unended; %.1f s\n",
        reads, percent, complete - wrong, failed, wrong,
        static_cast<double>(wall.elapsed()) / 1000.0);
    // A Read that did not end is in neither complete nor failed, so it breaks the sum as well as
    // raising wrong.
    Verdict("garbled", wrong == 0 && complete + failed == reads);
}

// ---------------------------------------------------------------------------------------------
// second-open

// The child: opens COMn as the program does and prints what it was told.
int TryOpen(int com) {
    RecordingWindow window;
    CCommLib lib;
    CommSettings settings;
    CommPort port;
    settings.portNumber = static_cast<uint16_t>(com);
    lib.Open(&window, settings, port);
    std::printf("%s\n", window.boxes.empty() ? "opened" : window.boxes.front().text.c_str());
    lib.Close(port);
    return 0;
}

// Starts this same program with --try-open and returns what it printed, without the closing
// newlines. If the pipe or the spawn fails it returns a word that cannot match the expected
// refusal, so the cycle counts as not refused. posix_spawn does not search PATH, so self has to be
// a path to the program.
std::string RunChild(const char* self, int com, SessionRig& rig, bool duringRead) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "pipe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, and its copy of the read end
    // is closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string comText = std::to_string(com);
    char* argv[] = {const_cast<char*>(self), const_cast<char*>("--try-open"),
                    const_cast<char*>(comText.c_str()), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end, or the read loop below would never see end of file
    // and would wait for good.
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return "spawn";
    }
    // Started once the child is on its way, so that its attempt falls in the time of a Read. The
    // pipe is not drained meanwhile; the child's few lines fit in its buffer.
    if (duringRead)
        rig.Read();
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    // Reaps the child, which would otherwise stay a zombie for the rest of the soak.
    waitpid(pid, &status, 0);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// This process keeps the port open throughout while children try to open it. Each child must be
// refused by port number, and the holder's own Read must still complete in each cycle.
void SoakSecondOpen(const char* self, int cycles) {
    SimProcess sim;
    SessionRig rig;
    if (!sim.started() || !rig.Open(sim.comNumber()))
        return Verdict("second-open", false, "the first open failed");
    const std::string expected = "Cannot open COM" + std::to_string(sim.comNumber());
    int refused = 0;
    int readsOk = 0;
    std::string last;
    for (int n = 0; n < cycles; ++n) {
        const std::size_t before = rig.host.messages().size();
        // Even cycles run the Read inside RunChild, alongside the child's attempt. Odd ones let
        // the child try an idle port and Read afterwards, so each cycle has one Read to judge.
        last = RunChild(self, sim.comNumber(), rig, n % 2 == 0);
        // The first line names the port; a second one may say why (in use, and by what).
        refused += last == expected || last.rfind(expected + "\n", 0) == 0;
        if (n % 2 != 0)
            rig.Read();
        readsOk += rig.host.messages().size() == before && rig.session.Engine().ImageValid();
    }
    rig.Close();
    std::string shown = last;
    // Keeps a message of several lines on the one line of figures.
    std::replace(shown.begin(), shown.end(), '\n', '|');
    std::printf(
        "second-open  %d tries: %d told \"%s\" (last: \"%s\"), the first process's %d Reads "
        "complete: %d\n",
        cycles, refused, expected.c_str(), shown.c_str(), cycles, readsOk);
    Verdict("second-open", refused == cycles && readsOk == cycles,
            refused == cycles ? "" : "the child got \"" + last + "\"");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Handled before the soak names are checked, as --try-open is not one of them and would
    // otherwise end in the usage text.
    if (args.size() == 2 && args[0] == "--try-open")
        return TryOpen(std::atoi(args[1].c_str()));
    // Takes the word after the first match as a decimal number. An option with no word after it
    // falls back to the default, and a word that is not a number gives 0. fallback is long so that
    // both returns have the type of strtol, as a lambda with a deduced return type requires.
    auto option = [&](const char* name, long fallback) {
        for (std::size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == name)
                return std::strtol(args[i + 1].c_str(), nullptr, 10);
        return fallback;
    };
    // The soak name has to come first: options alone are taken for an unknown name and give the
    // usage with exit code 2. To change a figure for the full set, write "all --bytes 4096".
    const std::string soak = args.empty() ? "all" : args[0];
    const bool help = soak == "--help" || soak == "-h";
    if (help || (soak != "all" && soak != "garbage" && soak != "vanish" && soak != "images" &&
                 soak != "garbled" && soak != "second-open")) {
        // Asked for, the usage goes to standard output and is no failure.
        std::fprintf(
            help ? stdout : stderr,
            "usage: rallyconf-soak garbage|vanish|images|garbled|second-open|all [--bytes N] "
            "[--cycles N] [--images N] [--reads N] [--percent P]\n");
        return help ? 0 : 2;
    }
    // Must exist before any soak runs, since timers and event loops need the application object.
    QCoreApplication app(argc, argv);
    if (soak == "all" || soak == "garbage")
        SoakGarbage(option("--bytes", 1 << 20));
    // Under "all", one --cycles value applies to both this soak and second-open; only their
    // defaults differ, 200 and 20.
    if (soak == "all" || soak == "vanish")
        SoakVanish(static_cast<int>(option("--cycles", 200)));
    if (soak == "all" || soak == "images")
        SoakImages(static_cast<int>(option("--images", 1000)));
    if (soak == "all" || soak == "garbled")
        SoakGarbled(static_cast<int>(option("--reads", 300)),
                    static_cast<int>(option("--percent", 2)));
    if (soak == "all" || soak == "second-open")
        SoakSecondOpen(argv[0], static_cast<int>(option("--cycles", 20)));
    return g_failed ? 1 : 0;
}
