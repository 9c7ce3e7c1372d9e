#include "platform/device_access.h"

#include <dirent.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {
constexpr int kMaxLinks = 40;  // as the kernel follows them

// Where `path` leads: the real path, or for a link to nothing, the missing end of the chain.
std::string Resolve(const std::string& path) {
    if (char* real = realpath(path.c_str(), nullptr)) {
        std::string out = real;
        std::free(real);
        return out;
    }
    std::string p = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st {};
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        char target[PATH_MAX];
        const ssize_t n = readlink(p.c_str(), target, sizeof target - 1);
        if (n <= 0)
            break;
        target[n] = '\0';
        if (target[0] == '/') {
            p = target;
        } else {
            const auto slash = p.rfind('/');
            p = (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + target;
        }
    }
    return p;
}

// Whether this process's user is a member of `gid` in the user and group databases.
bool UserListedInGroup(gid_t gid) {
    std::vector<char> userBuf(16384);
    passwd pw{};
    passwd* me = nullptr;
    if (getpwuid_r(geteuid(), &pw, userBuf.data(), userBuf.size(), &me) != 0 || !me)
        return false;
    if (me->pw_gid == gid)
        return true;
    std::vector<char> groupBuf(65536);
    group gr{};
    group* found = nullptr;
    if (getgrgid_r(gid, &gr, groupBuf.data(), groupBuf.size(), &found) != 0 || !found)
        return false;
    for (char** member = found->gr_mem; member && *member; ++member) {
        if (me->pw_name && std::string(me->pw_name) == *member)
            return true;
    }
    return false;
}

bool ProcessHasGroup(gid_t gid) {
    if (getegid() == gid)
        return true;
    const int n = getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    const int got = getgroups(n, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<std::size_t>(i)] == gid)
            return true;
    }
    return false;
}

bool IsNumber(const char* s) {
    if (!*s)
        return false;
    for (; *s; ++s) {
        if (*s < '0' || *s > '9')
            return false;
    }
    return true;
}

// Whether process `pid` has `device` open (its descriptors we may look at).
bool Holds(const std::string& pid, const std::string& device) {
    const std::string dir = "/proc/" + pid + "/fd";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return false;
    bool holds = false;
    while (const dirent* e = readdir(d)) {
        if (!IsNumber(e->d_name))
            continue;
        char target[PATH_MAX];
        const std::string fd = dir + "/" + e->d_name;
        const ssize_t n = readlink(fd.c_str(), target, sizeof target - 1);
        if (n > 0 && device == std::string(target, static_cast<std::size_t>(n))) {
            holds = true;
            break;
        }
    }
    closedir(d);
    return holds;
}

// The process that holds an exclusive flock on `device` (as a serial program takes it), from
// /proc/locks: "1: FLOCK  ADVISORY  WRITE 4242 00:1b:3 0 EOF", the device as major:minor of
// its file system in hex and the inode. Empty when none does.
std::string LockHolder(const std::string& device) {
    struct stat st {};
    if (stat(device.c_str(), &st) != 0)
        return {};
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        char kind[16] = {};
        char pid[16] = {};
        unsigned major = 0, minor = 0;
        unsigned long inode = 0;
        if (std::sscanf(line.c_str(), "%*[^:]: %15s %*s %*s %15s %x:%x:%lu", kind, pid, &major,
                        &minor, &inode) == 5 &&
            std::string(kind) == "FLOCK" && IsNumber(pid) && inode == st.st_ino &&
            makedev(major, minor) == st.st_dev)
            return pid;
    }
    return {};
}

std::string ProcessText(const std::string& pid) {
    std::string name;
    std::getline(std::ifstream("/proc/" + pid + "/comm"), name);
    return name.empty() ? "pid " + pid : name + " (pid " + pid + ")";
}

// Who has `device` open: this process, or the one that locked it, or the first other one
// that can be seen. The lock comes first: a simulator keeps its own end of a pseudo-terminal
// open, and the program in the way is the one using the line.
void FindHolder(const std::string& device, DeviceNodeFacts& facts) {
    const std::string self = std::to_string(getpid());
    if (Holds(self, device)) {
        facts.heldHere = true;
        return;
    }
    if (const std::string locker = LockHolder(device); !locker.empty() && locker != self) {
        facts.holder = ProcessText(locker);
        return;
    }
    DIR* proc = opendir("/proc");
    if (!proc)
        return;
    while (const dirent* e = readdir(proc)) {
        if (!IsNumber(e->d_name) || self == e->d_name || !Holds(e->d_name, device))
            continue;
        facts.holder = ProcessText(e->d_name);
        break;
    }
    closedir(proc);
}

std::string ModeText(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode & 07777u);
    return text;
}
}  // namespace

std::string UserName(uid_t uid) {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found && pw.pw_name)
        return pw.pw_name;
    return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
    std::vector<char> buf(16384);
    group gr{};
    group* found = nullptr;
    if (getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) == 0 && found && gr.gr_name)
        return gr.gr_name;
    return std::to_string(gid);
}

std::string GroupToJoin(const struct stat& st) {
    // Telling a user to join root's group is no advice.
    if (st.st_gid == 0 || (st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return {};
    return GroupName(st.st_gid);
}

std::string NonLineKind(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return errno == ELOOP ? "a loop of links" : "";
    if (S_ISDIR(st.st_mode))
        return "a directory";
    if (S_ISREG(st.st_mode))
        return "a regular file";
    if (S_ISFIFO(st.st_mode))
        return "a FIFO";
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    if (S_ISBLK(st.st_mode))
        return "a block device";
    return {};
}

DeviceNodeFacts ReadDeviceNodeFacts(const std::string& path, bool lookForHolder) {
    DeviceNodeFacts facts;
    facts.notALine = NonLineKind(path);
    facts.path = Resolve(path);
    struct stat st {};
    if (stat(facts.path.c_str(), &st) != 0)
        return facts;
    facts.exists = true;
    facts.mode = st.st_mode & 07777u;
    facts.owner = UserName(st.st_uid);
    facts.group = GroupName(st.st_gid);
    facts.groupToJoin = GroupToJoin(st);
    facts.inGroup = ProcessHasGroup(st.st_gid);
    facts.listedInGroup = UserListedInGroup(st.st_gid);
    if (lookForHolder)
        FindHolder(facts.path, facts);
    return facts;
}

std::string OpenFailureDetail(DeviceError error, const DeviceNodeFacts& node) {
    const std::string& path = node.path;
    // What the path is says more than the errno it gave (ELOOP reads as "not found", a
    // folder as some other error); "not a serial line" already says it.
    if (!node.notALine.empty() && error != DeviceError::AccessDenied &&
        error != DeviceError::Busy && error != DeviceError::NotATerminal) {
        return node.notALine == "a loop of links" ? path + ": a loop of links"
                                                  : path + ": not a serial line: " + node.notALine;
    }
    switch (error) {
        case DeviceError::NotFound:
        case DeviceError::HungUp:  // a ttyS placeholder without a UART behind it says EIO
            return path + ": no such device";
        case DeviceError::AccessDenied:
            if (node.groupToJoin.empty() || node.inGroup) {
                return path + ": permission denied" +
                       (node.exists ? " (owner " + node.owner + ", group " + node.group +
                                          ", mode " + ModeText(node.mode) + ")"
                                    : "");
            }
            if (node.listedInGroup) {
                return path + ": permission denied; you are in the group " + node.groupToJoin +
                       " from your next login on: log in again";
            }
            return path + ": permission denied; join the group " + node.groupToJoin +
                   " (sudo usermod -aG " + node.groupToJoin + " $USER), then log in again";
        case DeviceError::Busy:
            if (node.heldHere)
                return path + ": in use; this program has it open already";
            if (!node.holder.empty())
                return path + ": in use by another program, " + node.holder;
            return path + ": in use by another program";
        case DeviceError::NotATerminal:
            return path + ": not a serial line";
        default:
            return path + ": " + DeviceErrorName(error);
    }
}
