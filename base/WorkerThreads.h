// WorkerThreads.h: threads that run one function side by side, started and
// ended in one place, with one rule for a thread that the system cannot start
// and one for a worker that throws.
//
// A thread that cannot start (std::system_error, or std::bad_alloc for its
// memory) ends the starting: the work runs on the threads started before it,
// and when none did, the caller does the work on its own thread.
//
// The first exception that a worker lets out is kept and `stop` is called,
// so that the other workers skip the rest of their work and whoever waits for
// theirs stops waiting; Join rethrows it once every worker has returned.
#pragma once

#include <exception>
#include <functional>
#include <memory>

namespace quilmo {

class WorkerThreads {
  public:
    WorkerThreads();
    // Calls `stop` if workers still run, and waits for them; an exception not
    // yet rethrown is dropped.
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Starts up to `count` threads, the kth running work(k) once Start has
    // started them all, and gives how many started. `stop` asks the owner's
    // workers to end and wakes whoever waits for them; it may be called more
    // than once and from any thread. Called only while no worker runs: on a
    // new WorkerThreads, or after Join.
    int Start(int count, std::function<void(int)> work, std::function<void()> stop);

    // What the system answered for the first thread that the last Start could
    // not start; null when it started them all.
    std::exception_ptr Refusal() const;

    // Waits for every worker to return, then rethrows the first exception
    // that any of them let out.
    void Join();

  private:
    struct State;
    std::unique_ptr<State> state_;  // made by the first Start of any thread
    std::exception_ptr refusal_;
};

}  // namespace quilmo
