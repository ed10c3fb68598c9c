#include "view/qt/ImageCanvas.h"

#include <algorithm>
#include <barrier>
#include <cassert>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "view/Cores.h"

namespace quilmo {

namespace {

// Far beyond any canvas, yet small enough that the line arithmetic below stays
// well inside 64 bits.
constexpr std::int64_t PIXEL_LIMIT = 100'000'000;

// The fewest rows of pixels each drawing thread draws.
constexpr int MIN_BAND_ROWS = 16;
// Below this many pixels a canvas draws on the calling thread.
constexpr std::int64_t MIN_THREADED_PIXELS = 128 * 128;

// What one batch of noted-down lines holds at most before it is handed to the
// drawing threads. The threads wait for each other once a batch, so a batch
// is large enough that this costs little beside its drawing; the pieces cut
// from it take some 30 bytes for each band a line reaches.
constexpr std::size_t BATCH_POINTS = 32768;
constexpr std::size_t BATCH_RUNS = 8192;

// Floor and ceiling division for a positive divisor. The numbers of a line on
// or near the canvas fit in 32 bits, where a division is several times faster.
std::int64_t FloorDivide(std::int64_t numerator, std::int64_t divisor) {
    constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
    if (numerator >= low && numerator <= high && divisor <= high) {
        const auto n = static_cast<std::int32_t>(numerator);
        const auto d = static_cast<std::int32_t>(divisor);
        std::int32_t quotient = n / d;
        if (n % d != 0 && n < 0) {
            --quotient;
        }
        return quotient;
    }
    std::int64_t quotient = numerator / divisor;
    if (numerator % divisor != 0 && numerator < 0) {
        --quotient;
    }
    return quotient;
}

std::int64_t CeilDivide(std::int64_t numerator, std::int64_t divisor) {
    return -FloorDivide(-numerator, divisor);
}

// The rows from `rowBegin` up to, but not including, `rowEnd` of an image's
// pixels: what one drawing thread may touch, or the whole image.
struct Band {
    QRgb* bits = nullptr;
    std::int64_t stride = 0;  // pixels from one row to the next
    std::int64_t width = 0;
    std::int64_t rowBegin = 0;
    std::int64_t rowEnd = 0;

    bool Holds(std::int64_t index) const {
        return index >= rowBegin * stride && index < rowEnd * stride && index % stride < width;
    }
};

Band WholeImage(QImage& image) {
    return {reinterpret_cast<QRgb*>(image.bits()),
            image.bytesPerLine() / static_cast<std::int64_t>(sizeof(QRgb)), image.width(), 0,
            image.height()};
}

void FillBand(const Band& band, QRgb rgb) {
    for (std::int64_t row = band.rowBegin; row < band.rowEnd; ++row) {
        QRgb* const line = band.bits + row * band.stride;
        std::fill(line, line + band.width, rgb);
    }
}

// The part of a line that falls in one band of rows, ready to be drawn: the
// pixels of `count` steps from `index`, where each step moves `majorStep`
// along the longer axis, adds `step` (0 to `denominator`) to the remainder,
// and, when the remainder reaches `denominator`, moves `minorStep` along the
// shorter axis too. Pixel indices and all else fit in 32 bits, as the image
// does.
struct Piece {
    std::int32_t index = 0;
    std::int32_t remainder = 0;  // 0 <= remainder < denominator
    std::int32_t step = 0;
    std::int32_t denominator = 1;
    std::int32_t count = 0;
    std::int32_t majorStep = 0;
    std::int32_t minorStep = 0;
    QRgb rgb = 0;
};

// Sets the pixels of a piece. There are no branches, which a slanted line
// would mispredict at every other pixel; and the odd and the even steps go
// side by side, so that neither waits for the other.
void DrawPiece(const Band& band, const Piece& piece) {
    QRgb* const bits = band.bits;
    const QRgb rgb = piece.rgb;
    const std::int64_t denominator = piece.denominator;
    const std::int64_t minorStep = piece.minorStep;
    const std::int64_t majorStep = piece.majorStep;
    std::int64_t index = piece.index;
    std::int64_t remainder = piece.remainder;
    std::int64_t count = piece.count;
    // One step: `stay` is all ones for a step without the move on the minor
    // axis, zero for one with it.
    const std::int64_t less = piece.step - denominator;
    const auto advance = [denominator, minorStep](std::int64_t& at, std::int64_t& left,
                                                  std::int64_t add, std::int64_t jump) {
        left += add;
        const std::int64_t stay = left >> 63;
        left += denominator & stay;
        at += jump + minorStep - (minorStep & stay);
    };
    if (count >= 4) {
        // Two steps at once: 2 step = moves denominator + rest, 0 <= rest < denominator.
        const std::int64_t two = 2 * static_cast<std::int64_t>(piece.step);
        const std::int64_t moves = static_cast<std::int64_t>(two >= denominator) +
                                   static_cast<std::int64_t>(two >= 2 * denominator);
        const std::int64_t lessTwo = two - moves * denominator - denominator;
        const std::int64_t jump = 2 * majorStep + moves * minorStep;
        std::int64_t odd = index, oddLeft = remainder;
        advance(odd, oddLeft, less, majorStep);
        for (; count >= 2; count -= 2) {
            assert(band.Holds(index) && band.Holds(odd));
            bits[index] = rgb;
            bits[odd] = rgb;
            advance(index, remainder, lessTwo, jump);
            advance(odd, oddLeft, lessTwo, jump);
        }
    }
    for (; count > 0; --count) {
        assert(band.Holds(index));
        bits[index] = rgb;
        advance(index, remainder, less, majorStep);
    }
}

// Steps along the longer axis, one pixel per column (or row), and takes on the
// shorter axis the pixel nearest to the exact line, halves going to the larger
// coordinate. The ends are ordered first, so a line and its reverse set the
// same pixels. Only the steps whose pixel lies on the canvas are kept, worked
// out from the same formula, so a line that runs far off the canvas costs no
// more than one that crosses it. These steps are cut where the line passes
// from one band of rows to the next, and each piece is handed to `take` with
// its band: `bandOf(row)` is the band of a row and `bandEnds[b]` the row after
// band b.
template <typename BandOf, typename Take>
void CutLine(const Band& image, const std::int64_t* bandEnds, BandOf bandOf, std::int64_t x0,
             std::int64_t y0, std::int64_t x1, std::int64_t y1, QRgb rgb, Take take) {
    const std::int64_t width = image.width;
    const std::int64_t height = image.rowEnd;
    if (std::max(x0, x1) < 0 || std::min(x0, x1) >= width || std::max(y0, y1) < 0 ||
        std::min(y0, y1) >= height) {
        return;
    }
    const bool alongX = std::llabs(x1 - x0) >= std::llabs(y1 - y0);
    // Major (a) and minor (c) coordinates, ordered along the major axis.
    std::int64_t a0 = alongX ? x0 : y0, c0 = alongX ? y0 : x0;
    std::int64_t a1 = alongX ? x1 : y1, c1 = alongX ? y1 : x1;
    if (a0 > a1) {
        std::swap(a0, a1);
        std::swap(c0, c1);
    }
    const std::int64_t da = a1 - a0;
    const std::int64_t dc = c1 - c0;
    if (da == 0) {
        // One pixel, on the canvas by the test above.
        take(bandOf(y0),
             Piece{static_cast<std::int32_t>(y0 * image.stride + x0), 0, 0, 1, 1, 0, 0, rgb});
        return;
    }
    // Step s (from a0) has the minor offset q(s) = floor((2 s dc + da) / (2 da))
    // from c0, which moves by at most one from step to step, and only one way.
    const std::int64_t denominator = 2 * da;
    const std::int64_t majorHi = (alongX ? width : height) - 1;
    const std::int64_t lo = -c0;
    const std::int64_t hi = (alongX ? height : width) - 1 - c0;
    std::int64_t first = std::max<std::int64_t>(a0, 0) - a0;
    std::int64_t last = std::min(a1, majorHi) - a0;
    // q at `first`, where it is known without a division: 0 at step 0, and
    // where the line enters the canvas on the minor axis, the edge it enters at.
    bool known = first == 0;
    std::int64_t quotient = 0;
    const auto enter = [&](std::int64_t step, std::int64_t edge) {
        if (step > first) {
            first = step;
            quotient = edge;
            known = true;
        }
    };
    // The steps whose q lies in [lo, hi]; each bound costs a division, so it
    // is worked out only where the line crosses it.
    if (dc > 0) {
        // q >= lo: 2 s dc + da >= lo 2da; q <= hi: 2 s dc + da < (hi + 1) 2da.
        if (lo > 0) {
            enter(CeilDivide(lo * denominator - da, 2 * dc), lo);
        }
        if (dc > hi) {
            last = std::min(last, FloorDivide((hi + 1) * denominator - da - 1, 2 * dc));
        }
    } else if (dc < 0) {
        if (hi < 0) {
            enter(CeilDivide(da - (hi + 1) * denominator + 1, -2 * dc), hi);
        }
        if (dc < lo) {
            last = std::min(last, FloorDivide(da - lo * denominator, -2 * dc));
        }
    }
    if (first > last) {
        return;
    }
    if (!known) {
        quotient = FloorDivide(2 * first * dc + da, denominator);
    }
    // Counted the other way round, a falling line carries just as a rising
    // one does: when the remainder reaches 2 da.
    const bool falling = dc < 0;
    const std::int64_t majorStep = alongX ? 1 : image.stride;
    const std::int64_t minorStep = alongX ? image.stride : 1;
    const auto piece = [&](std::int64_t s, std::int64_t q, std::int64_t count) {
        const std::int64_t remainder = 2 * s * dc + da - q * denominator;
        assert(remainder >= 0 && remainder < denominator);
        return Piece{static_cast<std::int32_t>((a0 + s) * majorStep + (c0 + q) * minorStep),
                     static_cast<std::int32_t>(falling ? denominator - 1 - remainder : remainder),
                     static_cast<std::int32_t>(falling ? -2 * dc : 2 * dc),
                     static_cast<std::int32_t>(denominator),
                     static_cast<std::int32_t>(count),
                     static_cast<std::int32_t>(majorStep),
                     static_cast<std::int32_t>(falling ? -minorStep : minorStep),
                     rgb};
    };
    // From band to band: one division where the line leaves each band.
    std::int64_t s = first;
    std::int64_t q = quotient;
    for (;;) {
        const std::size_t band = bandOf(alongX ? c0 + q : a0 + s);
        const std::int64_t bandBegin = band == 0 ? 0 : bandEnds[band - 1];
        const std::int64_t bandEnd = bandEnds[band];
        std::int64_t end = last;
        if (!alongX) {
            end = std::min(last, bandEnd - 1 - a0);
        } else if (dc > 0 && c1 >= bandEnd) {
            // The last step with q <= bandEnd - 1 - c0.
            end = std::min(last, FloorDivide((bandEnd - c0) * denominator - da - 1, 2 * dc));
        } else if (dc < 0 && c1 < bandBegin) {
            // The last step with q >= bandBegin - c0.
            end = std::min(last, FloorDivide(da - (bandBegin - c0) * denominator, -2 * dc));
        }
        take(band, piece(s, q, end - s + 1));
        if (end >= last) {
            return;
        }
        s = end + 1;
        if (!alongX) {
            q = FloorDivide(2 * s * dc + da, denominator);
        } else {
            // One row on, in the next band.
            q = (dc > 0 ? bandEnd : bandBegin - 1) - c0;
        }
    }
}

// The pixel of a point; PixelOf keeps it within 32 bits.
struct PixelPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

PixelPoint PixelPointOf(CanvasPoint point) {
    return {static_cast<std::int32_t>(PixelOf(point.x)),
            static_cast<std::int32_t>(PixelOf(point.y))};
}

// A line drawn at once, into a canvas that draws on the calling thread.
void DrawLine(const Band& image, PixelPoint from, PixelPoint to, QRgb rgb) {
    const std::int64_t bandEnds[] = {image.rowEnd};
    CutLine(
        image, bandEnds, [](std::int64_t) { return std::size_t{0}; }, from.x, from.y, to.x, to.y,
        rgb, [&image](std::size_t, const Piece& piece) { DrawPiece(image, piece); });
}

// The lines from point to point of `points`, and with `closed` the line from
// the last back to the first, drawn at once.
void DrawRun(const Band& image, const CanvasPoint* points, std::size_t count, bool closed,
             QRgb rgb) {
    PixelPoint from = PixelPointOf(points[0]);
    const PixelPoint first = from;
    for (std::size_t k = 1; k < count; ++k) {
        const PixelPoint to = PixelPointOf(points[k]);
        DrawLine(image, from, to, rgb);
        from = to;
    }
    if (closed) {
        DrawLine(image, from, first, rgb);
    }
}

}  // namespace

std::int64_t PixelOf(float twips) {
    if (std::isnan(twips)) {
        return -PIXEL_LIMIT;
    }
    const double pixel = std::floor(static_cast<double>(twips) / TWIPS_PER_PIXEL);
    return static_cast<std::int64_t>(
        std::clamp(pixel, static_cast<double>(-PIXEL_LIMIT), static_cast<double>(PIXEL_LIMIT)));
}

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
// Outlines crowd where the model lies, mostly about the middle rows, so bands
// of equal height would leave most threads waiting for one. While the threads
// wait for each other between cutting a batch and drawing it, the bands of
// the batch after are moved so that each takes as long to draw as the others
// took before. Two layouts of the bands take turns: the one being drawn and
// the one the next batch is cut into.
class ImageCanvas::Pipeline {
  public:
    // Points, in twips, of one outline or of lines that follow on each other.
    struct Run {
        std::uint32_t first = 0;  // into Batch::points
        std::uint32_t count = 0;
        QRgb rgb = 0;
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
        QRgb firstRgb = 0;

        bool Empty() const { return !eraseFirst && runs.empty(); }
        // A run whose points are in place.
        void Add(const Run& run) {
            if (runs.empty()) {
                firstRgb = run.rgb;
            }
            if (oneColorRuns == runs.size() && run.rgb == firstRgb) {
                ++oneColorRuns;
            }
            runs.push_back(run);
        }
        void Clear() {
            eraseFirst = false;
            points.clear();
            runs.clear();
            oneColorRuns = 0;
        }
    };

    Pipeline(QImage& image, QRgb background, int threads)
        : image_(image),
          background_(background),
          threads_(static_cast<std::size_t>(threads)),
          whole_(WholeImage(image)),
          rowTime_(static_cast<std::size_t>(image.height()), 1.0),
          bandTime_(threads_, 0),
          pieces_(2 * threads_ * threads_),
          solid_(static_cast<std::size_t>(std::max<std::int64_t>(whole_.rowEnd, 0))),
          meeting_(threads, Meeting{this}) {
        for (Batch& batch : batches_) {
            batch.points.reserve(BATCH_POINTS);
            batch.runs.reserve(BATCH_RUNS);
        }
        for (SolidChunks& solid : chunks_) {
            solid.spans.resize(static_cast<std::size_t>(
                (std::max<std::int64_t>(whole_.rowEnd, 0) + CHUNK_ROWS - 1) / CHUNK_ROWS));
        }
        for (Layout& layout : layouts_) {
            layout.bandEnds.resize(threads_);
            layout.bandOfRow.resize(static_cast<std::size_t>(whole_.rowEnd));
            for (std::size_t k = 0; k < threads_; ++k) {
                layout.bandEnds[k] = whole_.rowEnd * static_cast<std::int64_t>(k + 1) /
                                     static_cast<std::int64_t>(threads_);
            }
            layout.NumberRows();
        }
    }

    // Lets the threads finish what was handed over to them, then ends them.
    ~Pipeline() {
        if (!workers_.empty()) {
            Finish();
        }
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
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
        if (batch.points.size() + points <= BATCH_POINTS && batch.runs.size() < BATCH_RUNS) {
            return false;
        }
        HandOver();
        return true;
    }

    // Hands the batch being filled to the drawing threads and starts filling
    // the next one of the ring, once the threads are through with it.
    void HandOver() {
        Batch& batch = Filling();
        if (batch.Empty()) {
            return;
        }
        if (workers_.empty() && !onCaller_ && !Start()) {
            onCaller_ = true;
        }
        if (onCaller_) {
            whole_.bits = reinterpret_cast<QRgb*>(image_.bits());
            if (batch.eraseFirst) {
                FillBand(whole_, background_);
            }
            for (const Run& run : batch.runs) {
                DrawRun(whole_, batch.points.data() + run.first, run.count, run.closed, run.rgb);
            }
            batch.Clear();
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            if (pictureShown_) {
                // No thread draws since the picture was last shown. A copy of
                // it taken since gets pixels of its own here.
                whole_.bits = reinterpret_cast<QRgb*>(image_.bits());
                pictureShown_ = false;
            }
            ++handOvers_;
        }
        // Waking a thread costs the waker several microseconds, so this
        // thread wakes one and that one the others.
        handed_.notify_one();
        {
            std::unique_lock lock(mutex_);
            drawn_.wait(lock, [this] { return handOvers_ - drawnBatches_ < RING; });
        }
        Filling().Clear();
    }

    // Returns when every line noted down so far is drawn.
    void Finish() {
        HandOver();
        std::unique_lock lock(mutex_);
        drawn_.wait(lock, [this] { return drawnBatches_ == handOvers_; });
        pictureShown_ = true;
    }

  private:
    // The ring of batches: the one being filled and those handed over and not
    // yet drawn. Several, so that the calling thread seldom waits for the
    // threads; and many (some 12 MiB in all), because writing into memory
    // that another thread has read costs the writer dearly while that
    // thread's cache still holds it. With four batches, a load of the window
    // spent a fifth of its time so; with 32, a batch comes round again only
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

    // Run by the last thread to arrive between cutting and drawing.
    struct Meeting {
        Pipeline* pipeline;
        void operator()() noexcept { pipeline->MoveBands(); }
    };

    // If the system gives no more threads, the batches are drawn on the
    // calling thread instead.
    bool Start() {
        try {
            workers_.reserve(threads_);
            for (std::size_t k = 0; k < threads_; ++k) {
                workers_.emplace_back([this, k] { Work(k); });
            }
        } catch (const std::system_error&) {
            {
                const std::lock_guard lock(mutex_);
                stop_ = true;
            }
            handed_.notify_all();
            for (std::thread& thread : workers_) {
                thread.join();
            }
            workers_.clear();
            return false;
        }
        return true;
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
            const Layout& layout = layouts_[n % 2];
            const std::size_t runs = batch.runs.size();
            // The rectangles of the meeting before, for batch n - 1.
            const SolidChunks none;
            const SolidChunks& solid = n == 0 ? none : chunks_[(n - 1) % 2];
            CutLines(batch, solid, layout, runs * k / threads_, runs * (k + 1) / threads_,
                     PiecesFrom(n, k));
            meeting_.arrive_and_wait();
            Band band = whole_;
            band.rowBegin = layout.BandBegin(k);
            band.rowEnd = layout.bandEnds[k];
            const auto start = std::chrono::steady_clock::now();
            if (batch.eraseFirst) {
                FillBand(band, background_);
                SolidRows(band, background_);
            }
            DrawPieces(band, n, k);
            bandTime_[k] = (std::chrono::steady_clock::now() - start).count();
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
        QRgb rgb = 0;
        bool stale = true;  // drawn over since the run was found
    };

    void SolidRows(const Band& band, QRgb rgb) {
        for (std::int64_t row = band.rowBegin; row < band.rowEnd; ++row) {
            solid_[static_cast<std::size_t>(row)] = SolidRun{0, band.width - 1, rgb, false};
        }
    }

    // The longest run of one color through the middle of the old run, or of
    // the row.
    void FindRun(const Band& band, std::int64_t row) {
        SolidRun& run = solid_[static_cast<std::size_t>(row)];
        const QRgb* const line = band.bits + row * band.stride;
        const std::int64_t middle =
            run.left <= run.right ? (run.left + run.right) / 2 : band.width / 2;
        const QRgb rgb = line[middle];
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
        QRgb rgb = 0;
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
        QRgb rgb = 0;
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
        const auto cut = [&](PixelPoint a, PixelPoint b, QRgb rgb) {
            if (skip && InsideChunks(solid, a, b)) {
                return;
            }
            CutLine(whole_, layout.bandEnds.data(), bandOf, a.x, a.y, b.x, b.y, rgb, note);
        };
        for (std::size_t r = from; r < to; ++r) {
            const Run& run = batch.runs[r];
            skip = skips && r < batch.oneColorRuns;
            const CanvasPoint* const points = batch.points.data() + run.first;
            const PixelPoint first = PixelPointOf(points[0]);
            PixelPoint last = first;
            for (std::uint32_t p = 1; p < run.count; ++p) {
                const PixelPoint next = PixelPointOf(points[p]);
                cut(last, next, run.rgb);
                last = next;
            }
            if (run.closed) {
                cut(last, first, run.rgb);
            }
        }
    }

    // Between cutting batch n and drawing it: every thread has drawn batch
    // n - 1, so its layout is free. Takes the time each band of it took,
    // spread evenly over its rows, into the time known for each row (older
    // batches counting half as much at each step), and cuts the rows into
    // bands of equal time, each at least one row, for batch n + 1.
    void MoveBands() {
        const std::uint64_t n = meetings_++;
        GatherChunks(n);
        if (n == 0) {
            return;  // both layouts are still the first one
        }
        Layout& layout = layouts_[(n + 1) % 2];
        double total = 0;
        for (std::size_t k = 0; k < threads_; ++k) {
            const std::int64_t begin = layout.BandBegin(k), end = layout.bandEnds[k];
            const double perRow =
                static_cast<double>(bandTime_[k]) / static_cast<double>(end - begin);
            for (std::int64_t row = begin; row < end; ++row) {
                double& known = rowTime_[static_cast<std::size_t>(row)];
                known = 0.5 * known + 0.5 * perRow;
                total += known;
            }
        }
        if (!(total > 0)) {
            return;
        }
        const std::int64_t rows = whole_.rowEnd;
        const auto bands = static_cast<std::int64_t>(threads_);
        double sum = 0;
        std::int64_t row = 0;
        for (std::int64_t k = 0; k + 1 < bands; ++k) {
            const double share = total * static_cast<double>(k + 1) / static_cast<double>(bands);
            while (row < rows && sum + rowTime_[static_cast<std::size_t>(row)] <= share) {
                sum += rowTime_[static_cast<std::size_t>(row)];
                ++row;
            }
            const std::int64_t lowest = k == 0 ? 1 : layout.bandEnds[k - 1] + 1;
            layout.bandEnds[k] = std::clamp(row, lowest, rows - (bands - 1 - k));
        }
        layout.NumberRows();
    }

    QImage& image_;
    const QRgb background_;
    const std::size_t threads_;
    // The pixels; the threads draw through this, so it is renewed only while
    // none draws.
    Band whole_;
    Batch batches_[RING];
    std::vector<std::thread> workers_;
    bool onCaller_ = false;  // set when the threads could not be started

    // Used by the threads between two meetings, each its own part.
    Layout layouts_[2];                   // for even and odd batches
    std::vector<double> rowTime_;         // for MoveBands
    std::vector<std::int64_t> bandTime_;  // how long each thread drew its band
    std::vector<Pieces> pieces_;          // for even and odd batches, by cutter, by band
    std::vector<SolidRun> solid_;         // by row
    SolidChunks chunks_[2];               // gathered at even and odd meetings
    std::uint64_t meetings_ = 0;
    std::barrier<Meeting> meeting_;  // between cutting a batch and drawing it

    // Shared with the drawing threads, under the mutex.
    std::mutex mutex_;
    std::condition_variable handed_;  // a batch was handed over, or the threads stop
    std::condition_variable drawn_;   // a batch was drawn
    std::uint64_t handOvers_ = 0;     // batches handed over; the next one fills the ring there
    std::uint64_t drawnBatches_ = 0;
    std::size_t drawnBands_ = 0;  // of the batch being drawn
    bool pictureShown_ = false;   // no thread has drawn since
    bool stop_ = false;
};

int ImageCanvas::DefaultDrawingThreads(QSize size) {
    if (static_cast<std::int64_t>(size.width()) * size.height() < MIN_THREADED_PIXELS) {
        return 0;
    }
    return std::min(DrawingThreads(), size.height() / MIN_BAND_ROWS);
}

ImageCanvas::ImageCanvas(QSize size, QColor background)
    : ImageCanvas(size, background, DefaultDrawingThreads(size)) {}

ImageCanvas::ImageCanvas(QSize size, QColor background, int drawingThreads)
    : image_(size, QImage::Format_RGB32), background_(background.rgb()) {
    image_.fill(background_);
    const int threads = std::clamp(drawingThreads, 0, std::max(image_.height(), 0));
    if (threads > 0) {
        pipeline_ = std::make_unique<Pipeline>(image_, background_, threads);
    }
}

ImageCanvas::~ImageCanvas() = default;

void ImageCanvas::SetPen(CanvasPoint point) {
    pen_ = point;
    penEndsRun_ = false;
}

void ImageCanvas::LineTo(CanvasPoint point, OutlineColor color) {
    const QRgb rgb = qRgb(color.red, color.green, color.blue);
    lastStands_ = false;
    if (!pipeline_) {
        DrawLine(WholeImage(image_), PixelPointOf(pen_), PixelPointOf(point), rgb);
        pen_ = point;
        return;
    }
    Pipeline::Batch& batch = pipeline_->Filling();
    if (penEndsRun_ && !batch.runs.empty() && batch.runs.back().rgb == rgb &&
        !pipeline_->MakeRoom(1)) {
        // Goes on from the last line.
        batch.points.push_back(point);
        ++batch.runs.back().count;
    } else {
        pipeline_->MakeRoom(2);
        Pipeline::Batch& into = pipeline_->Filling();
        into.Add({static_cast<std::uint32_t>(into.points.size()), 2, rgb, false});
        into.points.push_back(pen_);
        into.points.push_back(point);
    }
    pen_ = point;
    penEndsRun_ = true;
}

void ImageCanvas::ClosedOutline(std::span<const CanvasPoint> points, OutlineColor color) {
    const QRgb rgb = qRgb(color.red, color.green, color.blue);
    pen_ = points.front();
    penEndsRun_ = false;
    // The very points drawn last: found without a look at their pixels.
    if (lastStands_ && rgb == lastRgb_ &&
        std::equal(points.begin(), points.end(), lastPoints_.begin(), lastPoints_.end())) {
        return;
    }
    lastPoints_.assign(points.begin(), points.end());
    // A point on the pixel of the point before it begins a line of zero
    // length, whose one pixel the line before it ends on; so does a last
    // point on the pixel of the first. Lines include both ends.
    kept_.clear();
    keptPixels_.clear();
    for (const CanvasPoint& point : points) {
        const PixelPoint pixel = PixelPointOf(point);
        const std::size_t n = keptPixels_.size();
        if (n == 0 || keptPixels_[n - 2] != pixel.x || keptPixels_[n - 1] != pixel.y) {
            kept_.push_back(point);
            keptPixels_.push_back(pixel.x);
            keptPixels_.push_back(pixel.y);
        }
    }
    while (kept_.size() > 1 && keptPixels_[keptPixels_.size() - 2] == keptPixels_[0] &&
           keptPixels_.back() == keptPixels_[1]) {
        kept_.pop_back();
        keptPixels_.resize(keptPixels_.size() - 2);
    }
    if (lastStands_ && rgb == lastRgb_ && keptPixels_ == lastPixels_) {
        return;  // every pixel it would set already has its color
    }
    lastPixels_.swap(keptPixels_);
    lastRgb_ = rgb;
    lastStands_ = true;

    if (!pipeline_) {
        DrawRun(WholeImage(image_), kept_.data(), kept_.size(), true, rgb);
        return;
    }
    pipeline_->MakeRoom(kept_.size());
    Pipeline::Batch& batch = pipeline_->Filling();
    const auto first = static_cast<std::uint32_t>(batch.points.size());
    batch.points.insert(batch.points.end(), kept_.begin(), kept_.end());
    batch.Add({first, static_cast<std::uint32_t>(kept_.size()), rgb, true});
}

void ImageCanvas::Erase() {
    penEndsRun_ = false;
    lastStands_ = false;
    if (!pipeline_) {
        image_.fill(background_);
        return;
    }
    // What is noted down and not yet handed over would be covered anyway.
    Pipeline::Batch& batch = pipeline_->Filling();
    batch.Clear();
    batch.eraseFirst = true;
}

const QImage& ImageCanvas::Image() const {
    if (pipeline_) {
        pipeline_->Finish();
    }
    return image_;
}

}  // namespace quilmo
