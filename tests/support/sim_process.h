#pragma once
// SimProcess: runs the device simulator (tavlink-sim) for a test.
//
//   SimProcess sim({"--dialect", "shell", "--latency", "50"});
//   ASSERT_TRUE(sim.started()) << sim.error();
//   int fd = open(sim.ptyPath().c_str(), ...);     // or CommSettings.portNumber = sim.comNumber()
//   ...
//   sim.Stop();                                    // SIGTERM, waits for the exit
//   EXPECT_EQ(sim.Transcript(), "r\r");            // bytes it received at its own rate
//   EXPECT_EQ(sim.SavedImage()->bytes[40], 255);   // its image at exit
//
// The simulator inherits the test's environment, so its comN link lands in the test's own
// $XDG_CONFIG_HOME/QuilmarkSystems/dosdevices and DevicePathForPort(sim.comNumber()) finds it.
// The constructor adds --transcript and --save-image with files in a private temporary folder
// (removed by the destructor); pass your own to keep them elsewhere. Other options as
// `tavlink-sim --help` lists them (--dialect, --com, --image, --silent, --die-after, --noise,
// --fail-read, --latency, --extra-prompt, --verbose).
//
// Not thread-safe: one test thread drives it.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "config/env_image.h"
#include "support/scratch_dir.h"

class SimProcess {
public:
    // Starts the simulator and waits (at most `readyTimeoutMs`) for its READY line.
    explicit SimProcess(std::vector<std::string> args = {}, int readyTimeoutMs = 10000);
    ~SimProcess();  // stops it if it still runs
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // True once the READY line came; otherwise error() says why.
    bool started() const { return started_; }
    const std::string& error() const { return error_; }

    int comNumber() const { return comNumber_; }             // n of COMn
    const std::string& ptyPath() const { return ptyPath_; }  // the terminal, e.g. /dev/pts/7
    std::string linkPath() const;                            // DosDevicesDir() + "/com<n>"
    pid_t pid() const { return pid_; }

    // Sends SIGTERM and waits (at most `timeoutMs`, then SIGKILL) for the exit, so the
    // transcript and the saved image are complete. Returns the exit code (-1 when it was
    // killed or never ran). Calling it again returns the same code.
    int Stop(int timeoutMs = 10000);

    // Waits (at most `timeoutMs`) for the simulator to end on its own (--die-after); returns
    // its exit code, or nullopt if it still runs.
    std::optional<int> WaitForExit(int timeoutMs);
    bool running() const { return pid_ > 0 && !exited_; }

    // Waits (at most `timeoutMs`) until its standard output, since start, contains `text`
    // (with --verbose it logs "command \"...\"" and "ignored N byte(s) at B baud, T in all").
    bool WaitForOutput(const std::string& text, int timeoutMs);
    const std::string& output() const { return output_; }

    // The bytes received so far at the simulator's rate (complete after Stop()).
    std::string Transcript() const;
    // The image written at exit; nullopt before Stop() or when it could not be read.
    std::optional<EnvImage> SavedImage() const;

    // The simulator executable used.
    static std::string ExecutablePath();

private:
    bool ReadOutput(int timeoutMs);  // false on timeout or end of output
    void Reap(int status);

    pid_t pid_ = -1;
    int outFd_ = -1;
    bool started_ = false;
    bool exited_ = false;
    int exitCode_ = -1;
    int comNumber_ = 0;
    std::string ptyPath_;
    std::string error_;
    std::string output_;
    ScratchDir tempDir_{"tavlink-sim"};  // default transcript and image; goes after Stop()
    std::string transcriptPath_;
    std::string imagePath_;
};
