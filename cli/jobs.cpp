#include "cli/jobs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QEventLoop>
#include <QSocketNotifier>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "cli/assignments.h"
#include "cli/changes.h"
#include "cli/exit_codes.h"
#include "cli/image_file.h"
#include "cli/render.h"
#include "config/image_codec.h"

namespace cli {
namespace {

// ---------------------------------------------------------------------------------------------
// Ctrl+C and SIGTERM: the handler only writes a byte; the loop sees it and ends the jobs, so
// every port is closed (its line settings restored) before the program exits.

int g_signalPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
    const char byte = 1;
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

class StopSignals {
public:
    StopSignals() {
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

std::string Join(const std::vector<std::string>& items, const char* separator = ", ") {
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : separator) + item;
    return out;
}

std::string DialectName(const DeviceSession& s) {
    return s.MonitorDialect() ? "monitor" : "shell";
}

DeviceView ViewOfLine(DeviceLine& line) {
    return ViewOfImage(line.session().Image(), line.session().MonitorDialect());
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool NeedsPrefix(const Options& o) {
    return o.ports.size() > 1;
}

}  // namespace

// -------------------------------------------------------------------------------------------------
// Job

Job::Job(PortName port, Terminal& term, bool prefixOutput, bool printMessages)
    : line_(std::move(port)), term_(term), name_(line_.port().Display()), prefix_(prefixOutput) {
    if (printMessages)
        line_.onMessage = [this](const std::string& m) { Error(m); };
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

void Job::Plan(int steps) {
    steps_ = std::max(1, steps);
    step_ = -1;
}

void Job::NextStep() {
    step_ = std::min(step_ + 1, steps_ - 1);
    term_.Progress(name_, 100 * step_ / steps_);
}

void Job::Open(std::function<void()> next) {
    Verbose("opening");
    line_.Open([this, next = std::move(next)](bool ok) {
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
        next(ViewOfLine(line_));
    });
}

void Job::Write(const EnvImage& image, bool verify, std::function<void()> next) {
    Verbose("writing offsets 32-479");
    NextStep();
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
            while (::read(stops.fd(), drain, sizeof drain) > 0) {
            }
            interrupted = true;
            for (auto& j : jobs_) {
                if (!j->ended())
                    j->Fail(kExitInterrupted, "interrupted");
            }
        });
    }
    for (auto& j : jobs_)
        start(*j);
    if (!allEnded())
        loop.exec();
    for (auto& j : jobs_)
        j->onEnded = nullptr;
    if (interrupted)
        return kExitInterrupted;
    for (const auto& j : jobs_) {
        if (j->exitCode() != kExitOk)
            return j->exitCode();
    }
    return kExitOk;
}

// -------------------------------------------------------------------------------------------------
// Commands

int RunPorts(const Options& o, Terminal& term) {
    const std::vector<PortEntry> ports = ListPorts();
    if (ports.empty())
        term.Info("no COM ports found");
    std::size_t itemWidth = 0, pathWidth = 0;
    for (const PortEntry& p : ports) {
        itemWidth = std::max(itemWidth, p.item.size());
        pathWidth = std::max(pathWidth, p.devicePath.size());
    }
    for (const PortEntry& p : ports) {
        if (o.json) {
            term.Out("{\"port\": " + JsonString("COM" + std::to_string(p.number)) +
                     ", \"number\": " + std::to_string(p.number) + ", \"item\": " +
                     JsonString(p.item) + ", \"device\": " + JsonString(p.devicePath) +
                     ", \"description\": " + JsonString(p.description) + ", \"can_open\": " +
                     (p.canOpen ? "true" : "false") + ", \"hint\": " + JsonString(p.hint) + "}");
            continue;
        }
        std::string line = p.item;
        line.append(itemWidth + 2 - line.size(), ' ');
        line += p.devicePath;
        line.append(pathWidth + 2 - p.devicePath.size(), ' ');
        line += p.canOpen ? "can open" : p.hint;
        term.Out(line);
    }
    return kExitOk;
}

int RunScan(const Options& o, Terminal& term) {
    std::vector<PortName> ports = o.ports;
    if (ports.empty()) {
        for (const PortEntry& p : ListPorts())
            ports.push_back(PortName{p.number, {}});
    }
    if (ports.empty()) {
        term.Error("no COM ports to scan");
        return kExitFailure;
    }
    // Every port is probed; a port without a device is a finding, not an error line.
    JobSet set(term, false);
    for (const PortName& p : ports)
        set.Add(p, false);
    int found = 0;
    set.Run([&](Job& job) {
        auto report = [&job, &o](bool device, const std::string& what, const std::string& json) {
            if (o.json) {
                job.OutJson("{\"port\": " + JsonString(job.name()) +
                            ", \"device\": " + (device ? "true" : "false") + json + "}");
            } else {
                job.Out(job.name() + "  " + what);
            }
        };
        job.Open([&, report] {
            job.Read([&, report](const DeviceView& v) {
                ++found;
                const std::string mac = FormatMac(v.image);
                const std::string firmware = FirmwareText(v.device);
                const std::string dialect = *v.monitorDialect ? "monitor" : "shell";
                report(true,
                       dialect + "  " + mac + "  product " + std::to_string(v.device.productCode) +
                           (firmware.empty() ? "" : "  firmware " + firmware),
                       ", \"dialect\": " + JsonString(dialect) + ", \"mac\": " + JsonString(mac) +
                           ", \"product\": " + std::to_string(v.device.productCode) +
                           ", \"firmware\": " +
                           (firmware.empty() ? std::string("null") : JsonString(firmware)));
                job.Succeed();
            });
        });
        job.onEnded = [&job, report, prev = job.onEnded] {
            // A port that does not open says why; one that opens and does not answer is empty.
            if (job.exitCode() != kExitOk && job.exitCode() != kExitInterrupted) {
                const std::string why = job.LastMessage();
                report(false, job.exitCode() == kExitOpenFailed ? why : "no device",
                       ", \"error\": " + JsonString(why));
            }
            if (prev)
                prev();
        };
    });
    if (found == 0) {
        term.Info("no device answered");
        return kExitNoResponse;
    }
    return kExitOk;
}

int RunRead(const Options& o, Terminal& term, const FieldContext& context) {
    // A folder is named by a trailing slash, or by several ports; a missing one is made, so
    // "-o site/" works on the first run as on the next.
    const bool slash = !o.output.empty() && o.output.back() == '/';
    const bool toDirectory =
        !o.output.empty() && (o.ports.size() > 1 || slash || IsDirectory(o.output));
    if (toDirectory && !IsDirectory(o.output)) {
        std::error_code error;
        std::filesystem::create_directories(o.output, error);
        if (!IsDirectory(o.output)) {
            term.Error("-o " + o.output + ": cannot make a folder to save the images in" +
                       (error ? ": " + error.message() : std::string()));
            return kExitFailure;
        }
    }
    std::string folder = o.output;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    JobSet set(term, true);
    for (const PortName& p : o.ports)
        set.Add(p, NeedsPrefix(o));
    std::set<std::string> saved;  // file names of this run: two devices never share one
    return set.Run([&](Job& job) {
        job.Open([&] {
            job.Read([&](const DeviceView& v) {
                const std::string dialect = *v.monitorDialect ? "monitor" : "shell";
                if (!o.output.empty()) {
                    std::string name = FormatMac(v.image, "") + ".img";
                    if (!saved.insert(name).second) {
                        std::string port = job.name();
                        std::replace(port.begin(), port.end(), '/', '_');
                        name = FormatMac(v.image, "") + "-" + port + ".img";
                    }
                    const std::string path = toDirectory ? folder + "/" + name : o.output;
                    std::string error;
                    if (!SaveImageFile(path, v.image, error))
                        return job.Fail(kExitFailure, error);
                    job.Info("image saved to " + path);
                }
                if (o.json) {
                    job.OutJson(SettingsJson(
                        v, context,
                        {{"port", JsonString(job.name())}, {"dialect", JsonString(dialect)}}));
                } else {
                    for (const std::string& line :
                         SettingsTable(v, context, {{"dialect", dialect}}))
                        job.Out(line);
                }
                job.Succeed();
            });
        });
    });
}

int RunWrite(const Options& o, Terminal& term, const FieldContext&) {
    EnvImage image;
    std::string error;
    if (!LoadImageFile(o.image, image, error)) {
        term.Error(error);
        return kExitRefused;
    }
    if (!IsValidLocalIp(image)) {
        term.Error(o.image + ": " + LocalIpRefusal(image));
        return kExitRefused;
    }
    JobSet set(term, true);
    set.Add(o.ports.front(), false);
    return set.Run([&](Job& job) {
        job.Plan(o.Verify() ? 2 : 1);
        job.Open([&] {
            job.Write(image, o.Verify(), [&] {
                job.Succeed(std::string("written from ") + o.image +
                            (o.Verify() ? ", verified" : ""));
            });
        });
    });
}

namespace {

// The field changes of one device: each value resolved for it and parsed; what is refused is
// added to `errors`.
std::optional<std::vector<FieldChange>> ResolveChanges(const std::vector<Assignment>& assignments,
                                                       const DeviceSlot& slot,
                                                       const FieldContext& context,
                                                       std::vector<std::string>& errors) {
    std::vector<FieldChange> changes;
    for (const Assignment& a : assignments) {
        const Field* f = FindField(a.field);
        if (!f) {
            errors.push_back(a.origin + ": unknown field \"" + a.field +
                             "\" ('rallyconf-cli fields' lists them)");
            continue;
        }
        if (!f->settable()) {
            errors.push_back(a.origin + ": " + a.field + " is read-only");
            continue;
        }
        std::string error;
        const auto text = ResolveValue(a, slot, error);
        if (!text) {
            errors.push_back(error);
            continue;
        }
        const auto value = f->parse(*f, *text, context, error);
        if (!value) {
            errors.push_back(a.origin + ": " + error);
            continue;
        }
        changes.push_back({f, *value});
    }
    if (!errors.empty())
        return std::nullopt;
    return changes;
}

// A MAC of the right length, for checking values before any device is read.
constexpr const char* kPlaceholderMac = "000000000000";

}  // namespace

int RunSet(const Options& o, Terminal& term, const FieldContext& context) {
    std::vector<Assignment> profile;
    std::string error;
    if (!o.profile.empty() && !LoadProfile(o.profile, profile, error)) {
        term.Error(error);
        return kExitRefused;
    }
    // Everything that can be judged without the devices is judged before any port opens.
    const int count = static_cast<int>(o.ports.size());
    std::vector<std::vector<Assignment>> perPort;
    std::vector<std::string> errors;
    std::map<std::string, std::string> localIps;  // address -> port
    for (int i = 0; i < count; ++i) {
        const std::string name = o.ports[static_cast<std::size_t>(i)].Display();
        auto assignments = AssignmentsForPort(profile, o.assignments, name, error);
        if (!assignments) {
            term.Error(error);
            return kExitUsage;
        }
        const DeviceSlot slot{i, count, name, kPlaceholderMac};
        const auto changes = ResolveChanges(*assignments, slot, context, errors);
        if (changes) {
            for (const Assignment& a : *assignments) {
                if (a.field != "local_ip" || DependsOnDevice(a))
                    continue;
                const std::string ip = *ResolveValue(a, slot, error);
                auto [it, fresh] = localIps.emplace(ip, name);
                if (!fresh) {
                    errors.push_back("local_ip " + ip + " is given to both " + it->second +
                                     " and " + name +
                                     " (use a list or a pattern such as "
                                     "10.1.0.{10})");
                }
            }
        }
        perPort.push_back(std::move(*assignments));
    }
    if (!errors.empty()) {
        std::set<std::string> shown;
        for (const std::string& e : errors) {
            if (shown.insert(e).second)
                term.Error(e);
        }
        return kExitRefused;
    }

    JobSet set(term, true);
    for (const PortName& p : o.ports)
        set.Add(p, NeedsPrefix(o));
    int index = 0;
    std::map<const Job*, int> indexOf;
    for (const auto& j : set.jobs())
        indexOf[j.get()] = index++;
    return set.Run([&](Job& job) {
        const int i = indexOf[&job];
        job.Plan(o.Verify() ? 3 : 2);
        job.Open([&, i] {
            job.Read([&, i](const DeviceView& read) {
                std::vector<std::string> problems;
                const DeviceSlot slot{i, count, job.name(), FormatMac(read.image, "")};
                const auto changes =
                    ResolveChanges(perPort[static_cast<std::size_t>(i)], slot, context, problems);
                ChangeOutcome outcome;
                if (changes) {
                    outcome = ApplyChanges(read, *changes, context);
                    problems = outcome.errors;
                }
                if (!problems.empty()) {
                    for (const std::string& p : problems)
                        job.Error(p);
                    return job.Fail(kExitRefused, "nothing written");
                }
                for (const std::string& w : outcome.warnings)
                    job.Error("warning: " + w);
                std::vector<std::string> names;
                for (const Field* f : DifferingFields(read, outcome.result, context))
                    names.emplace_back(f->name);
                job.Write(outcome.result.image, o.Verify(), [&, names] {
                    job.Succeed("set " +
                                (names.empty() ? std::string("nothing new") : Join(names)) +
                                (o.Verify() ? "; verified" : ""));
                });
            });
        });
    });
}

int RunReset(const Options& o, Terminal& term, const FieldContext&) {
    JobSet set(term, true);
    for (const PortName& p : o.ports)
        set.Add(p, NeedsPrefix(o));
    return set.Run([&](Job& job) {
        job.Plan(o.Verify() ? 3 : 2);
        job.Open([&] {
            job.Read([&](const DeviceView&) {
                job.FactoryReset(o.Verify(), [&] {
                    job.Succeed(std::string("factory values written") +
                                (o.Verify() ? "; verified" : ""));
                });
            });
        });
    });
}

int RunDiff(const Options& o, Terminal& term, const FieldContext& context) {
    DeviceView sides[2];
    std::vector<std::size_t> portSides;
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string& side = o.diffSides[i];
        struct stat st {};
        const auto port = ParsePortName(side);
        const bool device =
            port && (port->com || (::stat(side.c_str(), &st) == 0 && S_ISCHR(st.st_mode)));
        if (device) {
            portSides.push_back(i);
            continue;
        }
        EnvImage image;
        std::string error;
        if (!LoadImageFile(side, image, error)) {
            term.Error(error);
            return kExitRefused;
        }
        sides[i] = ViewOfImage(image);
    }
    if (!portSides.empty()) {
        JobSet set(term, true);
        std::map<const Job*, std::size_t> sideOf;
        for (std::size_t i : portSides)
            sideOf[&set.Add(*ParsePortName(o.diffSides[i]), false)] = i;
        const int code = set.Run([&](Job& job) {
            job.Open([&] {
                job.Read([&](const DeviceView& v) {
                    sides[sideOf[&job]] = v;
                    job.Succeed();
                });
            });
        });
        if (code != kExitOk)
            return code;
    }
    const std::string& a = o.diffSides[0];
    const std::string& b = o.diffSides[1];
    if (o.json) {
        term.Out(DiffJson(sides[0], sides[1], a, b, context));
    } else {
        for (const std::string& line : DiffTable(sides[0], sides[1], a, b, context))
            term.Out(line);
    }
    return ViewsDiffer(sides[0], sides[1], context) ? kExitMismatch : kExitOk;
}

}  // namespace cli
