#include "base/WorkerThreads.h"

#include <cassert>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace quilmo {

// Used by the workers only to wait for the start to end and to keep the
// first exception: the owner's own mutex and conditions order the work itself.
struct WorkerThreads::State {
    std::function<void(int)> work;
    std::function<void()> stop;
    std::vector<std::thread> threads;

    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;           // the workers started so far may begin
    std::exception_ptr failure;  // the first a worker let out, until Join rethrows it

    void Open() {
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }

    void Run(int k) noexcept {
        {
            std::unique_lock lock(mutex);
            opened.wait(lock, [this] { return open; });
        }
        try {
            work(k);
        } catch (...) {
            bool first = false;
            {
                const std::lock_guard lock(mutex);
                if (!failure) {
                    failure = std::current_exception();
                    first = true;
                }
            }
            if (first) {
                stop();
            }
        }
    }

    void JoinAll() {
        for (std::thread& thread : threads) {
            thread.join();
        }
        threads.clear();
    }
};

WorkerThreads::WorkerThreads() = default;

WorkerThreads::~WorkerThreads() {
    if (state_ && !state_->threads.empty()) {
        state_->stop();
        state_->JoinAll();
    }
}

int WorkerThreads::Start(int count, std::function<void(int)> work, std::function<void()> stop) {
    assert(!state_ || state_->threads.empty());
    refusal_ = nullptr;
    if (count <= 0) {
        return 0;
    }
    try {
        if (!state_) {
            state_ = std::make_unique<State>();
        }
        state_->work = std::move(work);
        state_->stop = std::move(stop);
        state_->open = false;
        // The workers begin once all have started: starting a thread takes
        // the lock on the process's memory map, and the first memory faults
        // of workers already at work would hold each later start up.
        struct Opener {
            State& state;
            explicit Opener(State& opened) : state(opened) {}
            Opener(const Opener&) = delete;
            Opener& operator=(const Opener&) = delete;
            ~Opener() { state.Open(); }
        } const opener(*state_);
        // Room for every thread first, so that a start moves none of the others.
        state_->threads.reserve(static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k) {
            State& state = *state_;
            state.threads.emplace_back([&state, k] { state.Run(k); });
        }
    } catch (const std::system_error&) {
        refusal_ = std::current_exception();
    } catch (const std::bad_alloc&) {
        refusal_ = std::current_exception();
    }
    return state_ ? static_cast<int>(state_->threads.size()) : 0;
}

std::exception_ptr WorkerThreads::Refusal() const {
    return refusal_;
}

void WorkerThreads::Join() {
    if (!state_) {
        return;
    }
    state_->JoinAll();
    std::exception_ptr failure;
    {
        const std::lock_guard lock(state_->mutex);
        failure = std::exchange(state_->failure, nullptr);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace quilmo
