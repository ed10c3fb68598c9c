#include "base/Cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace quilmo {

int UsableCores() {
#ifdef __EMSCRIPTEN__
    return 1;  // the page's worker: one thread, no affinity to ask about
#else
    // Asked once: a process is held to its cores as it starts (taskset, a
    // container), and a batch of loads would otherwise ask at every load.
    static const int usable = [] {
        cpu_set_t cores;
        CPU_ZERO(&cores);
        if (::sched_getaffinity(0, sizeof cores, &cores) == 0) {
            return std::max(CPU_COUNT(&cores), 1);
        }
        return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
    }();
    return usable;
#endif
}

int SearchThreads(int cores) {
    return cores >= 4 ? 3 : cores >= 2 ? 1 : 0;
}

int DrawingThreads(int cores) {
    return std::clamp(cores - 1, 0, 10);
}

}  // namespace quilmo
