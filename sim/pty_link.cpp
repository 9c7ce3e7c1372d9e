#include "sim/pty_link.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {
std::string Errno(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}
}  // namespace

PseudoTerminal::~PseudoTerminal() {
    Close();
}

bool PseudoTerminal::Open(std::string& error) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) {
        error = Errno("posix_openpt");
        return false;
    }
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
        error = Errno("grantpt/unlockpt");
        Close();
        return false;
    }
    char name[128] = {};
    if (ptsname_r(master_, name, sizeof name) != 0) {
        error = Errno("ptsname_r");
        Close();
        return false;
    }
    slavePath_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        error = Errno(("open " + slavePath_).c_str());
        Close();
        return false;
    }
    // A fresh terminal is canonical with echo: its line discipline would answer our own output
    // back to us before a program sets it up. Raw from the start; the speed stays as it is
    // until the program picks one.
    termios t{};
    if (tcgetattr(slave_, &t) == 0) {
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        t.c_cflag &= ~static_cast<tcflag_t>(HUPCL | CRTSCTS);
        t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        tcsetattr(slave_, TCSANOW, &t);
    }
    const int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    return true;
}

int PseudoTerminal::PendingForProgram() const {
    // Our own descriptor of the terminal side sees the same input queue as the program's.
    int n = 0;
    if (slave_ < 0 || ::ioctl(slave_, FIONREAD, &n) != 0)
        return 0;
    return n;
}

void PseudoTerminal::Close() {
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = master_ = -1;
}

bool MakeFolders(const std::string& path, std::string& error) {
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        const std::string part = path.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = Errno(("mkdir " + part).c_str());
            return false;
        }
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = path + " is not a folder";
        return false;
    }
    return true;
}

bool ComLink::Attach(const std::string& folder, const std::string& target, int number,
                     std::string& error) {
    if (!MakeFolders(folder, error))
        return false;
    const int first = number > 0 ? number : kFirstAutoNumber;
    const int last = number > 0 ? number : 1;
    for (int n = first; n >= last; --n) {
        const std::string link = folder + "/com" + std::to_string(n);
        if (::symlink(target.c_str(), link.c_str()) == 0) {
            number_ = n;
            path_ = link;
            target_ = target;
            return true;
        }
        if (errno != EEXIST) {
            error = Errno(("symlink " + link).c_str());
            return false;
        }
    }
    error = number > 0 ? folder + "/com" + std::to_string(number) +
                             " exists already (remove it if no simulator uses it any more)"
                       : "COM1 to COM30 are all taken in " + folder;
    return false;
}

void ComLink::Detach() {
    if (path_.empty())
        return;
    char buf[4096];
    const ssize_t n = ::readlink(path_.c_str(), buf, sizeof buf - 1);
    if (n >= 0 && std::string(buf, static_cast<std::size_t>(n)) == target_) {
        ::unlink(path_.c_str());
    }
    path_.clear();
}

}  // namespace sim
