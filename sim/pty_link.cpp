#include "sim/pty_link.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/device_access.h"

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

namespace {

constexpr char kLockFolder[] = ".tavlink-sim";

std::string Parent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == 0 ? "/" : slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string UseAnotherFolder() {
    return "set XDG_CONFIG_HOME to a folder of your own (the links then go to "
           "$XDG_CONFIG_HOME/QuilmarkSystems/dosdevices, where Rallyconf looks for them too).";
}

// What to do when `folder` refuses us with errno `err`.
std::string Advice(const std::string& folder, int err) {
    if (err == EACCES || err == EPERM) {
        std::string who;
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
            who = " (owner " + UserName(st.st_uid) + ", mode " + mode + ")";
        }
        const std::string me = UserName(::geteuid());
        return folder + " is not writable for " + me + who +
               ". Fix its owner or permissions (for example: sudo chown " + me + " " + folder +
               "), or " + UseAnotherFolder();
    }
    if (err == EROFS)
        return folder + " is on a read-only file system: " + UseAnotherFolder();
    return "To use another folder, " + UseAnotherFolder();
}

std::string LockPath(const std::string& folder, int n) {
    return folder + "/" + kLockFolder + "/com" + std::to_string(n) + ".lock";
}

// Opens (creating it) and locks `path` without waiting: -1 with errno EWOULDBLOCK while a
// running simulator holds it. A holder removes the file as it lets go, so the file locked must
// still be the one under that name; otherwise the one there now is tried.
int LockFile(const std::string& path) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            errno = err;
            return -1;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            return fd;
        ::close(fd);
    }
    errno = EWOULDBLOCK;
    return -1;
}

// The target recorded in a lock file; empty when none.
std::string Recorded(int fd) {
    std::string text;
    char buf[4096];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n <= 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
    return text;
}

void Record(int fd, const std::string& target) {
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t n = ::pwrite(fd, target.data(), target.size(), 0);
        (void)n;  // without the record, only the clearing after a crash is lost
    }
}

std::string LinkTarget(const std::string& link) {
    char buf[4096];
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    return n > 0 && static_cast<std::size_t>(n) < sizeof buf
               ? std::string(buf, static_cast<std::size_t>(n))
               : std::string();
}

// With the lock of `link` held and nobody else's: removes the link when it is the one a
// simulator recorded there. True when it did.
bool RemoveIfRecorded(int lockFd, const std::string& link) {
    const std::string recorded = Recorded(lockFd);
    return !recorded.empty() && LinkTarget(link) == recorded && ::unlink(link.c_str()) == 0;
}

// "comN.lock" -> N; 0 for any other name.
int LockNumber(const char* name) {
    int n = 0;
    const char* p = name;
    if (std::strncmp(p, "com", 3) != 0)
        return 0;
    for (p += 3; *p >= '0' && *p <= '9' && n < 100000; ++p)
        n = n * 10 + (*p - '0');
    return std::strcmp(p, ".lock") == 0 ? n : 0;
}

}  // namespace

bool MakeFolders(const std::string& path, const std::string& purpose, std::string& error) {
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        const std::string part = path.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) == 0)
            continue;
        const int err = errno;
        struct stat st {};
        if (err == EEXIST && ::stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        error = "cannot create " + path + ", " + purpose + ": ";
        if (err == EEXIST) {
            error += part + " is a file, not a folder: move it away, or " + UseAnotherFolder();
        } else {
            error += "mkdir " + part + ": " + std::strerror(err) + ". " + Advice(Parent(part), err);
        }
        return false;
    }
    return true;
}

void ComLink::ClearStaleLinks(const std::string& folder) {
    const std::string locks = folder + "/" + kLockFolder;
    DIR* dir = ::opendir(locks.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const int n = LockNumber(entry->d_name);
        if (n <= 0)
            continue;
        const std::string lockPath = LockPath(folder, n);
        const int fd = LockFile(lockPath);
        if (fd < 0)
            continue;  // a running simulator's
        const std::string link = folder + "/com" + std::to_string(n);
        if (RemoveIfRecorded(fd, link))
            cleared_.push_back(link);
        // Its simulator is gone either way; a racer that opened it first tries again.
        ::unlink(lockPath.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

ComLink::Take ComLink::TryTake(const std::string& folder, const std::string& target, int n,
                               std::string& error) {
    const std::string lockPath = LockPath(folder, n);
    const int fd = LockFile(lockPath);
    if (fd < 0) {
        if (errno == EWOULDBLOCK)
            return Take::kBusy;
        const int err = errno;
        error = "cannot create the lock file " + lockPath + ": " + std::strerror(err) + ". " +
                Advice(Parent(lockPath), err);
        return Take::kFailed;
    }
    const std::string link = folder + "/com" + std::to_string(n);
    bool linked = ::symlink(target.c_str(), link.c_str()) == 0;
    int err = errno;
    if (!linked && err == EEXIST && RemoveIfRecorded(fd, link)) {
        // A simulator was killed between the clearing and now.
        cleared_.push_back(link);
        linked = ::symlink(target.c_str(), link.c_str()) == 0;
        err = errno;
    }
    if (!linked) {
        if (Recorded(fd).empty())
            ::unlink(lockPath.c_str());  // a lock of ours for a link that is not
        ::close(fd);
        if (err == EEXIST)
            return Take::kBusy;
        error = "cannot create the link " + link + ": " + std::strerror(err) + ". " +
                Advice(folder, err);
        return Take::kFailed;
    }
    Record(fd, target);
    lockFd_ = fd;
    lockPath_ = lockPath;
    number_ = n;
    path_ = link;
    target_ = target;
    return Take::kTaken;
}

bool ComLink::Attach(const std::string& folder, const std::string& target, int number,
                     std::string& error) {
    if (!MakeFolders(folder,
                     "the folder of COM port links, where the simulator names its terminal "
                     "for Rallyconf",
                     error) ||
        !MakeFolders(folder + "/" + kLockFolder,
                     "where running simulators keep the locks of their links", error)) {
        return false;
    }
    ClearStaleLinks(folder);
    const int first = number > 0 ? number : kFirstAutoNumber;
    const int last = number > 0 ? number : 1;
    for (int n = first; n >= last; --n) {
        switch (TryTake(folder, target, n, error)) {
            case Take::kTaken:
                return true;
            case Take::kFailed:
                return false;
            case Take::kBusy:
                break;
        }
    }
    error = number > 0 ? folder + "/com" + std::to_string(number) +
                             " is taken: another simulator runs on it, or it is a link of "
                             "someone else's (choose another --com number)"
                       : "COM1 to COM30 are all taken in " + folder;
    return false;
}

void ComLink::Detach() {
    if (path_.empty())
        return;
    if (LinkTarget(path_) == target_)
        ::unlink(path_.c_str());
    path_.clear();
    if (lockFd_ >= 0) {
        ::unlink(lockPath_.c_str());  // while still holding it: see LockFile
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

}  // namespace sim
