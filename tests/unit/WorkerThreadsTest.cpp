// The worker threads' rule for a worker that throws: the first exception is
// kept, the owner is told to stop the others, and Join throws it once all have
// returned. (A thread that cannot start: OutOfMemoryTest and the walk's test
// on a system that gives no threads.) And a thread kept on a core.
#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/Cores.h"
#include "base/WorkerThreads.h"

namespace quilmo {
namespace {

using namespace std::chrono_literals;

TEST(WorkerThreads, TheFirstExceptionStopsTheOthersAndJoinThrowsIt) {
    std::mutex mutex;
    std::condition_variable stopping;
    bool stop = false;
    int stops = 0;
    int toldToStop = 0;  // workers that ended because they were told to
    WorkerThreads workers;
    const int started = workers.Start(
        4,
        [&](int k) {
            if (k == 1) {
                throw std::runtime_error("worker 1");
            }
            std::unique_lock lock(mutex);
            // Bounded, so that a helper that never stops them fails rather than hangs.
            const bool told = stopping.wait_for(lock, 60s, [&] { return stop; });
            if (k == 3) {
                throw std::runtime_error("worker 3, after the stop");
            }
            toldToStop += told ? 1 : 0;
        },
        [&] {
            {
                const std::lock_guard lock(mutex);
                stop = true;
                ++stops;
            }
            stopping.notify_all();
        });
    ASSERT_EQ(started, 4);
    EXPECT_EQ(workers.Refusal(), nullptr);

    try {
        workers.Join();
        ADD_FAILURE() << "Join threw nothing";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "worker 1");
    }
    EXPECT_EQ(stops, 1) << "only the first exception stops the workers";
    EXPECT_EQ(toldToStop, 2);
    workers.Join();  // thrown once only

    // Started again, the threads run the work as before.
    int ran = 0;
    ASSERT_EQ(workers.Start(
                  2,
                  [&](int) {
                      const std::lock_guard lock(mutex);
                      ++ran;
                  },
                  [] {}),
              2);
    workers.Join();
    EXPECT_EQ(ran, 2);
}

// The cores the calling thread may run on.
std::vector<int> OwnCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
    std::vector<int> cores;
    for (int id = 0; id < CPU_SETSIZE; ++id) {
        if (CPU_ISSET(id, &set)) {
            cores.push_back(id);
        }
    }
    return cores;
}

// A kept thread runs on the kth of the process's cores alone, counted round;
// the thread that started it keeps all of them.
TEST(KeepOnCore, AThreadRunsOnTheKthCoreOfTheProcessAndNoOtherThreadIsHeld) {
    const std::vector<int> all = OwnCores();
    ASSERT_EQ(static_cast<int>(all.size()), UsableCores());
    const int n = UsableCores();
    for (const int k : {0, 1, n - 1, n, 2 * n + 1}) {
        SCOPED_TRACE("k = " + std::to_string(k));
        std::vector<int> kept;
        std::thread([&] {
            KeepOnCore(k);
            kept = OwnCores();
        }).join();
        EXPECT_EQ(kept, std::vector<int>{all[static_cast<std::size_t>(k % n)]});
    }
    EXPECT_EQ(OwnCores(), all);
}

}  // namespace
}  // namespace quilmo
