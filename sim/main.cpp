// tavlink-sim: a Tavlink device on a pseudo-terminal, for trying the program without hardware
// and for the tests. --help lists the options.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/port_paths.h"
#include "rallyconf_version.h"
#include "sim/default_image.h"
#include "sim/monitor_dialect.h"
#include "sim/pty_link.h"
#include "sim/shell_dialect.h"
#include "sim/sim_options.h"
#include "sim/uart_loop.h"

namespace {

// Set by the handler and handed to the loop's Run; this type can be written from a signal handler
// without tearing.
volatile sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

// Returns 1 so that callers can report and set the exit code in one step; bad options exit with 2
// instead.
int Fail(const std::string& message) {
    std::fprintf(stderr, "tavlink-sim: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    sim::SimOptions options;
    std::string error;
    if (!sim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "tavlink-sim: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(sim::UsageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("tavlink-sim %s\n", RALLYCONF_VERSION);
        return 0;
    }

    EnvImage image = sim::DefaultImage();
    // A given file replaces the default image entirely; failing to load it ends the program before
    // any terminal or link exists.
    if (!options.imagePath.empty() && !sim::LoadImageFile(options.imagePath, image, error)) {
        return Fail(error);
    }

    // Signals are taken only while the loop waits, so a stop never cuts a step in half.
    sigset_t blocked;
    sigset_t waitMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGHUP);
    // Blocked before the handlers are installed: a signal arriving during setup stays pending
    // until the loop waits, instead of killing the process and leaving its link behind. waitMask
    // receives the mask in force before.
    sigprocmask(SIG_BLOCK, &blocked, &waitMask);
    // Removed explicitly, because the process may have inherited a mask that already blocks them,
    // and then the wait could not be interrupted.
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGHUP);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    // Writing to a pipe whose reader has gone then fails with an error instead of ending the
    // process before the cleanup below.
    signal(SIGPIPE, SIG_IGN);

    std::FILE* gaps = nullptr;
    if (!options.gapsPath.empty()) {
        // Appends, so measurements from several runs collect in one file, while the transcript
        // below starts empty each time.
        gaps = std::fopen(options.gapsPath.c_str(), "ae");
        if (!gaps)
            return Fail("cannot open " + options.gapsPath + ": " + std::strerror(errno));
    }
    int transcriptFd = -1;
    if (!options.transcriptPath.empty()) {
        transcriptFd =
            ::open(options.transcriptPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (transcriptFd < 0) {
            return Fail("cannot create " + options.transcriptPath + ": " + std::strerror(errno));
        }
    }

    sim::PseudoTerminal pty;
    if (!pty.Open(error))
        return Fail(error);
    sim::ComLink link;
    // The terminal must be open first, since the link points at its path. Attach also removes
    // links left by dead simulators, which are reported next.
    if (!link.Attach(DosDevicesDir(), pty.slavePath(), options.comNumber, error)) {
        return Fail(error);
    }
    for (const std::string& stale : link.cleared()) {
        std::fprintf(stderr, "tavlink-sim: removed %s, left by a simulator that was killed\n",
                     stale.c_str());
    }

    std::unique_ptr<sim::Dialect> dialect;
    // The read failure and the extra prompt go to the monitor console alone; keepOld applies to
    // both dialects.
    if (options.dialect == sim::DialectKind::kMonitor) {
        sim::MonitorFaults faults;
        faults.failReadAddress = options.failReadAddress;
        faults.extraPrompt = options.extraPrompt;
        faults.keepOld = options.keepOld;
        dialect = std::make_unique<sim::MonitorDialect>(image, faults);
    } else {
        dialect = std::make_unique<sim::ShellDialect>(image, options.keepOld);
    }

    const bool monitor = options.dialect == sim::DialectKind::kMonitor;
    std::printf(
        "Tavlink simulator (%s dialect, %u baud 8N1) is COM%d: %s (link %s). "
        "Ctrl+C ends it.\n",
        monitor ? "monitor" : "shell", options.baud != 0 ? options.baud : dialect->BaudRate(),
        link.number(), pty.slavePath().c_str(), link.path().c_str());
    // A line of fixed form for a script to wait for; by now the terminal is open and its link is
    // in place.
    std::printf("READY COM%d %s\n", link.number(), pty.slavePath().c_str());
    // Output to a pipe is fully buffered, so without this a waiting reader might not see the READY
    // line while the loop runs.
    std::fflush(stdout);

    sim::FaultOptions faults;
    faults.silent = options.silent;
    faults.dieAfter = options.dieAfter;
    faults.noise = options.noise;
    faults.garblePercent = options.garblePercent;
    faults.seed = options.seed;
    faults.latencyMs = options.latencyMs;
    faults.splitMs = options.splitMs;
    faults.byteFrames = options.byteFrames;
    faults.gaps = gaps;
    faults.baud = options.baud;
    // The callback refers to pty, which therefore has to outlive the loop; being declared earlier,
    // it is destroyed later.
    sim::UartLoop loop(pty.master(), *dialect, faults, transcriptFd,
                       options.verbose ? stdout : nullptr,
                       [&pty] { return pty.PendingForProgram(); });
    const sim::LoopEnd end = loop.Run(g_stop, waitMask);

    pty.Close();  // hangs the line up for the program first
    // Removes the link if it still points at our terminal, then gives up the lock on the COM
    // number.
    link.Detach();
    if (transcriptFd >= 0)
        ::close(transcriptFd);
    if (gaps)
        std::fclose(gaps);
    int rc = 0;
    if (end == sim::LoopEnd::kFailed)
        rc = Fail(loop.error());
    // Saves the dialect's image, not the local one it was built from, so accepted writes are
    // included. This happens even when the loop failed, and either failure makes the exit code 1.
    if (!options.saveImagePath.empty() &&
        !sim::SaveImageFile(options.saveImagePath, dialect->Image(), error)) {
        rc = Fail(error);
    }
    return rc;
}
