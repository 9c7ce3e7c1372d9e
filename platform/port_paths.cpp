#include "platform/port_paths.h"

#include <sys/stat.h>

#include <mutex>

namespace {
struct ProcessPorts {
    std::mutex mutex;
    std::optional<SerialPortRoots> roots;
    std::optional<UserIdentity> who;
    std::shared_ptr<const SerialPortMap> map;
    unsigned generation = 0;  // counts UseSerialPortRoots: a map of older trees is not kept
};

ProcessPorts& Process() {
    static ProcessPorts process;
    return process;
}

SerialPortRoots RootsLocked(const ProcessPorts& p) {
    return p.roots ? *p.roots : SerialPortRoots::System();
}
}  // namespace

namespace {
// The comN link for n, when the folder holds one (a link to nothing counts: opening it then
// fails like any missing port).
std::optional<std::string> LinkForPort(int portNumber, const std::string& dosDevices) {
    if (portNumber < 0) return std::nullopt;
    std::string link = dosDevices + "/com" + std::to_string(portNumber);
    struct stat st {};
    if (lstat(link.c_str(), &st) != 0) return std::nullopt;
    return link;
}
}  // namespace

std::string DevicePathForPort(int portNumber, const SerialPortMap& map,
                              const SerialPortRoots& roots) {
    if (auto link = LinkForPort(portNumber, roots.dosDevices)) return *link;
    if (const SerialPortInfo* found = map.Find(portNumber); found && !found->fromLink)
        return found->devicePath;
    // Wine's convention: COM1 is the first 8250 port.
    if (portNumber >= 1) return roots.dev + "/ttyS" + std::to_string(portNumber - 1);
    return roots.dev + "/ttyS-invalid";  // COM0 never exists; opening it fails like any missing port
}

std::string DevicePathForPort(int portNumber) {
    SerialPortRoots roots;
    {
        std::lock_guard lock(Process().mutex);
        roots = RootsLocked(Process());
    }
    // A link needs no map: the trees are read only for a number no link names.
    if (auto link = LinkForPort(portNumber, roots.dosDevices)) return *link;
    return DevicePathForPort(portNumber, *CurrentSerialPorts(), roots);
}

std::shared_ptr<const SerialPortMap> CurrentSerialPorts() {
    {
        std::lock_guard lock(Process().mutex);
        if (Process().map) return Process().map;
    }
    return RefreshSerialPorts();
}

std::shared_ptr<const SerialPortMap> RefreshSerialPorts() {
    ProcessPorts& p = Process();
    SerialPortRoots roots;
    std::optional<UserIdentity> who;
    unsigned generation = 0;
    {
        std::lock_guard lock(p.mutex);
        roots = RootsLocked(p);
        who = p.who;
        generation = p.generation;
    }
    // The trees are read outside the lock: other threads keep resolving with the old map.
    auto map = std::make_shared<const SerialPortMap>(DiscoverSerialPorts(roots, who));
    std::lock_guard lock(p.mutex);
    if (p.generation == generation) p.map = map;
    return map;
}

SerialPortRoots CurrentSerialPortRoots() {
    std::lock_guard lock(Process().mutex);
    return RootsLocked(Process());
}

void UseSerialPortRoots(std::optional<SerialPortRoots> roots, std::optional<UserIdentity> who) {
    std::lock_guard lock(Process().mutex);
    Process().roots = std::move(roots);
    Process().who = std::move(who);
    Process().map.reset();
    ++Process().generation;
}
