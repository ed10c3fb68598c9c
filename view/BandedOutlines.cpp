#include "BandedOutlines.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "BandPieces.h"
#include "BatchRing.h"
#include "SolidRuns.h"
#include "base/WorkerThreads.h"

namespace quilmo {

using namespace raster;

// Points noted down before the drawing threads start: a model file of some
// 300 KB. Below that, starting them costs more than they save.
constexpr std::size_t START_POINTS = 8192;

// The drawing threads, one for each band of rows of equal height. The calling
// thread fills the batches of the ring; the threads take them in order. Each
// batch is drawn in two steps: each thread cuts its share of the batch into
// pieces by band, and, once all have met, draws the pieces of its own band.
// A thread that has drawn its band goes on to cut its share of the next
// batch; only then does it wait for the others. Outlines crowd about the
// middle rows, yet bands moved to even out the threads' times drew no faster.
//
// A thread whose work fails, mostly for want of memory as its lists of pieces
// grow, keeps the failure for the calling thread and sets `passOver_`: from
// then on every thread goes through each batch and its meeting without
// cutting or drawing it, so that none is left waiting for another. The
// calling thread takes the failure at its next hand-over or finish, once the
// threads have passed over all it handed them, and throws it; what it had
// noted down is dropped, and the canvas draws on as before.
class BandedOutlines::Pipeline {
  public:
    Pipeline(Band whole, Rgb background, int threads, std::size_t batchPoints, double scale)
        : background_(background),
          scale_(scale),
          threads_(static_cast<std::size_t>(threads)),
          batchPoints_(std::max<std::size_t>(batchPoints, 1)),
          batchRuns_(std::max<std::size_t>(batchPoints / 4, 1)),
          startPoints_(std::min(batchPoints_, START_POINTS)),
          whole_(whole),
          ring_(threads_, batchPoints_, batchRuns_),
          pieces_(whole, threads_, scale),
          solid_(whole),
          meeting_(threads, Meeting{this}) {}

    // Ends the threads. What they were handed and have not drawn yet is
    // passed over, as nobody can look at the picture any more.
    ~Pipeline() {
        passOver_.store(true, std::memory_order_relaxed);
        EndThreads();
    }

    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    OutlineBatch& Filling() { return ring_.Filling(); }

    // Hands the batch being filled over first if `points` points and one run
    // would not fit into it. Says whether it did.
    bool MakeRoom(std::size_t points) {
        const OutlineBatch& batch = Filling();
        // The first batch is handed over, and the threads started, sooner.
        const std::size_t room = !running_ && !onCaller_ ? startPoints_ : batchPoints_;
        if (batch.points.size() + points <= room && batch.runs.size() < batchRuns_) {
            return false;
        }
        HandOver(true);
        return true;
    }

    // Hands the batch being filled to the drawing threads and starts filling
    // the next one of the ring, once the threads are through with it. The
    // threads start with the first batch that is `full`; until then, and if
    // they cannot start, the calling thread draws.
    void HandOver(bool full) {
        OutlineBatch& batch = Filling();
        if (batch.Empty()) {
            return;
        }
        if (!running_ && !onCaller_ && full && !StartThreads()) {
            onCaller_ = true;
        }
        if (!running_) {
            // Draws by itself, needing no memory.
            if (batch.eraseFirst) {
                FillBand(whole_, background_);
            }
            for (const OutlineRun& run : batch.runs) {
                DrawRun(whole_, batch.points.data() + run.first, run.count, run.closed, run.rgb,
                        scale_);
            }
            batch.Clear();
            return;
        }
        ThrowFailure();
        ring_.HandOver();
        ThrowFailure();
        ring_.FillNext();
    }

    // Returns when every line noted down so far is drawn.
    void Finish() {
        HandOver(false);
        if (!running_) {
            return;
        }
        ring_.WaitDrawn();
        ThrowFailure();
    }

    // A failure of the threads, taken as ThrowFailure takes it but let go
    // of: the picture that it spoilt is about to be covered.
    void DropFailure() { TakeFailure(); }

    bool Idle() {
        if (!Filling().Empty()) {
            return false;
        }
        return !running_ || ring_.Drawn();
    }

  private:
    // Run by the last thread to arrive between cutting and drawing, while no
    // thread draws. Whether the batch is drawn is decided here, once for all
    // the threads: a thread that failed while cutting, or passed over its
    // share, set `passOver_` before it arrived.
    struct Meeting {
        Pipeline* pipeline;
        void operator()() noexcept {
            pipeline->drawBatch_ = !pipeline->passOver_.load(std::memory_order_relaxed);
            const std::uint64_t n = pipeline->meetings_++;
            pipeline->solid_.Gather(n, pipeline->ring_.At(n));
        }
    };

    // Where the drawing threads start and end, and nowhere else. The bands
    // are cut for all the threads, so they start all or none: if the system
    // gives fewer, those started are ended and the batches are drawn on the
    // calling thread instead. If there is no memory for one, the failure is
    // thrown; a later batch tries again.
    bool StartThreads() {
        const int count = static_cast<int>(threads_);
        const int started = workers_.Start(
            count, [this](int k) { Work(static_cast<std::size_t>(k)); }, [this] { ring_.Stop(); });
        running_ = started > 0;
        if (started == count) {
            return true;
        }
        EndThreads();
        if (const std::exception_ptr refusal = workers_.Refusal()) {
            try {
                std::rethrow_exception(refusal);
            } catch (const std::system_error&) {
                return false;
            }
        }
        return false;
    }

    void EndThreads() {
        ring_.Stop();
        workers_.Join();  // each worker keeps its own failures (Fail)
        running_ = false;
        ring_.Reopen();
    }

    // Kept for the calling thread; the first failure is the one it gets.
    void Fail() noexcept {
        const std::lock_guard lock(failureMutex_);
        if (!failure_) {
            failure_ = std::current_exception();
        }
        passOver_.store(true, std::memory_order_relaxed);
    }

    // Once the threads have passed over every batch handed to them: the
    // failure they met, if any, with the batch being filled emptied and the
    // threads drawing again.
    std::exception_ptr TakeFailure() {
        if (!passOver_.load(std::memory_order_relaxed)) {
            return nullptr;
        }
        ring_.WaitDrawn();
        std::exception_ptr failure;
        {
            const std::lock_guard lock(failureMutex_);
            failure = std::exchange(failure_, nullptr);
            passOver_.store(false, std::memory_order_relaxed);
        }
        Filling().Clear();
        solid_.Forget();
        return failure;
    }

    void ThrowFailure() {
        if (std::exception_ptr failure = TakeFailure()) {
            std::rethrow_exception(failure);
        }
    }

    void Work(std::size_t k) {
        for (std::uint64_t n = 0;; ++n) {
            const OutlineBatch* const batch = ring_.Take(n);
            if (batch == nullptr) {
                return;
            }
            if (!passOver_.load(std::memory_order_relaxed)) {
                try {
                    pieces_.Cut(*batch, n, k, solid_, solid_.ForCutting(n, *batch));
                } catch (...) {
                    Fail();
                }
            }
            meeting_.arrive_and_wait();
            if (drawBatch_) {
                if (batch->eraseFirst) {
                    const Band band = pieces_.Rows(k);
                    FillBand(band, background_);
                    solid_.Fill(band, background_);
                }
                pieces_.Draw(n, k, solid_);
            }
            ring_.BandDrawn();
        }
    }

    const Rgb background_;
    const double scale_;  // pixels for each canvas pixel, each way
    const std::size_t threads_;
    const std::size_t batchPoints_;  // what one batch holds at most
    const std::size_t batchRuns_;
    const std::size_t startPoints_;  // noted down before the threads start
    const Band whole_;
    BatchRing ring_;
    bool running_ = false;   // the drawing threads have started
    bool onCaller_ = false;  // set when the threads could not be started

    // Used by the threads between two meetings, each its own part.
    BandPieces pieces_;
    SolidRuns solid_;
    std::uint64_t meetings_ = 0;
    bool drawBatch_ = false;         // set at each meeting
    std::barrier<Meeting> meeting_;  // between cutting a batch and drawing it

    std::mutex failureMutex_;
    std::exception_ptr failure_;  // what a thread met, until the calling thread takes it
    // Set when a thread fails or the threads are ended: the threads pass over
    // the batches. Read without the mutex before each batch and at each
    // meeting; the calling thread clears it once they have passed over every
    // batch, while they wait for the next.
    std::atomic<bool> passOver_ = false;

    // Last, so that the threads end before what they use goes.
    WorkerThreads workers_;
};

BandedOutlines::BandedOutlines(Band whole, Rgb background, int threads, std::size_t batchPoints,
                               double scale)
    : pipeline_(std::make_unique<Pipeline>(
          whole, background, std::clamp(threads, 1, std::max(static_cast<int>(whole.rowEnd), 1)),
          batchPoints, scale)) {}

BandedOutlines::~BandedOutlines() = default;

void BandedOutlines::LineTo(CanvasPoint pen, CanvasPoint point, Rgb rgb, bool goesOn) {
    OutlineBatch& batch = pipeline_->Filling();
    if (goesOn && !batch.runs.empty() && batch.runs.back().rgb == rgb && !pipeline_->MakeRoom(1)) {
        // Goes on from the last line.
        batch.points.push_back(point);
        ++batch.runs.back().count;
        return;
    }
    pipeline_->MakeRoom(2);
    OutlineBatch& into = pipeline_->Filling();
    const auto first = static_cast<std::uint32_t>(into.points.size());
    into.points.push_back(pen);
    into.points.push_back(point);
    into.Add({first, 2, rgb, false});
}

void BandedOutlines::ClosedOutline(std::span<const CanvasPoint> points, Rgb rgb) {
    pipeline_->MakeRoom(points.size());
    OutlineBatch& batch = pipeline_->Filling();
    const auto first = static_cast<std::uint32_t>(batch.points.size());
    batch.points.insert(batch.points.end(), points.begin(), points.end());
    batch.Add({first, static_cast<std::uint32_t>(points.size()), rgb, true});
}

// What is noted down and not yet handed over would be covered anyway, and
// so would the picture of drawing that failed.
void BandedOutlines::Erase() {
    pipeline_->DropFailure();
    OutlineBatch& batch = pipeline_->Filling();
    batch.Clear();
    batch.eraseFirst = true;
}

void BandedOutlines::Finish() {
    pipeline_->Finish();
}

bool BandedOutlines::Idle() const {
    return pipeline_->Idle();
}

}  // namespace quilmo
