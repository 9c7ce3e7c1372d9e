#pragma once
// A pseudo-terminal standing in for a serial device: the test holds the master (the device's
// side) and one slave descriptor, so the master never reads EIO before the port is opened,
// and links the slave as comN in this test's dosdevices folder.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/port_paths.h"

class PtyLine {
public:
    explicit PtyLine(int comNumber) : link_(DosDevicesDir() + "/com" + std::to_string(comNumber)) {
        char name[128] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
            return;
        // The master's own side is raw already; termios requests on the master would reach
        // the slave, so the slave keeps the fresh settings a port finds on a new line.
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        slavePath_ = name;
        std::filesystem::create_directories(DosDevicesDir());
        std::filesystem::remove(link_);
        std::filesystem::create_symlink(slavePath_, link_);
    }
    ~PtyLine() {
        std::error_code ec;
        std::filesystem::remove(link_, ec);
        CloseMaster();
        if (slave_ >= 0)
            close(slave_);
    }
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    bool ok() const { return master_ >= 0 && !slavePath_.empty(); }
    int master() const { return master_; }
    int slave() const { return slave_; }
    const std::string& slavePath() const { return slavePath_; }

    void CloseMaster() {
        if (master_ >= 0)
            close(master_);
        master_ = -1;
    }

    bool Send(const std::string& bytes) const {
        return write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // The line settings as the device sees them: the master reports the slave's termios.
    termios Settings() const {
        termios t{};
        tcgetattr(master_, &t);
        return t;
    }

    // Reads from the master until `n` bytes have come or `timeout` has passed.
    std::string Receive(size_t n, std::chrono::milliseconds timeout) const {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (got.size() < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buf[512];
            const ssize_t k = read(master_, buf, sizeof buf);
            if (k > 0)
                got.append(buf, static_cast<size_t>(k));
        }
        return got;
    }

private:
    std::string link_;
    std::string slavePath_;
    int master_ = -1;
    int slave_ = -1;
};
