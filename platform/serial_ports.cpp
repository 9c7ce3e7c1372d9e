#include "platform/serial_ports.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "platform/app_identity.h"
#include "platform/device_access.h"
#include "platform/remote_line.h"

namespace fs = std::filesystem;

namespace {

// Longest text taken from a device's strings; a USB product name is far shorter.
constexpr std::size_t kMaxTextBytes = 64;

// One sysfs attribute, cleaned; nullopt when it cannot be read.
std::optional<std::string> ReadAttribute(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    char buf[256];
    ssize_t n;
    do {
        n = ::read(fd, buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n < 0)
        return std::nullopt;
    return PrintableText(std::string_view(buf, static_cast<std::size_t>(n)));
}

// The entries of a folder; none when it cannot be read.
std::vector<fs::path> ListFolder(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(it->path());
    return out;
}

std::string Canonical(const fs::path& p) {
    std::error_code ec;
    const fs::path c = fs::canonical(p, ec);
    return ec ? std::string() : c.string();
}

// The chip a serial-core `type` names (the numbering of <linux/serial.h>).
const char* UartName(long type) {
    static constexpr const char* kNames[] = {nullptr,  "8250",  "16450",   "16550", "16550A",
                                             "Cirrus", "16650", "16650V2", "16750", "Startech",
                                             "16C950", "16654", "16850",   "RSA",   "NS16550A"};
    static_assert(PORT_16550A == 4 && PORT_RSA == 13);
    return type > 0 && type < static_cast<long>(std::size(kNames)) ? kNames[type] : nullptr;
}

std::optional<long> ParseDecimal(std::string_view s) {
    if (s.empty() || s.size() > 9)
        return std::nullopt;
    long v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// What sysfs says about one tty: the description and the USB strings.
void ReadTtyFacts(const fs::path& entry, SerialPortInfo& info) {
    if (const auto type = ReadAttribute(entry / "type")) {
        if (const auto t = ParseDecimal(*type); t && UartName(*t))
            info.description = UartName(*t);
    }
    const std::string device = Canonical(entry / "device");
    if (device.empty())
        return;
    // The USB device is the line's parent (ttyACM: the interface's parent; ttyUSB: the
    // usb-serial port's interface's parent).
    fs::path up = device;
    for (int level = 0; level < 4 && up.has_relative_path(); ++level, up = up.parent_path()) {
        std::error_code ec;
        if (!fs::exists(up / "idVendor", ec))
            continue;
        info.product = ReadAttribute(up / "product").value_or("");
        info.manufacturer = ReadAttribute(up / "manufacturer").value_or("");
        info.serialNumber = ReadAttribute(up / "serial").value_or("");
        if (!info.product.empty())
            info.description = info.product;
        else if (!info.manufacturer.empty())
            info.description = info.manufacturer;
        else
            info.description = "USB " + ReadAttribute(up / "idVendor").value_or("") + ":" +
                               ReadAttribute(up / "idProduct").value_or("");
        return;
    }
    if (info.description.empty())
        info.description =
            PrintableText(fs::path(Canonical(fs::path(device) / "driver")).filename().string());
}

bool MayReadWrite(const struct stat& st, const UserIdentity& who) {
    if (who.uid == 0)
        return true;  // root passes the mode bits on a device node
    if (st.st_uid == who.uid)
        return (st.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR);
    const bool member = st.st_gid == who.gid || std::find(who.groups.begin(), who.groups.end(),
                                                          st.st_gid) != who.groups.end();
    if (member)
        return (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    return (st.st_mode & (S_IROTH | S_IWOTH)) == (S_IROTH | S_IWOTH);
}

// Presence, owner and the right to open; `path` may be a link to the node.
void ReadAccess(const std::string& path, const std::optional<UserIdentity>& who,
                SerialPortInfo& info) {
    struct stat st {};
    info.present = ::stat(path.c_str(), &st) == 0;
    if (!info.present)
        return;
    info.owner = UserName(st.st_uid);
    info.canOpen = who ? MayReadWrite(st, *who) : ::access(path.c_str(), R_OK | W_OK) == 0;
    if (!info.canOpen)
        info.group = GroupToJoin(st);
}

// The name the kernel gives a node under the /dev tree ("ttyUSB0", "pts/4"), from its real
// path; outside /dev, the file's own name.
std::string KernelNameOf(const std::string& realNode, const std::string& realDev) {
    if (!realDev.empty() && realNode.size() > realDev.size() + 1 &&
        realNode.compare(0, realDev.size(), realDev) == 0 && realNode[realDev.size()] == '/')
        return realNode.substr(realDev.size() + 1);
    return fs::path(realNode).filename().string();
}

// sysfs spells a '/' in a device name as '!' ("pts/4" would be "pts!4").
std::string SysfsName(std::string name) {
    std::replace(name.begin(), name.end(), '/', '!');
    return name;
}

std::string DevName(std::string name) {
    std::replace(name.begin(), name.end(), '!', '/');
    return name;
}

std::optional<long> TtySLine(std::string_view name) {
    if (name.substr(0, 4) != "ttyS")
        return std::nullopt;
    return ParseDecimal(name.substr(4));
}

struct FoundLine {
    SerialPortInfo info;
    std::string realNode;
    int rank = 0;  // 0 ttyS, 1 with a by-path name, 2 the rest
    long line = 0;
};

bool Before(const FoundLine& a, const FoundLine& b) {
    if (a.rank != b.rank)
        return a.rank < b.rank;
    if (a.rank == 0 && a.line != b.line)
        return a.line < b.line;
    if (a.rank == 1 && a.info.byPath != b.info.byPath)
        return NaturalLess(a.info.byPath, b.info.byPath);
    return NaturalLess(a.info.kernelName, b.info.kernelName);
}

// Real path of each node -> its /dev/serial/by-path name.
using ByPathMap = std::map<std::string, std::string>;

ByPathMap ByPathNames(const SerialPortRoots& roots) {
    ByPathMap names;
    for (const fs::path& link : ListFolder(fs::path(roots.dev) / "serial" / "by-path")) {
        const std::string real = Canonical(link);
        const std::string name = link.filename().string();
        if (real.empty())
            continue;
        // Two names for one node (a udev rule of one's own): the first in natural order.
        const auto it = names.find(real);
        if (it == names.end() || NaturalLess(name, it->second))
            names[real] = name;
    }
    return names;
}

std::vector<FoundLine> ScanLines(const SerialPortRoots& roots,
                                 const std::optional<UserIdentity>& who, const ByPathMap& byPath) {
    std::vector<FoundLine> lines;
    for (const fs::path& entry : ListFolder(roots.sysClassTty)) {
        const std::string name = entry.filename().string();
        std::error_code ec;
        // Virtual terminals, consoles and pseudo-terminals have no parent device.
        if (!fs::exists(entry / "device", ec))
            continue;
        const auto type = ReadAttribute(entry / "type");
        const auto line = TtySLine(name);
        if (line && !type)
            continue;
        if (type && *type == "0")
            continue;  // a serial-core slot with no UART behind it
        FoundLine found;
        found.info.kernelName = DevName(name);
        found.info.devicePath = (fs::path(roots.dev) / found.info.kernelName).string();
        ReadAccess(found.info.devicePath, who, found.info);
        if (!found.info.present)
            continue;  // no node to open (no udev here)
        found.realNode = Canonical(found.info.devicePath);
        if (const auto it = byPath.find(found.realNode); it != byPath.end())
            found.info.byPath = it->second;
        ReadTtyFacts(entry, found.info);
        found.rank = line ? 0 : found.info.byPath.empty() ? 2 : 1;
        found.line = line.value_or(0);
        lines.push_back(std::move(found));
    }
    std::sort(lines.begin(), lines.end(), Before);
    return lines;
}

// The comN links, ascending by number, with what each leads to; the real path of each target
// goes to `linkedNodes`.
std::vector<SerialPortInfo> ScanLinks(const SerialPortRoots& roots,
                                      const std::optional<UserIdentity>& who,
                                      const ByPathMap& byPath, std::set<std::string>& linkedNodes) {
    std::vector<SerialPortInfo> links;
    const std::string realDev = Canonical(roots.dev);
    for (const fs::path& link : ListFolder(roots.dosDevices)) {
        const std::string name = link.filename().string();
        const auto number = ComLinkNumber(name);
        if (!number)
            continue;
        SerialPortInfo info;
        info.number = *number;
        info.fromLink = true;
        info.linkPath = link.string();
        std::error_code ec;
        const fs::path target = fs::read_symlink(link, ec);
        if (const auto remote = RemoteAddressOfLink(info.linkPath)) {
            // A line a server offers: nothing here to look at; whether it answers, the open says.
            info.remote = remote->Text();
            info.devicePath = info.remote;
            info.present = true;
            info.canOpen = true;
            links.push_back(std::move(info));
            continue;
        }
        info.devicePath = ec ? info.linkPath  // a plain file or a device node in the folder
                             : (link.parent_path() / target).lexically_normal().string();
        ReadAccess(info.linkPath, who, info);
        const std::string real = Canonical(info.linkPath);
        if (!real.empty()) {
            linkedNodes.insert(real);
            const std::string kernelName = KernelNameOf(real, realDev);
            info.kernelName = PrintableText(kernelName);  // a name of the user's choosing
            const fs::path entry = fs::path(roots.sysClassTty) / SysfsName(kernelName);
            if (fs::exists(entry, ec)) {
                ReadTtyFacts(entry, info);
            } else if (info.kernelName.rfind("pts/", 0) == 0) {
                info.description = "pseudo-terminal";
            } else {
                // Neither a tty the kernel lists nor a pseudo-terminal: say what it is, so
                // that a link to a folder or to /dev/null is not offered as a line.
                info.notALine = NonLineKind(info.linkPath);
                struct stat st {};
                if (info.notALine.empty() && ::stat(info.linkPath.c_str(), &st) == 0 &&
                    S_ISCHR(st.st_mode))
                    info.notALine = "a device of another kind";
            }
            if (const auto it = byPath.find(real); it != byPath.end())
                info.byPath = it->second;
        } else {
            info.notALine = NonLineKind(info.linkPath);  // a loop of links has no real path
        }
        if (!info.notALine.empty())
            info.canOpen = false;
        links.push_back(std::move(info));
    }
    std::sort(links.begin(), links.end(),
              [](const auto& a, const auto& b) { return a.number < b.number; });
    return links;
}

}  // namespace

namespace {
std::string HomeDir() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/tmp";
}
}  // namespace

std::string DosDevicesDir() {
    std::string base;
    // Only an absolute XDG_CONFIG_HOME counts, as the XDG base-directory rules say.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        base = HomeDir() + "/.config";
    }
    return base + "/" + kOrganizationName + "/dosdevices";
}

SerialPortRoots SerialPortRoots::System() {
    SerialPortRoots roots;
    roots.dosDevices = DosDevicesDir();
    return roots;
}

const SerialPortInfo* SerialPortMap::Find(int number) const {
    for (const SerialPortInfo& p : ports) {
        if (p.number == number)
            return &p;
    }
    return nullptr;
}

std::string PrintableText(std::string_view raw) {
    std::string out;
    for (const char c : raw) {
        const auto u = static_cast<unsigned char>(c);
        out.push_back(u < 0x20 || u == 0x7f ? ' ' : c);
    }
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    out = out.substr(first, out.find_last_not_of(' ') - first + 1);
    if (out.size() > kMaxTextBytes) {
        std::size_t cut = kMaxTextBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;
        out.resize(cut);
    }
    return out;
}

std::optional<uint16_t> ComLinkNumber(std::string_view name) {
    if (name.substr(0, 3) != "com")
        return std::nullopt;
    const std::string_view digits = name.substr(3);
    if (digits.size() > 1 && digits[0] == '0')
        return std::nullopt;
    const auto v = ParseDecimal(digits);
    if (!v || *v > 65535)
        return std::nullopt;
    return static_cast<uint16_t>(*v);
}

SerialPortMap DiscoverSerialPorts(const SerialPortRoots& roots,
                                  const std::optional<UserIdentity>& who) {
    const ByPathMap byPath = ByPathNames(roots);
    std::set<std::string> linkedNodes;
    SerialPortMap map;
    map.ports = ScanLinks(roots, who, byPath, linkedNodes);
    // Two links with one number cannot happen (one name each), so the taken set is exact.
    std::set<uint16_t> taken;
    for (const SerialPortInfo& p : map.ports)
        taken.insert(p.number);
    unsigned next = 1;
    for (FoundLine& line : ScanLines(roots, who, byPath)) {
        if (linkedNodes.count(line.realNode))
            continue;  // the user named it already
        while (next <= 65535 && taken.count(static_cast<uint16_t>(next)))
            ++next;
        if (next > 65535)
            break;
        line.info.number = static_cast<uint16_t>(next);
        taken.insert(line.info.number);
        map.ports.push_back(std::move(line.info));
    }
    std::sort(map.ports.begin(), map.ports.end(),
              [](const auto& a, const auto& b) { return a.number < b.number; });
    return map;
}

bool NaturalLess(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && isDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isDigit(b[ej]))
                ++ej;
            std::string_view da = a.substr(i, ei - i);
            std::string_view db = b.substr(j, ej - j);
            while (da.size() > 1 && da[0] == '0')
                da.remove_prefix(1);
            while (db.size() > 1 && db[0] == '0')
                db.remove_prefix(1);
            if (da.size() != db.size())
                return da.size() < db.size();
            if (da != db)
                return da < db;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
        }
    }
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    return a < b;  // equal by value ("com07" and "com7"): the plain order decides
}
