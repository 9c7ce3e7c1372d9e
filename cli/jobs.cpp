/*
 * Runs a chain of asynchronous device steps for each port on one shared event loop and reduces the
 * outcomes to a single exit code. Each step of a Job hands the line a callback that either fails
 * the job or calls the next step, so a command is written as nested continuations. Every chain has
 * to finish in Succeed or Fail, because JobSet::Run leaves its loop only when all jobs have an
 * exit code. SIGINT and SIGTERM reach the same loop through a pipe and fail the jobs still
 * running.
 */
#include "cli/jobs.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QEventLoop>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>

#include "cli/exit_codes.h"
#include "cli/image_difference.h"

namespace cli {
namespace {

// ---------------------------------------------------------------------------------------------
// Ctrl+C and SIGTERM: the handler only writes a byte; the loop sees it and ends the jobs, so
// every port is closed (its line settings restored) before the program exits.

int g_signalPipe[2] = {-1, -1};

// Only async-signal-safe work is allowed here, hence a bare write. errno is put back because the
// signal may land between a failing call and the code that inspects it. A write refused by a full
// pipe loses nothing: the bytes already waiting wake the loop.
extern "C" void OnStopSignal(int) {
    const char byte = 1;
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

class StopSignals {
public:
    StopSignals() {
        // The pipe is made once and reused by later instances. O_NONBLOCK keeps the handler from
        // blocking and lets the drain loop in Run end. If the pipe cannot be made, the signals
        // keep their previous handling and fd() is -1.
        if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        struct sigaction sa {};
        sa.sa_handler = OnStopSignal;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGINT, &sa, &oldInt_);
        ::sigaction(SIGTERM, &sa, &oldTerm_);
        installed_ = true;
    }
    ~StopSignals() {
        if (!installed_)
            return;
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    int fd() const { return installed_ ? g_signalPipe[0] : -1; }

private:
    bool installed_ = false;
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

std::string DialectName(const DeviceSession& s) {
    return s.MonitorDialect() ? "monitor" : "shell";
}

DeviceView ViewOfLine(DeviceLine& line) {
    return ViewOfImage(line.session().Image(), line.session().MonitorDialect());
}

}  // namespace

std::string Join(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : separator) + item;
    return out;
}

bool NeedsPrefix(const Options& o) {
    return o.ports.size() > 1;
}

// -------------------------------------------------------------------------------------------------
// Job

Job::Job(PortName port, Terminal& term, bool prefixOutput, bool printMessages)
    : line_(std::move(port)), term_(term), name_(line_.port().Display()), prefix_(prefixOutput) {
    if (printMessages)
        line_.onMessage = [this](const std::string& m) { Error(m); };
    // Scales one operation's percentage to the whole plan: with 2 steps, 50 percent of the second
    // (step_ 1) shows as (100 + 50) / 2 = 75. max() treats the time before the first step, when
    // step_ is -1, as step 0.
    line_.onProgress = [this](int percent) {
        term_.Progress(name_, (100 * std::max(step_, 0) + percent) / steps_);
    };
}

void Job::Out(const std::string& line) {
    term_.Finish(name_);  // a job that prints its results is done with the bar
    term_.Out(prefix_ && !line.empty() ? name_ + ": " + line : line);
}

void Job::OutJson(const std::string& line) {
    term_.Finish(name_);
    term_.Out(line);
}

void Job::Error(const std::string& line) {
    term_.Error(name_ + ": " + line);
}

void Job::Info(const std::string& line) {
    term_.Info(name_ + ": " + line);
}

void Job::Verbose(const std::string& line) {
    term_.Verbose(name_ + ": " + line);
}

std::string Job::LastMessage() const {
    return line_.messages().empty() ? std::string() : line_.messages().back();
}

// The first ending wins; later calls change nothing. exitCode_ must be set before onEnded runs,
// since JobSet::Run asks ended() there to decide whether to quit. Codes must not be negative, as
// -1 means still running.
void Job::End(int exitCode) {
    if (ended())
        return;
    line_.Close();
    term_.Finish(name_);
    exitCode_ = exitCode;
    if (onEnded)
        onEnded();
}

void Job::Succeed(const std::string& info) {
    term_.Finish(name_);
    if (!info.empty())
        Info(info);
    End(kExitOk);
}

void Job::Fail(int exitCode, const std::string& why) {
    term_.Finish(name_);
    if (!why.empty())
        Error(why);
    End(exitCode);
}

// At least 1, because the progress calculation divides by steps_. Starting at -1 makes the first
// NextStep land on step 0.
void Job::Plan(int steps) {
    steps_ = std::max(1, steps);
    step_ = -1;
}

void Job::NextStep() {
    // Held at the last step when more operations run than were planned, so the bar does not pass
    // 100. Plan(3) gives 0, 33, 66.
    step_ = std::min(step_ + 1, steps_ - 1);
    term_.Progress(name_, 100 * step_ / steps_);
}

void Job::Open(std::function<void()> next) {
    Verbose("opening");
    line_.Open([this, next = std::move(next)](bool ok) {
        if (!ok && !line_.resourceFailure().empty()) {
            return Fail(kExitFailure, "cannot open and watch the port: " + line_.resourceFailure() +
                                          " (give fewer ports at once, or raise the limit "
                                          "with ulimit -n)");
        }
        if (!ok)
            return Fail(kExitOpenFailed);
        Verbose("open");
        next();
    });
}

void Job::Read(std::function<void(const DeviceView&)> next) {
    Verbose("reading");
    NextStep();
    line_.Read([this, next = std::move(next)](bool ok) {
        if (!ok)
            return Fail(kExitNoResponse);
        Verbose("read the image (" + DialectName(line_.session()) + " dialect)");
        // The view is a temporary that lives only during this call; a continuation that needs it
        // later must copy it.
        next(ViewOfLine(line_));
    });
}

void Job::Write(const EnvImage& image, bool verify, std::function<void()> next) {
    Verbose("writing offsets 32-479");
    NextStep();
    // The image is captured by value, since the caller's reference may be gone when the callback
    // runs. A verified write takes two steps of the plan, the write and the read back.
    line_.WriteImage(image, [this, image, verify, next = std::move(next)](bool ok) {
        if (!ok)
            return Fail(kExitNoResponse);
        Verbose("written (" + DialectName(line_.session()) + " dialect)");
        if (verify)
            return Verify(image, next);
        next();
    });
}

void Job::FactoryReset(bool verify, std::function<void()> next) {
    Verbose("factory reset (Initialize ENV)");
    NextStep();
    line_.FactoryReset([this, verify, next = std::move(next)](bool ok) {
        if (!ok)
            return Fail(kExitNoResponse);
        // Held as a separate copy because Verify compares it with the session's image after a new
        // read.
        const EnvImage sent = line_.session().Image();
        if (verify)
            return Verify(sent, next);
        next();
    });
}

void Job::Verify(const EnvImage& sent, std::function<void()> next) {
    Verbose("reading back to verify");
    NextStep();
    line_.Read([this, sent, next = std::move(next)](bool ok) {
        if (!ok)
            return Fail(kExitNoResponse);
        // Offsets below the first written one are left out, since the write did not set them. A
        // difference in the SSID and in bytes without a field ends the message with "ssid, offsets
        // 320-351".
        const ImageDifference d = CompareImages(sent, line_.session().Image(), env::kFirstWritten);
        if (!d.empty()) {
            std::vector<std::string> parts;
            for (const Field* f : d.fields)
                parts.emplace_back(f->name);
            if (!d.unnamed.empty())
                parts.push_back("offsets " + Join(d.unnamed));
            return Fail(
                kExitMismatch,
                "verify failed: the device holds other values than were written: " + Join(parts));
        }
        Verbose("verified: offsets 32-479 read back as written");
        next();
    });
}

// -------------------------------------------------------------------------------------------------
// JobSet

JobSet::JobSet(Terminal& term, bool printMessages) : term_(term), printMessages_(printMessages) {}

JobSet::~JobSet() = default;

// The reference stays valid as more jobs are added, because the vector holds pointers. Jobs must
// be added before Run, which hooks up and starts those present.
Job& JobSet::Add(const PortName& port, bool prefixOutput) {
    jobs_.push_back(std::make_unique<Job>(port, term_, prefixOutput, printMessages_));
    return *jobs_.back();
}

int JobSet::Run(const std::function<void(Job&)>& start) {
    StopSignals stops;
    QEventLoop loop;
    bool interrupted = false;
    auto allEnded = [this] {
        for (const auto& j : jobs_) {
            if (!j->ended())
                return false;
        }
        return true;
    };
    // Set before any job starts, since a job may end while it is being started. A quit() before
    // exec() has no effect, which is why allEnded() is checked again before entering the loop.
    for (auto& j : jobs_) {
        j->onEnded = [&] {
            if (allEnded())
                loop.quit();
        };
    }
    std::unique_ptr<QSocketNotifier> notifier;
    if (stops.fd() >= 0) {
        notifier = std::make_unique<QSocketNotifier>(stops.fd(), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [&] {
            char drain[16];
            // Emptied completely, or the notifier would fire again for the leftover bytes. Several
            // signals thus count as one.
            while (::read(stops.fd(), drain, sizeof drain) > 0) {
            }
            interrupted = true;
            for (auto& j : jobs_) {
                if (j->ended())
                    continue;
                // A write cut short: what the device now holds.
                const auto left = j->line().session().LastWriteLeft();
                const std::string held = left ? WriteLeftText(*left) : std::string();
                j->Fail(kExitInterrupted, held.empty() ? "interrupted" : "interrupted: " + held);
            }
        });
    }
    for (auto& j : jobs_)
        start(*j);
    if (!allEnded())
        loop.exec();
    // The callbacks refer to locals of this function, and the jobs outlive it.
    for (auto& j : jobs_)
        j->onEnded = nullptr;
    // An interruption outranks the jobs' own codes, even if one had failed earlier.
    if (interrupted)
        return kExitInterrupted;
    for (const auto& j : jobs_) {
        if (j->exitCode() != kExitOk)
            return j->exitCode();
    }
    return kExitOk;
}

}  // namespace cli
