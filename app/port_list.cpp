#include "app/port_list.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "app/window_texts.h"
#include "platform/port_paths.h"

namespace {

// Numbers of the comN links in the per-user dosdevices folder whose target exists.
std::set<int> LinkedPorts() {
    std::set<int> numbers;
    const std::string dir = DosDevicesDir();
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return numbers;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() < 4 || name.compare(0, 3, "com") != 0)
            continue;
        if (!std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        struct stat st {};
        if (stat((dir + "/" + name).c_str(), &st) == 0)
            numbers.insert(std::atoi(name.c_str() + 3));
    }
    closedir(d);
    return numbers;
}

// Real 8250-family ports: ttySn with a non-zero sysfs type is COM(n+1).
std::set<int> SerialPorts() {
    std::set<int> numbers;
    for (int n = 0; n < 32; ++n) {
        std::ifstream type("/sys/class/tty/ttyS" + std::to_string(n) + "/type");
        int value = 0;
        if (type >> value && value != 0)
            numbers.insert(n + 1);
    }
    return numbers;
}

}  // namespace

int SimulatorComNumber() {
    const char* value = std::getenv("RALLYCONF_SIMULATOR_COM");
    if (value == nullptr)
        return 0;
    const int number = std::atoi(value);
    return number > 0 ? number : 0;
}

std::vector<PortListEntry> ListComPorts() {
    std::set<int> numbers = LinkedPorts();
    numbers.merge(SerialPorts());
    const int simulator = SimulatorComNumber();
    std::vector<PortListEntry> entries;
    for (int number : numbers) {
        QString text = QStringLiteral("COM%1").arg(number);
        if (number == simulator)
            text += window_text::SimulatorSuffix();
        entries.push_back({number, text});
    }
    std::stable_partition(entries.begin(), entries.end(),
                          [simulator](const PortListEntry& e) { return e.number == simulator; });
    return entries;
}
