/*
 * Runs ser2net as a child process: the constructor picks a loopback port for each line, writes the
 * configuration into the scratch folder, forks and execs the server, then polls the kernel's
 * socket table until all the ports listen. A failure leaves started_ false and a reason in error_.
 * A positive pid_ marks a child that the destructor or Kill still has to signal and reap.
 * LinkRemote stands apart and points a COM name at an address such as the one Address returns.
 */
#include "support/ser2net_process.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/port_paths.h"

namespace {
// A port nothing listens on now (the kernel's choice); ser2net takes it a moment later.
unsigned short FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // sin_port stays 0, which makes bind choose an unused port; getsockname then reads the choice
    // back. A failure in any step returns 0.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    unsigned short port = 0;
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0)
        close(s);
    return port;
}

// True when 127.0.0.1:port is listening (/proc/net/tcp, state 0A), without connecting: a
// connection would take the line.
bool Listening(unsigned short port) {
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (local == wanted && state == "0A")
            return true;
    }
    return false;
}
}  // namespace

bool Ser2netProcess::Available() {
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
        if (access((std::string(dir) + "/ser2net").c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

Ser2netProcess::Ser2netProcess(std::vector<Line> lines, int threads, int readyTimeoutMs)
    : lines_(std::move(lines)) {
    if (!dir_.ok()) {
        error_ = dir_.error();
        return;
    }
    const std::string config = (dir_.path() / "ser2net.yaml").string();
    std::ofstream out(config);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const unsigned short port = FreePort();
        // ports_[i] belongs to lines_[i]; Address relies on the two sharing an index.
        ports_.push_back(port);
        const Line& l = lines_[i];
        // nodelay: a short answer leaves at once.
        const char* accepter = l.kind == Kind::Rfc2217 ? "telnet(rfc2217),tcp(nodelay)"
                               : l.kind == Kind::Telnet ? "telnet,tcp(nodelay)"
                                                        : "tcp(nodelay)";
        out << "connection: &line" << i << "\n"
            << "  accepter: " << accepter << ",127.0.0.1," << port << "\n"
            << "  connector: serialdev," << l.device << "," << l.baud << "n81,local\n"
            // Without this the server holds what the line sent for up to 20 ms, hoping for
            // more: a console's answer would wait that long at every exchange.
            << "  options:\n"
            << "    chardelay: false\n";
    }
    // Closing flushes the text, so the server finds a complete file when it opens it.
    out.close();
    const std::string pidFile = (dir_.path() / "ser2net.pid").string();
    const std::string log = (dir_.path() / "ser2net.log").string();
    const std::string threadCount = std::to_string(threads < 1 ? 1 : threads);
    pid_ = fork();
    if (pid_ == 0) {
        // Its start-up line ("Unable to start mdns") is harmless: keep it out of the test's.
        if (FILE* f = std::freopen(log.c_str(), "w", stderr))
            (void)f;
        execlp("ser2net", "ser2net", "-n", "-t", threadCount.c_str(), "-c", config.c_str(), "-P",
               pidFile.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent; the parent then sees a child that ended at start.
        _exit(127);
    }
    if (pid_ < 0) {
        error_ = "cannot start ser2net";
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(readyTimeoutMs);
    for (;;) {
        bool all = true;
        for (unsigned short p : ports_)
            all = all && Listening(p);
        if (all) {
            started_ = true;
            return;
        }
        int status = 0;
        // A match here has also reaped the child, so pid_ is cleared to keep the destructor from
        // signalling a number the system may have given to another process.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "ser2net ended at start (see its configuration " + config + ")";
            return;
        }
        // On a timeout pid_ is kept, so the destructor still stops the server.
        if (std::chrono::steady_clock::now() >= deadline) {
            error_ = "ser2net did not listen within " + std::to_string(readyTimeoutMs) + " ms";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

Ser2netProcess::~Ser2netProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // The server gets five seconds to end after SIGTERM; after that SIGKILL and a blocking
        // wait make sure it is reaped.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

std::string Ser2netProcess::Address(std::size_t i) const {
    // at() throws std::out_of_range for an index beyond the configured lines.
    return std::string(lines_.at(i).kind == Kind::Raw ? "tcp://" : "rfc2217://") +
           "127.0.0.1:" + std::to_string(ports_.at(i));
}

void Ser2netProcess::Kill() {
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    // With pid_ cleared, a second Kill and the destructor do nothing.
    pid_ = -1;
}

void LinkRemote(int comNumber, const std::string& target) {
    namespace fs = std::filesystem;
    const fs::path link = fs::path(DosDevicesDir()) / ("com" + std::to_string(comNumber));
    std::error_code ec;
    fs::create_directories(link.parent_path(), ec);
    // create_symlink fails on a name that exists, so the old entry goes first; remove takes away
    // the link itself, not what it points to. The target is stored as plain text and need not
    // exist as a file.
    fs::remove(link, ec);
    fs::create_symlink(target, link, ec);
}
