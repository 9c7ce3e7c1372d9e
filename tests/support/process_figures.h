#pragma once
// Figures about this process for the benchmarks and the few tests that watch CPU use: the
// median of a series, the process CPU time, a line of /proc/self/status and a CPU share.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

inline double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// User and system CPU time of the whole process (all its threads), in seconds.
inline double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A kB figure of /proc/self/status ("VmRSS", "VmHWM"), or -1 when it is not there.
inline long StatusKb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = key + ':';
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return -1;
}

// The share of a core this process uses while `run` runs (CPU time over wall time).
template <typename Run>
double CpuShareWhile(Run&& run) {
    const double cpu0 = ProcessCpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    std::forward<Run>(run)();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall0;
    return (ProcessCpuSeconds() - cpu0) / wall.count();
}
