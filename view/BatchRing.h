// BatchRing.h: the batches of noted-down lines on their way from the calling
// thread, which fills one after the other, to the drawing threads, which take
// them in order and each draw a band of every batch.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "view/Canvas.h"
#include "view/RasterLines.h"

namespace quilmo {

// Points, in twips, of one outline or of lines that follow on each other.
struct OutlineRun {
    std::uint32_t first = 0;  // into OutlineBatch::points
    std::uint32_t count = 0;
    raster::Rgb rgb = 0;
    bool closed = false;  // with a line from the last point back to the first
};

// On cache lines of its own: the calling thread writes the one it fills at
// every call while the drawing threads read the one before it.
struct alignas(64) OutlineBatch {
    bool eraseFirst = false;  // the bands are filled with the background first
    std::vector<CanvasPoint> points;
    std::vector<OutlineRun> runs;
    // How many runs from the first are all in the color of the first.
    std::size_t oneColorRuns = 0;
    raster::Rgb firstRgb = 0;

    bool Empty() const { return !eraseFirst && runs.empty(); }
    // A run whose points are in place. Where the memory for it runs out, the
    // batch stays as it was.
    void Add(const OutlineRun& run);
    void Clear();
};

// The one being filled and those handed over and not yet drawn. Several, so
// that the calling thread seldom waits for the threads; and many (some 12 MiB
// in all), because writing into memory that another thread has read costs
// the writer dearly while that thread's cache still holds it: with 32, a
// batch comes round again only once the drawing threads have read some
// 11 MiB of others since.
class BatchRing {
  public:
    static constexpr std::uint64_t SIZE = 32;

    // Each batch is drawn once `bands` threads have each drawn their band of
    // it; each takes room for `batchPoints` points and `batchRuns` runs when
    // first filled, so that a small load takes none.
    BatchRing(std::size_t bands, std::size_t batchPoints, std::size_t batchRuns);

    // The calling thread's side.
    OutlineBatch& Filling() { return batches_[handOvers_ % SIZE]; }
    // Hands the batch being filled over and returns once the next one of the
    // ring is drawn. It wakes one drawing thread only, as waking one costs
    // the waker several microseconds, and that one wakes the others.
    void HandOver();
    // Empties the next batch, once drawn, for filling.
    void FillNext();
    // Returns when every batch handed over is drawn.
    void WaitDrawn();
    bool Drawn();

    // The drawing threads' side. Waits until batch n is handed over, wakes
    // the other threads, and gives it; null once the ring is stopped and
    // batch n was not handed over.
    const OutlineBatch* Take(std::uint64_t n);
    // One thread has drawn its band of the batch it took last.
    void BandDrawn();
    // Batch n, taken and not yet drawn.
    const OutlineBatch& At(std::uint64_t n) const { return batches_[n % SIZE]; }
    // Wakes the threads waiting for a batch, to end them; Reopen, once they
    // have ended, lets threads started later wait again.
    void Stop();
    void Reopen();

  private:
    const std::size_t bands_;
    const std::size_t batchPoints_;
    const std::size_t batchRuns_;
    OutlineBatch batches_[SIZE];

    std::mutex mutex_;
    std::condition_variable handed_;  // a batch was handed over, or the threads stop
    std::condition_variable drawn_;   // a batch was drawn
    std::uint64_t handOvers_ = 0;     // batches handed over; the next one fills the ring there
    std::uint64_t drawnBatches_ = 0;
    std::size_t drawnBands_ = 0;  // of the batch being drawn
    bool stop_ = false;
};

}  // namespace quilmo
