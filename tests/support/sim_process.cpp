/*
 * Starts the simulator as a child process with its standard output on a pipe and follows it until
 * it exits. The constructor adds transcript and image paths where the caller gave none, spawns the
 * program, and collects output until a READY line yields the COM number and the pseudo-terminal's
 * path. ReadOutput does the pipe reading for the constructor, WaitForOutput and WaitForExit, and
 * appends to output_, so text taken in by one is still there for the others. Once exited_ is set,
 * WaitForExit and Stop answer from the stored exit code and leave the pid alone.
 */
#include "support/sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/port_paths.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Through syscall(): glibc 2.36's <sys/pidfd.h> lacks C linkage for C++.
int PidFdOpen(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int RemainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative, because poll takes a negative timeout as no limit. Less than a whole
    // millisecond left counts as 0.
    return left > 0 ? static_cast<int>(left) : 0;
}

bool HasOption(const std::vector<std::string>& args, const std::string& name) {
    for (const std::string& a : args) {
        // Matches both "--transcript" and "--transcript=file", but not a longer name such as
        // "--transcripts".
        if (a == name || a.rfind(name + "=", 0) == 0)
            return true;
    }
    return false;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::string SimProcess::ExecutablePath() {
    // A variable that is set but empty counts as unset, and the path built into the program is
    // used.
    if (const char* p = std::getenv("RALLYCONF_SIM"); p && *p)
        return p;
    return RALLYCONF_SIM_PATH;
}

SimProcess::SimProcess(std::vector<std::string> args, int readyTimeoutMs) {
    if (!tempDir_.ok()) {
        error_ = tempDir_.error();
        return;
    }
    if (!HasOption(args, "--transcript")) {
        transcriptPath_ = (tempDir_.path() / "transcript.bin").string();
        args.insert(args.end(), {"--transcript", transcriptPath_});
    }
    if (!HasOption(args, "--save-image")) {
        imagePath_ = (tempDir_.path() / "image.bin").string();
        args.insert(args.end(), {"--save-image", imagePath_});
    }
    // Takes the path from the argument after the option, whether added above or given by the
    // caller; the last one wins. The bound i + 1 keeps an option in last place from reading past
    // the end.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--transcript")
            transcriptPath_ = args[i + 1];
        if (args[i] == "--save-image")
            imagePath_ = args[i + 1];
    }

    int pipeFds[2];
    // Both ends close on exec, and the child keeps only the copy that dup2 puts on its standard
    // output. The parent closes its own write end after the spawn; if it stayed open, read would
    // not report end of file when the simulator exits.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    const std::string exe = ExecutablePath();
    // argv points into the strings of args, so it is built after the last insertion and args must
    // not change before the spawn.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // The simulator blocks its stop signals outside its wait; start it with none blocked.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    const int rc = posix_spawn(&pid_, exe.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(pipeFds[1]);
    outFd_ = pipeFds[0];
    // posix_spawn returns the error number itself, so the message is made from rc and not from
    // errno.
    if (rc != 0) {
        pid_ = -1;
        error_ = "cannot start " + exe + ": " + std::strerror(rc);
        return;
    }

    const auto deadline = Clock::now() + std::chrono::milliseconds(readyTimeoutMs);
    for (;;) {
        const std::size_t at = output_.find("READY COM");
        if (at != std::string::npos) {
            const std::size_t eol = output_.find('\n', at);
            // Output can arrive in pieces, so a READY line is parsed only once its newline is in.
            if (eol != std::string::npos) {
                const std::string line = output_.substr(at, eol - at);
                // "READY COM" is 9 characters long. In "READY COM40 /dev/pts/3" the number starts
                // at 9, the next space is at 11, and the path is what follows: 40 and /dev/pts/3.
                const std::size_t space = line.find(' ', 9);
                if (space != std::string::npos) {
                    comNumber_ = std::atoi(line.substr(9, space - 9).c_str());
                    ptyPath_ = line.substr(space + 1);
                }
                started_ = comNumber_ > 0 && !ptyPath_.empty();
                if (!started_)
                    error_ = "unreadable READY line: " + line;
                return;
            }
        }
        if (!ReadOutput(RemainingMs(deadline))) {
            error_ = RemainingMs(deadline) == 0 ? "no READY line within the time"
                                                : "the simulator ended before it was ready";
            error_ += "; its output: " + output_;
            return;
        }
    }
}

SimProcess::~SimProcess() {
    if (running())
        Stop();
    if (outFd_ >= 0)
        ::close(outFd_);
}

std::string SimProcess::linkPath() const {
    return DosDevicesDir() + "/com" + std::to_string(comNumber_);
}

// Makes at most one read of up to 4096 bytes. False means a timeout, an error or end of file;
// after a failed read or end of file outFd_ is -1, and later calls return at once.
bool SimProcess::ReadOutput(int timeoutMs) {
    if (outFd_ < 0)
        return false;
    pollfd pfd{outFd_, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&pfd, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    if (rc <= 0)
        return false;
    char buf[4096];
    const ssize_t n = ::read(outFd_, buf, sizeof buf);
    if (n <= 0) {
        ::close(outFd_);
        outFd_ = -1;
        return false;
    }
    output_.append(buf, static_cast<std::size_t>(n));
    return true;
}

bool SimProcess::WaitForOutput(const std::string& text, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Searches everything collected since the start, so text that arrived before the call matches
    // immediately.
    while (output_.find(text) == std::string::npos) {
        if (!ReadOutput(RemainingMs(deadline)))
            return output_.find(text) != std::string::npos;
    }
    return true;
}

void SimProcess::Reap(int status) {
    exited_ = true;
    // A simulator ended by a signal has no exit code and is recorded as -1.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<int> SimProcess::WaitForExit(int timeoutMs) {
    if (pid_ <= 0)
        return std::nullopt;
    if (exited_)
        return exitCode_;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const int pidFd = PidFdOpen(pid_);
    for (;;) {
        int status = 0;
        // Checked before the deadline, so a timeout of 0 still collects a child that has already
        // ended.
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            Reap(status);
            break;
        }
        if (r < 0 && errno != EINTR) {
            exited_ = true;  // not our child any more; nothing left to wait for
            break;
        }
        const int left = RemainingMs(deadline);
        if (left == 0)
            break;
        // Keep its output flowing while waiting, so a chatty simulator cannot block on the pipe.
        pollfd fds[2] = {{pidFd, POLLIN, 0}, {outFd_, POLLIN, 0}};
        // The pid descriptor becomes readable when the process ends. poll skips negative
        // descriptors, so without one the wait is cut to 20 ms and waitpid is tried again.
        const int cap = pidFd >= 0 ? left : std::min(left, 20);
        // A hang-up must be read too: ReadOutput then closes outFd_, whereas an open one would
        // make each later poll return at once.
        if (::poll(fds, 2, cap) > 0 && (fds[1].revents & (POLLIN | POLLHUP)))
            ReadOutput(0);
    }
    if (pidFd >= 0)
        ::close(pidFd);
    if (!exited_)
        return std::nullopt;
    return exitCode_;
}

int SimProcess::Stop(int timeoutMs) {
    if (pid_ <= 0)
        return -1;
    if (exited_)
        return exitCode_;
    ::kill(pid_, SIGTERM);
    // This tests whether there is a result, not its value, so exit code 0 counts as a normal stop.
    // After SIGKILL the answer is -1.
    if (WaitForExit(timeoutMs))
        return exitCode_;
    ::kill(pid_, SIGKILL);
    WaitForExit(timeoutMs);
    return -1;
}

std::string SimProcess::Transcript() const {
    return transcriptPath_.empty() ? std::string() : ReadWholeFile(transcriptPath_);
}

std::optional<EnvImage> SimProcess::SavedImage() const {
    // An image is read only after the simulator has ended.
    if (imagePath_.empty() || running())
        return std::nullopt;
    const std::string data = ReadWholeFile(imagePath_);
    // A missing file reads as an empty string, so this size check turns away both absent and
    // incomplete images.
    if (data.size() != EnvImage::kSize)
        return std::nullopt;
    EnvImage image;
    for (std::size_t i = 0; i < EnvImage::kSize; ++i) {
        image.bytes[i] = static_cast<uint8_t>(data[i]);
    }
    return image;
}
