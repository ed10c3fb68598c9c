#include "BandedOutlines.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cassert>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace quilmo {

using namespace raster;

// Points noted down before the drawing threads start: a model file of some
// 300 KB. Below that, starting them costs more than they save.
constexpr std::size_t START_POINTS = 8192;

// The drawing threads and the batches of noted-down lines. The calling thread
// fills one batch after the other, in a ring; the threads take them in order.
// Each batch is drawn in two steps. First each thread cuts the lines of its
// share of the outlines into their pieces in the bands of rows, and notes
// each piece down for its band. Then, once all have, each thread draws the
// pieces of its own band, of every line of the batch, in order. So no two
// threads ever touch the same pixel, and each pixel ends as the last line
// over it left it. A thread that has drawn its band goes on to cut its share
// of the next batch; only then does it wait for the others.
//
// The bands are of equal height. Outlines crowd about the middle rows, yet
// bands moved to even out the threads' times drew no faster.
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
    // Points, in twips, of one outline or of lines that follow on each other.
    struct Run {
        std::uint32_t first = 0;  // into Batch::points
        std::uint32_t count = 0;
        Rgb rgb = 0;
        bool closed = false;  // with a line from the last point back to the first
    };
    // On cache lines of its own: the calling thread writes the one it fills
    // at every call while the drawing threads read the one before it.
    struct alignas(64) Batch {
        bool eraseFirst = false;  // the bands are filled with the background first
        std::vector<CanvasPoint> points;
        std::vector<Run> runs;
        // How many runs from the first are all in the color of the first.
        std::size_t oneColorRuns = 0;
        Rgb firstRgb = 0;

        bool Empty() const { return !eraseFirst && runs.empty(); }
        // A run whose points are in place. Where the memory for it runs out,
        // the batch stays as it was.
        void Add(const Run& run) {
            runs.push_back(run);
            if (runs.size() == 1) {
                firstRgb = run.rgb;
            }
            if (oneColorRuns + 1 == runs.size() && run.rgb == firstRgb) {
                ++oneColorRuns;
            }
        }
        void Clear() {
            eraseFirst = false;
            points.clear();
            runs.clear();
            oneColorRuns = 0;
        }
    };

    Pipeline(Band whole, Rgb background, int threads, std::size_t batchPoints, double scale)
        : background_(background),
          scale_(scale),
          threads_(static_cast<std::size_t>(threads)),
          batchPoints_(std::max<std::size_t>(batchPoints, 1)),
          batchRuns_(std::max<std::size_t>(batchPoints / 4, 1)),
          startPoints_(std::min(batchPoints_, START_POINTS)),
          whole_(whole),
          pieces_(2 * threads_ * threads_),
          solid_(static_cast<std::size_t>(std::max<std::int64_t>(whole_.rowEnd, 0))),
          meeting_(threads, Meeting{this}) {
        for (SolidChunks& solid : chunks_) {
            solid.spans.resize(static_cast<std::size_t>(
                (std::max<std::int64_t>(whole_.rowEnd, 0) + CHUNK_ROWS - 1) / CHUNK_ROWS));
        }
        layout_.bandEnds.resize(threads_);
        layout_.bandOfRow.resize(static_cast<std::size_t>(whole_.rowEnd));
        for (std::size_t k = 0; k < threads_; ++k) {
            layout_.bandEnds[k] = whole_.rowEnd * static_cast<std::int64_t>(k + 1) /
                                  static_cast<std::int64_t>(threads_);
        }
        layout_.NumberRows();
    }

    // Ends the threads. What they were handed and have not drawn yet is
    // passed over, as nobody can look at the picture any more.
    ~Pipeline() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
            passOver_.store(true, std::memory_order_relaxed);
        }
        handed_.notify_all();
        for (std::thread& thread : workers_) {
            thread.join();
        }
    }

    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    Batch& Filling() { return batches_[handOvers_ % RING]; }

    // Hands the batch being filled over first if `points` points and one run
    // would not fit into it. Says whether it did.
    bool MakeRoom(std::size_t points) {
        const Batch& batch = Filling();
        // The first batch is handed over, and the threads started, sooner.
        const std::size_t room = workers_.empty() && !onCaller_ ? startPoints_ : batchPoints_;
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
        Batch& batch = Filling();
        if (batch.Empty()) {
            return;
        }
        if (workers_.empty() && !onCaller_ && full && !Start()) {
            onCaller_ = true;
        }
        if (workers_.empty()) {
            // Draws by itself, needing no memory.
            if (batch.eraseFirst) {
                FillBand(whole_, background_);
            }
            for (const Run& run : batch.runs) {
                DrawRun(whole_, batch.points.data() + run.first, run.count, run.closed, run.rgb,
                        scale_);
            }
            batch.Clear();
            return;
        }
        ThrowFailure();
        {
            const std::lock_guard lock(mutex_);
            ++handOvers_;
        }
        // Waking a thread costs the waker several microseconds, so this
        // thread wakes one and that one the others.
        handed_.notify_one();
        {
            std::unique_lock lock(mutex_);
            drawn_.wait(lock, [this] { return handOvers_ - drawnBatches_ < RING; });
        }
        ThrowFailure();
        Batch& next = Filling();
        next.Clear();
        // Each batch of the ring takes its memory when first filled, so that
        // a small load takes none of it.
        next.points.reserve(batchPoints_);
        next.runs.reserve(batchRuns_);
    }

    // Returns when every line noted down so far is drawn.
    void Finish() {
        HandOver(false);
        if (workers_.empty()) {
            return;
        }
        {
            std::unique_lock lock(mutex_);
            drawn_.wait(lock, [this] { return drawnBatches_ == handOvers_; });
        }
        ThrowFailure();
    }

    // A failure of the threads, taken as ThrowFailure takes it but let go
    // of: the picture that it spoilt is about to be covered.
    void DropFailure() { TakeFailure(); }

    bool Idle() {
        if (!Filling().Empty()) {
            return false;
        }
        if (workers_.empty()) {
            return true;
        }
        const std::lock_guard lock(mutex_);
        return drawnBatches_ == handOvers_;
    }

  private:
    // The ring of batches: the one being filled and those handed over and not
    // yet drawn. Several, so that the calling thread seldom waits for the
    // threads; and many (some 12 MiB in all), because writing into memory
    // that another thread has read costs the writer dearly while that
    // thread's cache still holds it: with 32, a batch comes round again only
    // once the drawing threads have read some 11 MiB of others since.
    static constexpr std::uint64_t RING = 32;

    // How the rows are cut into bands, one a thread.
    struct Layout {
        std::vector<std::int64_t> bandEnds;  // the row after each band
        std::vector<std::size_t> bandOfRow;

        std::int64_t BandBegin(std::size_t k) const { return k == 0 ? 0 : bandEnds[k - 1]; }
        void NumberRows() {
            std::size_t band = 0;
            for (std::size_t row = 0; row < bandOfRow.size(); ++row) {
                while (static_cast<std::int64_t>(row) >= bandEnds[band]) {
                    ++band;
                }
                bandOfRow[row] = band;
            }
        }
    };

    // Run by the last thread to arrive between cutting and drawing. Whether
    // the batch is drawn is decided here, once for all the threads: a thread
    // that failed while cutting, or passed over its share, set `passOver_`
    // before it arrived.
    struct Meeting {
        Pipeline* pipeline;
        void operator()() noexcept {
            pipeline->drawBatch_ = !pipeline->passOver_.load(std::memory_order_relaxed);
            pipeline->GatherChunks(pipeline->meetings_++);
        }
    };

    // If the system gives no more threads, the batches are drawn on the
    // calling thread instead. If there is no memory for one, those started
    // are ended and the failure thrown; a later batch tries again.
    bool Start() {
        try {
            workers_.reserve(threads_);
            for (std::size_t k = 0; k < threads_; ++k) {
                workers_.emplace_back([this, k] { Work(k); });
            }
        } catch (const std::system_error&) {
            EndStarted();
            return false;
        } catch (...) {
            EndStarted();
            throw;
        }
        return true;
    }

    void EndStarted() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        handed_.notify_all();
        for (std::thread& thread : workers_) {
            thread.join();
        }
        workers_.clear();
        stop_ = false;
    }

    // Kept for the calling thread; the first failure is the one it gets.
    void Fail() noexcept {
        const std::lock_guard lock(mutex_);
        if (!failure_) {
            failure_ = std::current_exception();
        }
        passOver_.store(true, std::memory_order_relaxed);
    }

    // Once the threads have passed over every batch handed to them: the
    // failure they met, if any, with the batch being filled emptied and the
    // threads drawing again. The rows' runs and rectangles are found afresh,
    // as a failure may have come between drawing a band and finding them.
    std::exception_ptr TakeFailure() {
        if (!passOver_.load(std::memory_order_relaxed)) {
            return nullptr;
        }
        std::exception_ptr failure;
        {
            std::unique_lock lock(mutex_);
            drawn_.wait(lock, [this] { return drawnBatches_ == handOvers_; });
            failure = std::exchange(failure_, nullptr);
            passOver_.store(false, std::memory_order_relaxed);
        }
        Filling().Clear();
        for (SolidRun& run : solid_) {
            run.stale = true;
        }
        for (SolidChunks& chunks : chunks_) {
            chunks.usable = false;
        }
        return failure;
    }

    void ThrowFailure() {
        if (std::exception_ptr failure = TakeFailure()) {
            std::rethrow_exception(failure);
        }
    }

    void Work(std::size_t k) {
        for (std::uint64_t n = 0;; ++n) {
            {
                std::unique_lock lock(mutex_);
                handed_.wait(lock, [&] { return stop_ || handOvers_ > n; });
                if (handOvers_ <= n) {
                    return;
                }
            }
            handed_.notify_all();  // the others, as the calling thread woke only one
            const Batch& batch = batches_[n % RING];
            const Layout& layout = layout_;
            const std::size_t runs = batch.runs.size();
            // The rectangles of the meeting before, for batch n - 1.
            const SolidChunks none;
            const SolidChunks& solid = n == 0 ? none : chunks_[(n - 1) % 2];
            if (!passOver_.load(std::memory_order_relaxed)) {
                try {
                    CutLines(batch, solid, layout, runs * k / threads_, runs * (k + 1) / threads_,
                             PiecesFrom(n, k));
                } catch (...) {
                    Fail();
                }
            }
            meeting_.arrive_and_wait();
            if (drawBatch_) {
                Band band = whole_;
                band.rowBegin = layout.BandBegin(k);
                band.rowEnd = layout.bandEnds[k];
                if (batch.eraseFirst) {
                    FillBand(band, background_);
                    SolidRows(band, background_);
                }
                DrawPieces(band, n, k);
            }
            const std::lock_guard lock(mutex_);
            if (++drawnBands_ == threads_) {
                drawnBands_ = 0;
                ++drawnBatches_;
                drawn_.notify_one();
            }
        }
    }

    // Once the middle of a picture is full, nearly every line of a load runs
    // over pixels that already hold its color. Each row keeps a run of
    // columns known to hold one color; a band's rows together give a
    // rectangle of that color, and a piece that lies inside it in that color
    // would change no pixel, so it is passed over. A piece in another color
    // ends the rectangle for the rest of the batch; the runs of the rows are
    // found again once the band is drawn. Only the thread that draws a row
    // looks at its run, but for the meeting, while no thread draws.
    struct SolidRun {
        std::int64_t left = 0;
        std::int64_t right = -1;  // none when right < left
        Rgb rgb = 0;
        bool stale = true;  // drawn over since the run was found
    };

    void SolidRows(const Band& band, Rgb rgb) {
        for (std::int64_t row = band.rowBegin; row < band.rowEnd; ++row) {
            solid_[static_cast<std::size_t>(row)] = SolidRun{0, band.width - 1, rgb, false};
        }
    }

    // The longest run of one color through the middle of the old run, or of
    // the row.
    void FindRun(const Band& band, std::int64_t row) {
        SolidRun& run = solid_[static_cast<std::size_t>(row)];
        const Rgb* const line = band.bits + row * band.stride;
        const std::int64_t middle =
            run.left <= run.right ? (run.left + run.right) / 2 : band.width / 2;
        const Rgb rgb = line[middle];
        std::int64_t left = middle, right = middle;
        while (left > 0 && line[left - 1] == rgb) {
            --left;
        }
        while (right + 1 < band.width && line[right + 1] == rgb) {
            ++right;
        }
        run = SolidRun{left, right, rgb, false};
    }

    void DrawPieces(const Band& band, std::uint64_t n, std::size_t k) {
        if (band.width <= 0) {
            return;
        }
        std::int64_t left = 0, right = band.width - 1;
        Rgb rgb = 0;
        for (std::int64_t row = band.rowBegin; row < band.rowEnd; ++row) {
            if (solid_[static_cast<std::size_t>(row)].stale) {
                FindRun(band, row);
            }
            const SolidRun& run = solid_[static_cast<std::size_t>(row)];
            if (row == band.rowBegin) {
                rgb = run.rgb;
            }
            if (run.rgb != rgb) {
                right = -1;
            }
            left = std::max(left, run.left);
            right = std::min(right, run.right);
        }
        bool drew = false;
        for (std::size_t cutter = 0; cutter < threads_; ++cutter) {
            for (const Piece& piece : PiecesFrom(n, cutter)[k].pieces) {
                if (left <= right && piece.rgb == rgb) {
                    // The columns of the piece: its first, and the last one
                    // that the steps reach.
                    const std::int64_t first = piece.index % band.stride;
                    std::int64_t last = first;
                    if (piece.majorStep == 1) {
                        last = first + piece.count - 1;
                    } else {
                        const std::int64_t moves =
                            (piece.remainder +
                             static_cast<std::int64_t>(piece.count - 1) * piece.step) /
                            piece.denominator;
                        last = first + (piece.minorStep > 0 ? moves : -moves);
                    }
                    if (std::min(first, last) >= left && std::max(first, last) <= right) {
                        continue;
                    }
                } else if (piece.rgb != rgb) {
                    right = -1;  // the rectangle may no longer hold one color
                }
                DrawPiece(band, piece);
                drew = true;
            }
        }
        if (drew) {
            // Found again now rather than before the band's next batch, so
            // that the meeting before the next batch knows every row's run.
            for (std::int64_t row = band.rowBegin; row < band.rowEnd; ++row) {
                FindRun(band, row);
            }
        }
    }

    // Lines are also passed over before they are cut, so that they cost
    // neither the cutting nor the noting down: at each meeting the runs of
    // the rows, as the batch before left them, are gathered into one
    // rectangle for every CHUNK_ROWS rows. If that batch, the one just cut,
    // has lines in one color only, those pixels still hold that color once
    // it is drawn. The batch cut next may then pass over each line of its
    // leading runs in that color whose pixels all lie inside the rectangles,
    // as it would change no pixel. Written at a meeting, read by the cutters
    // of the batch after it, two meetings apart.
    static constexpr std::int64_t CHUNK_ROWS = 8;
    struct SolidSpan {
        double left = 0;
        double right = -1;  // none when right < left
    };
    struct SolidChunks {
        std::vector<SolidSpan> spans;  // the columns of each chunk's rectangle
        bool usable = false;           // the batch just cut is in `rgb` only
        Rgb rgb = 0;
    };

    void GatherChunks(std::uint64_t n) {
        SolidChunks& into = chunks_[n % 2];
        const Batch& batch = batches_[n % RING];
        into.usable =
            !batch.eraseFirst && !batch.runs.empty() && batch.oneColorRuns == batch.runs.size();
        if (!into.usable) {
            return;
        }
        into.rgb = batch.firstRgb;
        const std::int64_t rows = whole_.rowEnd;
        for (std::size_t c = 0; c < into.spans.size(); ++c) {
            SolidRun chunk{0, whole_.width - 1, into.rgb, false};
            const std::int64_t begin = static_cast<std::int64_t>(c) * CHUNK_ROWS;
            for (std::int64_t row = begin; row < std::min(rows, begin + CHUNK_ROWS); ++row) {
                const SolidRun& run = solid_[static_cast<std::size_t>(row)];
                if (run.stale || run.rgb != into.rgb) {
                    chunk.right = -1;
                }
                chunk.left = std::max(chunk.left, run.left);
                chunk.right = std::min(chunk.right, run.right);
            }
            into.spans[c] = {static_cast<double>(chunk.left), static_cast<double>(chunk.right)};
        }
    }

    // Whether every pixel of the line from `a` to `b` lies inside the
    // rectangles of `solid`. A pixel of a line lies on the exact line on the
    // longer axis and within half a pixel of it on the shorter one. So where
    // a pixel in a chunk's rows lies beyond a column, the exact line does so
    // too, somewhere from the row before the chunk to the row after it; and
    // no pixel lies beyond the columns of the line's ends.
    bool InsideChunks(const SolidChunks& solid, PixelPoint a, PixelPoint b) const {
        const std::int64_t width = whole_.width, height = whole_.rowEnd;
        if (std::min(a.x, b.x) < 0 || std::max(a.x, b.x) >= width || std::min(a.y, b.y) < 0 ||
            std::max(a.y, b.y) >= height) {
            return false;
        }
        if (a.y > b.y) {
            std::swap(a, b);
        }
        const double xMin = std::min(a.x, b.x), xMax = std::max(a.x, b.x);
        const std::int64_t first = a.y / CHUNK_ROWS, last = b.y / CHUNK_ROWS;
        const SolidSpan* const spans = solid.spans.data();
        if (a.y == b.y) {
            return spans[first].left <= xMin && xMax <= spans[first].right;
        }
        const double slope = static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y);
        // The columns at the rows before and after the first chunk.
        const double before = a.x + slope * static_cast<double>(first * CHUNK_ROWS - 1 - a.y);
        const double after = before + slope * (CHUNK_ROWS + 1);
        double low = std::min(before, after);
        double high = std::max(before, after);
        const double step = slope * CHUNK_ROWS;
        for (std::int64_t c = first; c <= last; ++c, low += step, high += step) {
            if (std::max(low, xMin) < spans[c].left || std::min(high, xMax) > spans[c].right) {
                return false;
            }
        }
        return true;
    }

    // The pieces that a thread cut from its share of batch n, by band. Each
    // list has a cache line of its own, so that threads noting pieces down do
    // not slow each other.
    struct alignas(64) Pieces {
        std::vector<Piece> pieces;
    };
    Pieces* PiecesFrom(std::uint64_t n, std::size_t cutter) {
        return pieces_.data() + ((n % 2) * threads_ + cutter) * threads_;
    }

    // The lines of the runs `from` up to `to` made pixels and cut into their
    // pieces in the bands, each piece noted down for its band.
    void CutLines(const Batch& batch, const SolidChunks& solid, const Layout& layout,
                  std::size_t from, std::size_t to, Pieces* byBand) const {
        for (std::size_t b = 0; b < threads_; ++b) {
            byBand[b].pieces.clear();
        }
        const auto bandOf = [&layout](std::int64_t row) {
            return layout.bandOfRow[static_cast<std::size_t>(row)];
        };
        const auto note = [byBand](std::size_t band, const Piece& piece) {
            byBand[band].pieces.push_back(piece);
        };
        // The leading runs in the color of the batch before may be passed over.
        const bool skips = solid.usable && !batch.eraseFirst && batch.firstRgb == solid.rgb;
        bool skip = false;
        const auto cut = [&](PixelPoint a, PixelPoint b, Rgb rgb) {
            if (skip && InsideChunks(solid, a, b)) {
                return;
            }
            CutLine(whole_, layout.bandEnds.data(), bandOf, a.x, a.y, b.x, b.y, rgb, note);
        };
        for (std::size_t r = from; r < to; ++r) {
            const Run& run = batch.runs[r];
            skip = skips && r < batch.oneColorRuns;
            const CanvasPoint* const points = batch.points.data() + run.first;
            const PixelPoint first = PixelPointOf(points[0], scale_);
            PixelPoint last = first;
            for (std::uint32_t p = 1; p < run.count; ++p) {
                const PixelPoint next = PixelPointOf(points[p], scale_);
                cut(last, next, run.rgb);
                last = next;
            }
            if (run.closed) {
                cut(last, first, run.rgb);
            }
        }
    }

    const Rgb background_;
    const double scale_;  // pixels for each canvas pixel, each way
    const std::size_t threads_;
    const std::size_t batchPoints_;  // what one batch holds at most
    const std::size_t batchRuns_;
    const std::size_t startPoints_;  // noted down before the threads start
    const Band whole_;
    Batch batches_[RING];
    std::vector<std::thread> workers_;
    bool onCaller_ = false;  // set when the threads could not be started

    // Used by the threads between two meetings, each its own part.
    Layout layout_;
    std::vector<Pieces> pieces_;   // for even and odd batches, by cutter, by band
    std::vector<SolidRun> solid_;  // by row
    SolidChunks chunks_[2];        // gathered at even and odd meetings
    std::uint64_t meetings_ = 0;
    bool drawBatch_ = false;         // set at each meeting
    std::barrier<Meeting> meeting_;  // between cutting a batch and drawing it

    // Shared with the drawing threads, under the mutex.
    std::mutex mutex_;
    std::condition_variable handed_;  // a batch was handed over, or the threads stop
    std::condition_variable drawn_;   // a batch was drawn
    std::uint64_t handOvers_ = 0;     // batches handed over; the next one fills the ring there
    std::uint64_t drawnBatches_ = 0;
    std::size_t drawnBands_ = 0;  // of the batch being drawn
    bool stop_ = false;
    std::exception_ptr failure_;  // what a thread met, until the calling thread takes it

    // Set, under the mutex, when a thread fails or the threads are ended: the
    // threads pass over the batches. Read without the mutex before each
    // batch and at each meeting; the calling thread clears it once they have
    // passed over every batch, while they wait for the next.
    std::atomic<bool> passOver_ = false;
};

BandedOutlines::BandedOutlines(Band whole, Rgb background, int threads, std::size_t batchPoints,
                               double scale)
    : pipeline_(std::make_unique<Pipeline>(
          whole, background, std::clamp(threads, 1, std::max(static_cast<int>(whole.rowEnd), 1)),
          batchPoints, scale)) {}

BandedOutlines::~BandedOutlines() = default;

void BandedOutlines::LineTo(CanvasPoint pen, CanvasPoint point, Rgb rgb, bool goesOn) {
    Pipeline::Batch& batch = pipeline_->Filling();
    if (goesOn && !batch.runs.empty() && batch.runs.back().rgb == rgb && !pipeline_->MakeRoom(1)) {
        // Goes on from the last line.
        batch.points.push_back(point);
        ++batch.runs.back().count;
        return;
    }
    pipeline_->MakeRoom(2);
    Pipeline::Batch& into = pipeline_->Filling();
    const auto first = static_cast<std::uint32_t>(into.points.size());
    into.points.push_back(pen);
    into.points.push_back(point);
    into.Add({first, 2, rgb, false});
}

void BandedOutlines::ClosedOutline(std::span<const CanvasPoint> points, Rgb rgb) {
    pipeline_->MakeRoom(points.size());
    Pipeline::Batch& batch = pipeline_->Filling();
    const auto first = static_cast<std::uint32_t>(batch.points.size());
    batch.points.insert(batch.points.end(), points.begin(), points.end());
    batch.Add({first, static_cast<std::uint32_t>(points.size()), rgb, true});
}

// What is noted down and not yet handed over would be covered anyway, and
// so would the picture of drawing that failed.
void BandedOutlines::Erase() {
    pipeline_->DropFailure();
    Pipeline::Batch& batch = pipeline_->Filling();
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
