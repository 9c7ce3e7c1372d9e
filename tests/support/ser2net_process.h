#pragma once
// Ser2netProcess: Debian's ser2net as an ordinary process for a test or a bench, serving
// pseudo-terminals (the simulators') on 127.0.0.1 ports of its own choosing.
//
//   Ser2netProcess server({{sim.ptyPath(), Ser2netProcess::Kind::Rfc2217, 115200}});
//   if (!Ser2netProcess::Available()) GTEST_SKIP() << Ser2netProcess::kMissing;
//   ASSERT_TRUE(server.started()) << server.error();
//   LinkRemote(40, server.Address(0));    // COM40 -> rfc2217://127.0.0.1:PORT
//   server.Kill();                         // SIGKILL, as a crashed server

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"

class Ser2netProcess {
public:
    enum class Kind { Rfc2217, Telnet, Raw };  // Telnet: without the COM port option
    struct Line {
        std::string device;  // /dev/pts/N
        Kind kind = Kind::Rfc2217;
        unsigned baud = 115200;  // the line's settings at the server (raw: they stand)
    };

    static constexpr const char* kMissing =
        "ser2net is not installed (apt-get install ser2net): the remote-port tests are skipped";
    static bool Available();

    // Writes the configuration and starts the server; waits (at most `readyTimeoutMs`) until
    // every port listens.
    // `threads`: ser2net's -t (its default is one thread for every line).
    explicit Ser2netProcess(std::vector<Line> lines, int threads = 1, int readyTimeoutMs = 5000);
    ~Ser2netProcess();  // stops it
    Ser2netProcess(const Ser2netProcess&) = delete;
    Ser2netProcess& operator=(const Ser2netProcess&) = delete;

    bool started() const { return started_; }
    const std::string& error() const { return error_; }

    unsigned short port(std::size_t i) const { return ports_.at(i); }
    // "rfc2217://127.0.0.1:PORT" for an RFC 2217 or Telnet line, "tcp://..." for a raw one.
    std::string Address(std::size_t i) const;

    void Kill();  // SIGKILL and wait
    pid_t pid() const { return pid_; }

private:
    std::vector<Line> lines_;
    std::vector<unsigned short> ports_;
    ScratchDir dir_{"ser2net"};
    pid_t pid_ = -1;
    bool started_ = false;
    std::string error_;
};

// Makes COMn a link to `target` in this user's dosdevices folder (replacing one there).
void LinkRemote(int comNumber, const std::string& target);
