#include "base/Cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace quilmo {

#ifndef __EMSCRIPTEN__
namespace {

// The process's cores, asked once: a process is held to its cores as it
// starts (taskset, a container), and a batch of loads would otherwise ask at
// every load. Empty where the system cannot tell.
const std::vector<int>& ProcessCores() {
    static const std::vector<int> cores = [] {
        std::vector<int> ids;
        cpu_set_t set;
        CPU_ZERO(&set);
        if (::sched_getaffinity(0, sizeof set, &set) == 0) {
            for (int id = 0; id < CPU_SETSIZE; ++id) {
                if (CPU_ISSET(id, &set)) {
                    ids.push_back(id);
                }
            }
        }
        return ids;
    }();
    return cores;
}

}  // namespace
#endif

int UsableCores() {
#ifdef __EMSCRIPTEN__
    return 1;  // the page's worker: one thread, no affinity to ask about
#else
    const std::vector<int>& cores = ProcessCores();
    return cores.empty() ? std::max(static_cast<int>(std::thread::hardware_concurrency()), 1)
                         : static_cast<int>(cores.size());
#endif
}

void KeepOnCore(int k) {
#ifndef __EMSCRIPTEN__
    const std::vector<int>& cores = ProcessCores();
    if (cores.empty() || k < 0) {
        return;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cores[static_cast<std::size_t>(k) % cores.size()], &one);
    ::sched_setaffinity(0, sizeof one, &one);  // refused: the thread runs where it may
#else
    (void)k;
#endif
}

int SearchThreads(int cores) {
    return cores >= 4 ? 3 : cores >= 2 ? 1 : 0;
}

int DrawingThreads(int cores) {
    return std::clamp(cores - 1, 0, 10);
}

}  // namespace quilmo
