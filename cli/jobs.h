#pragma once
// The job machinery of rallyconf-cli's device commands (cli/commands/): one job per port, all
// side by side on the event loop, each with its own session. A job is a chain of steps (open,
// read, write, read back ...); it ends by succeeding or failing with an exit code, and the
// command's code is that of the first port, in the order given, that failed.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/device_line.h"
#include "cli/fields.h"
#include "cli/terminal.h"

namespace cli {

class Job {
public:
    Job(PortName port, Terminal& term, bool prefixOutput, bool printMessages);

    DeviceLine& line() { return line_; }
    const std::string& name() const { return name_; }

    // A result line on standard output (prefixed with the port when several run); a JSON
    // line names its port itself.
    void Out(const std::string& line);
    void OutJson(const std::string& line);
    // A line on standard error: always, unless quiet, only when verbose.
    void Error(const std::string& line);
    void Info(const std::string& line);
    void Verbose(const std::string& line);

    // The last message the device line showed ("No response from Tavlink. ...").
    std::string LastMessage() const;

    // Ends the job: the port closed at once, the progress gone, then `info` (unless quiet) or
    // `why` (always) said.
    void Succeed(const std::string& info = {});
    void Fail(int exitCode, const std::string& why = {});

    // How many device operations (reads, writes) the job will run: the bar shows the whole.
    void Plan(int steps);

    bool ended() const { return exitCode_ >= 0; }
    int exitCode() const { return exitCode_; }
    std::function<void()> onEnded;

    // Steps that end the job with the matching code when they fail.
    void Open(std::function<void()> next);
    void Read(std::function<void(const DeviceView& view)> next);
    // Writes `image` (offsets 32-479), then, when `verify`, reads back and compares.
    void Write(const EnvImage& image, bool verify, std::function<void()> next);
    void FactoryReset(bool verify, std::function<void()> next);

private:
    void Verify(const EnvImage& sent, std::function<void()> next);
    void End(int exitCode);
    void NextStep();

    DeviceLine line_;
    Terminal& term_;
    std::string name_;
    bool prefix_;
    int exitCode_ = -1;
    int steps_ = 1;
    int step_ = -1;
};

// Runs jobs until every one ended (or Ctrl+C); returns the command's exit code.
class JobSet {
public:
    JobSet(Terminal& term, bool printMessages);
    ~JobSet();

    Job& Add(const PortName& port, bool prefixOutput);
    const std::vector<std::unique_ptr<Job>>& jobs() const { return jobs_; }

    // Starts each job with `start` and runs the loop until all ended.
    int Run(const std::function<void(Job&)>& start);

private:
    Terminal& term_;
    bool printMessages_;
    std::vector<std::unique_ptr<Job>> jobs_;
};

// "a, b, c": the items with `separator` between them.
std::string Join(const std::vector<std::string>& items, const char* separator = ", ");

// Whether each output line names its port: when several ports run.
bool NeedsPrefix(const Options& o);

}  // namespace cli
