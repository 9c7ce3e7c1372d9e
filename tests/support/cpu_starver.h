#pragma once
// CpuStarver: keeps one core busy and moves a process (the simulator) onto it at the lowest
// priority, so that the process runs late and in bursts, as on a loaded machine: what it
// receives waits in the terminal, and its answers leave in lumps.
//
//   SimProcess sim({...});
//   CpuStarver starved(sim.pid());
//
// The busy thread stops and is joined with the object; the process keeps its placement.

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <atomic>
#include <thread>

class CpuStarver {
public:
    explicit CpuStarver(pid_t pid) {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
            return;
        int cpu = -1;
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (CPU_ISSET(c, &allowed))
                cpu = c;  // the last one the test may use
        }
        if (cpu < 0)
            return;
        CPU_ZERO(&one_);
        CPU_SET(cpu, &one_);
        sched_setaffinity(pid, sizeof one_, &one_);
        setpriority(PRIO_PROCESS, static_cast<id_t>(pid), 19);
        busy_ = std::thread([this] {
            pthread_setaffinity_np(pthread_self(), sizeof one_, &one_);
            while (!stop_.load(std::memory_order_relaxed)) {
            }
        });
    }
    ~CpuStarver() {
        stop_ = true;
        if (busy_.joinable())
            busy_.join();
    }
    CpuStarver(const CpuStarver&) = delete;
    CpuStarver& operator=(const CpuStarver&) = delete;

private:
    cpu_set_t one_{};
    std::atomic<bool> stop_{false};
    std::thread busy_;
};
