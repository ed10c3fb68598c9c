/*
 * Passes batches from one filling thread to the drawing threads by counting: batch n lives in slot
 * n % SIZE, and the mutex guards the counters and the stop flag, not the batches' contents. A slot
 * belongs to the filler until HandOver raises handOvers_, and comes back to it through BandDrawn.
 * FillNext must follow HandOver, whose wait frees the slot it empties.
 */
#include "BatchRing.h"

namespace quilmo {

void OutlineBatch::Add(const OutlineRun& run) {
    runs.push_back(run);
    if (runs.size() == 1) {
        firstRgb = run.rgb;
    }
    // Colors A, A, B, A leave the count at 2: after B it lags behind the size for good.
    if (oneColorRuns + 1 == runs.size() && run.rgb == firstRgb) {
        ++oneColorRuns;
    }
}

void OutlineBatch::Clear() {
    eraseFirst = false;
    points.clear();
    runs.clear();
    oneColorRuns = 0;
}

BatchRing::BatchRing(std::size_t bands, std::size_t batchPoints, std::size_t batchRuns)
    : bands_(bands), batchPoints_(batchPoints), batchRuns_(batchRuns) {}

void BatchRing::HandOver() {
    {
        const std::lock_guard lock(mutex_);
        ++handOvers_;
    }
    handed_.notify_one();
    {
        std::unique_lock lock(mutex_);
        drawn_.wait(lock, [this] { return handOvers_ - drawnBatches_ < SIZE; });
    }
}

void BatchRing::FillNext() {
    OutlineBatch& next = Filling();
    next.Clear();
    // Clearing keeps the capacity, so later rounds of the ring allocate nothing here.
    next.points.reserve(batchPoints_);
    next.runs.reserve(batchRuns_);
}

void BatchRing::WaitDrawn() {
    std::unique_lock lock(mutex_);
    drawn_.wait(lock, [this] { return drawnBatches_ == handOvers_; });
}

bool BatchRing::Drawn() {
    const std::lock_guard lock(mutex_);
    return drawnBatches_ == handOvers_;
}

const OutlineBatch* BatchRing::Take(std::uint64_t n) {
    {
        std::unique_lock lock(mutex_);
        handed_.wait(lock, [&] { return stop_ || handOvers_ > n; });
        if (handOvers_ <= n) {
            return nullptr;
        }
    }
    handed_.notify_all();  // the others, as the calling thread woke only one
    return &batches_[n % SIZE];
}

void BatchRing::BandDrawn() {
    const std::lock_guard lock(mutex_);
    if (++drawnBands_ == bands_) {
        drawnBands_ = 0;
        ++drawnBatches_;
        drawn_.notify_one();
    }
}

void BatchRing::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    handed_.notify_all();
}

void BatchRing::Reopen() {
    const std::lock_guard lock(mutex_);
    stop_ = false;
}

}  // namespace quilmo
