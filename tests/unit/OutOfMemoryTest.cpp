// A load or recall that runs out of memory ends as a refused one does: the
// error report names the path and the operation, nothing claims a finished
// load, a load's picture is erased, and the viewer goes on to serve the next
// operation as usual.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "base/WorkerThreads.h"
#include "model/PolygonScanner.h"
#include "support/FakePorts.h"
#include "support/ModelBuilder.h"
#include "view/RasterCanvas.h"

// Allocations made to fail on purpose, for the tests of threads below: the
// nth from now on the test's own thread, or the nth from now among those on
// every other thread (a canvas's drawing threads, a load's searching ones).
// Nothing fails unless a test asks.
namespace {

struct AllocationFailures {
    std::atomic<long> ownLeft{0};  // counts down; the allocation that takes it to 0 fails
    std::atomic<long> othersLeft{0};
    std::atomic<bool> failed{false};  // one did
};
AllocationFailures allocationFailures;
thread_local bool onTestThread = false;

bool CountsDownToZero(std::atomic<long>& left) {
    long now = left.load(std::memory_order_relaxed);
    while (now > 0) {
        if (left.compare_exchange_weak(now, now - 1)) {
            return now == 1;
        }
    }
    return false;
}

}  // namespace

void* operator new(std::size_t size) {
    AllocationFailures& failures = allocationFailures;
    if (CountsDownToZero(onTestThread ? failures.ownLeft : failures.othersLeft)) {
        failures.failed = true;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

// Kept out of line: where the compiler sees free() in place of a delete, it
// takes it for a mismatch.
[[gnu::noinline]] void operator delete(void* memory) noexcept {
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace quilmo::test {
namespace {

// Where the next allocation to fail is made, while one of these lives.
enum class Side { TestThread, OtherThreads };

class FailingAllocation {
  public:
    FailingAllocation(Side side, long nth) {
        onTestThread = true;
        allocationFailures.failed = false;
        (side == Side::TestThread ? allocationFailures.ownLeft : allocationFailures.othersLeft) =
            nth;
    }
    ~FailingAllocation() { Stop(); }
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // No allocation fails any more; says whether one did.
    bool Stop() {
        allocationFailures.ownLeft = 0;
        allocationFailures.othersLeft = 0;
        return allocationFailures.failed;
    }
};

// A canvas whose drawing runs out of memory at the chosen line, once.
class FailingCanvas : public LoggingCanvas {
  public:
    void LineTo(CanvasPoint point, OutlineColor color) override {
        if (failAt > 0 && --failAt == 0) {
            throw std::bad_alloc();
        }
        LoggingCanvas::LineTo(point, color);
    }
    int failAt = 0;  // counts down; 0: never
};

struct FailingHarness {
    FailingCanvas canvas;
    LoggingStatus status;
    CountingBeeper beeper;
    ErrorLog errors;
    ViewerCore core{canvas, status, beeper, errors};
    FailingHarness() { core.InitWindow(); }
};

// Three triangles in one point list.
std::string ThreeTriangles(TempDir& dir) {
    ModelBuilder model;
    model.Points6(kTrianglePoints, -4096).Polygon({1, 2, 3}).Polygon({3, 2, 1}).Polygon({2, 3, 1});
    return dir.Write("three.mdl", model);
}

TEST(OutOfMemory, LoadEndsWithNoPolygonsAndTheNextLoadRuns) {
    TempDir dir;
    const std::string path = ThreeTriangles(dir);
    FailingHarness h;
    h.core.ChooseFile(path);
    h.canvas.failAt = 5;  // within the second outline

    h.core.Scan();

    ASSERT_EQ(h.errors.memory.size(), 1u);
    EXPECT_EQ(h.errors.memory[0].Message(), "out of memory while loading \"" + path + "\"");
    EXPECT_TRUE(h.errors.errors.empty());
    EXPECT_EQ(h.beeper.count, 0);
    EXPECT_EQ(h.core.Count(), 0);
    EXPECT_EQ(h.core.Current(), 0);
    EXPECT_FALSE(h.core.NavigationEnabled());
    EXPECT_EQ(h.core.Text(Field::Label1), path);
    for (const Field field : {Field::Label2, Field::Label3, Field::Label7, Field::Label11}) {
        EXPECT_EQ(h.core.Text(field), "") << FieldName(field);
    }
    // The picture agrees with the emptied fields: what the load drew is gone.
    ASSERT_FALSE(h.canvas.calls.empty());
    EXPECT_EQ(h.canvas.calls.back().kind, CanvasCall::Erase);

    h.core.Scan();
    EXPECT_EQ(h.errors.memory.size(), 1u);
    EXPECT_EQ(h.core.Count(), 3);
    EXPECT_TRUE(h.core.NavigationEnabled());
    EXPECT_EQ(h.beeper.count, 50);
    h.core.Next();
    EXPECT_EQ(h.core.Current(), 1);
    EXPECT_EQ(h.core.Text(Field::Label2), " 1");
}

TEST(OutOfMemory, RecallIsReportedAndTheNextRecallRuns) {
    TempDir dir;
    const std::string path = ThreeTriangles(dir);
    FailingHarness h;
    h.core.ChooseFile(path);
    h.core.Scan();
    ASSERT_EQ(h.core.Count(), 3);
    h.beeper.count = 0;
    h.canvas.failAt = 2;

    h.core.Next();

    ASSERT_EQ(h.errors.memory.size(), 1u);
    EXPECT_EQ(h.errors.memory[0].Message(), "out of memory while reading \"" + path + "\"");
    EXPECT_EQ(h.beeper.count, 0);
    EXPECT_TRUE(h.core.NavigationEnabled());

    h.core.Show("3");
    EXPECT_EQ(h.errors.memory.size(), 1u);
    EXPECT_EQ(h.core.Current(), 3);
    EXPECT_EQ(h.core.Text(Field::Label2), " 3");
    EXPECT_EQ(h.beeper.count, 50);
}

// A listener of the command line (a listing kept in memory) that runs out
// is the load's failure too.
TEST(OutOfMemory, ListenerFailureEndsTheLoad) {
    class FailingListener : public PolygonListener {
      public:
        void PolygonAccepted(const AcceptedPolygon& polygon) override {
            if (polygon.Number == 2) {
                throw std::bad_alloc();
            }
        }
    } listener;
    TempDir dir;
    const std::string path = ThreeTriangles(dir);
    CoreHarness h;
    h.core.SetPolygonListener(&listener);
    h.Load(path);
    ASSERT_EQ(h.errors.memory.size(), 1u);
    EXPECT_EQ(h.core.Count(), 0);
    EXPECT_FALSE(h.core.NavigationEnabled());
}

constexpr raster::Rgb WHITE = 0xffffffff;

// A number sequence of its own, the same everywhere.
class Sequence {
  public:
    explicit Sequence(std::uint32_t seed) : seed_(seed) {}
    std::uint32_t Next(std::uint32_t range) {
        seed_ = seed_ * 1664525u + 1013904223u;
        return (seed_ >> 8) % range;
    }

  private:
    std::uint32_t seed_;
};

// Outlines and strings of lines in four colors, mostly across the whole of a
// canvas of `width` by `height` pixels and now and then past its edges, made
// before they are drawn so that drawing them allocates nothing of its own.
struct Stroke {
    std::vector<CanvasPoint> points;
    OutlineColor color;
    bool closed = true;  // else the pen moves to the first point, then lines
};

std::vector<Stroke> Strokes(int count, int width, int height) {
    Sequence sequence(17);
    const OutlineColor colors[] = {SCAN_COLOR, NEXT_COLOR, PREV_COLOR, SHOW_COLOR};
    const auto coordinate = [&sequence](int pixels) {
        const auto twips = static_cast<std::uint32_t>(pixels * TWIPS_PER_PIXEL);
        const std::uint32_t eighth = twips / 8;
        return static_cast<float>(sequence.Next(twips + twips / 4)) - static_cast<float>(eighth);
    };
    std::vector<Stroke> strokes(static_cast<std::size_t>(count));
    for (Stroke& stroke : strokes) {
        stroke.points.resize(2 + sequence.Next(6));
        for (CanvasPoint& point : stroke.points) {
            const float x = coordinate(width);
            point = {x, coordinate(height)};
        }
        stroke.color = colors[sequence.Next(4)];
        stroke.closed = sequence.Next(3) != 0;
    }
    return strokes;
}

// Looked at now and then, as the window paints during a load.
void Draw(RasterCanvas& canvas, const std::vector<Stroke>& strokes) {
    for (std::size_t s = 0; s < strokes.size(); ++s) {
        const Stroke& stroke = strokes[s];
        if (s % 150 == 149) {
            canvas.Pixels();
        }
        if (stroke.closed) {
            canvas.ClosedOutline(stroke.points, stroke.color);
            continue;
        }
        canvas.SetPen(stroke.points.front());
        for (std::size_t k = 1; k < stroke.points.size(); ++k) {
            canvas.LineTo(stroke.points[k], stroke.color);
        }
    }
}

// Whichever allocation of the drawing fails, on the calling thread (starting
// the threads, a batch taking its memory) or on a drawing thread (its lists
// of pieces growing), the failure is thrown on the calling thread once, by
// the drawing call it broke or, for a thread's, by a later call or the look
// at the picture, with no thread left waiting; and the canvas then draws a
// whole picture again. Each allocation in turn is made to fail, up to the
// first count that the drawing never reaches.
TEST(OutOfMemory, AFailureInTheDrawingIsThrownOnceAndTheCanvasDrawsOn) {
    constexpr int kWidth = 160, kHeight = 120;
    const std::vector<Stroke> strokes = Strokes(400, kWidth, kHeight);
    RasterCanvas alone(kWidth, kHeight, WHITE, 0);
    Draw(alone, strokes);
    for (const Side side : {Side::TestThread, Side::OtherThreads}) {
        const char* const where = side == Side::TestThread ? "calling thread" : "drawing thread";
        long nth = 1;
        for (;; ++nth) {
            ASSERT_LT(nth, 5000) << "the drawing seems to allocate without end";
            RasterCanvas canvas(kWidth, kHeight, WHITE, 4, 64);
            int thrown = 0;
            bool failed = false;
            {
                FailingAllocation failing(side, nth);
                try {
                    Draw(canvas, strokes);
                } catch (const std::bad_alloc&) {
                    ++thrown;  // where a load would end
                }
                try {
                    canvas.Pixels();
                } catch (const std::bad_alloc&) {
                    ++thrown;
                }
                failed = failing.Stop();
            }
            SCOPED_TRACE(::testing::Message() << "allocation " << nth << " on a " << where);
            EXPECT_EQ(thrown, failed ? 1 : 0);
            if (!failed) {
                EXPECT_EQ(canvas.Pixels(), alone.Pixels());
                break;
            }
            canvas.Erase();
            Draw(canvas, strokes);
            ASSERT_EQ(canvas.Pixels(), alone.Pixels()) << "the picture drawn after the failure";
        }
        EXPECT_GT(nth, 1) << "no allocation on a " << where << " to make fail";
    }
}

// The window's path: a load whose drawing thread or searching thread runs
// out of memory ends with the out-of-memory message, and the next load of
// the same file finds every polygon and draws the picture of a canvas that
// draws on its own thread.
TEST(OutOfMemory, ALoadWhoseThreadRunsOutEndsWithTheMessageAndTheNextLoadIsWhole) {
    // 1600 triangles of long lines, in four point lists of 50 points each.
    Sequence sequence(3);
    const auto coordinate = [&sequence] {
        // Far from the words of a tag.
        const auto magnitude = static_cast<int>(100 + sequence.Next(3000));
        return static_cast<std::int16_t>(sequence.Next(2) == 0 ? magnitude : -magnitude);
    };
    ModelBuilder model;
    for (int list = 0; list < 4; ++list) {
        std::vector<Point3> points(50);
        for (Point3& point : points) {
            point = {coordinate(), coordinate(), coordinate()};
        }
        model.Points6(points, -4096);
        for (int triangle = 0; triangle < 400; ++triangle) {
            std::vector<std::int16_t> indices;
            while (indices.size() < 3) {
                // 26 or 41 followed by 1 would read as a tag, 42 as a record.
                const auto index = static_cast<std::int16_t>(1 + sequence.Next(50));
                if (index != 26 && index != 41 && index != 42) {
                    indices.push_back(index);
                }
            }
            model.Polygon(indices, 3);
        }
    }
    TempDir dir;
    const std::string path = dir.Write("long-lines.mdl", model);

    FastWalkShape alone;
    alone.SearchThreads = 0;
    RasterCanvas reference(473, 473, WHITE, 0);
    {
        LoggingStatus status;
        CountingBeeper beeper;
        ErrorLog errors;
        ViewerCore core(reference, status, beeper, errors);
        core.InitWindow();
        core.SetWalk(&PolygonScanner::Walk, alone);
        core.ChooseFile(path);
        core.Scan();
        ASSERT_EQ(core.Count(), 1600);
    }

    FastWalkShape searching;
    searching.SearchThreads = 2;
    searching.StretchBytes = 4096;
    const struct {
        const char* name;
        int drawingThreads;
        FastWalkShape shape;
    } rows[] = {
        {"a drawing thread", 4, alone},
        {"a searching thread", 0, searching},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Small batches, so that the load runs well ahead of the drawing.
        RasterCanvas canvas(473, 473, WHITE, row.drawingThreads, 64);
        LoggingStatus status;
        CountingBeeper beeper;
        ErrorLog errors;
        ViewerCore core(canvas, status, beeper, errors);
        core.InitWindow();
        core.SetWalk(&PolygonScanner::Walk, row.shape);
        core.ChooseFile(path);
        {
            FailingAllocation failing(Side::OtherThreads, 1);
            core.Scan();
            ASSERT_TRUE(failing.Stop()) << "no allocation failed";
        }
        ASSERT_EQ(errors.memory.size(), 1u);
        EXPECT_EQ(errors.memory[0].Message(), "out of memory while loading \"" + path + "\"");
        EXPECT_EQ(core.Count(), 0);
        EXPECT_FALSE(core.NavigationEnabled());
        EXPECT_EQ(beeper.count, 0);

        core.Scan();
        EXPECT_EQ(errors.memory.size(), 1u);
        EXPECT_EQ(core.Count(), 1600);
        EXPECT_TRUE(core.NavigationEnabled());
        EXPECT_EQ(canvas.Pixels(), reference.Pixels());
    }
}

// Worker threads that cannot all start for want of memory, each allocation of
// the start made to fail in turn: those that started, and only those, run the
// work, and Start says how many and why the others did not.
TEST(OutOfMemory, WorkerThreadsThatCannotStartLeaveTheWorkToThoseThatDid) {
    constexpr int kThreads = 3, kItems = 1000;
    for (long nth = 1;; ++nth) {
        ASSERT_LT(nth, 100) << "starting the threads seems to allocate without end";
        std::atomic<int> next{0};
        std::atomic<int> itemsDone{0};
        std::atomic<unsigned> ran{0};  // a bit for each worker that ran
        // Made before the failing starts, as their captures take memory.
        std::function<void(int)> work = [&](int k) {
            ran |= 1u << k;
            while (next++ < kItems) {
                ++itemsDone;
            }
        };
        WorkerThreads workers;
        int started = 0;
        bool failed = false;
        {
            FailingAllocation failing(Side::TestThread, nth);
            started = workers.Start(kThreads, std::move(work), [] {});
            failed = failing.Stop();
        }
        workers.Join();
        SCOPED_TRACE(::testing::Message() << "allocation " << nth);
        EXPECT_EQ(ran, (1u << started) - 1);
        EXPECT_EQ(itemsDone, started > 0 ? kItems : 0);
        if (!failed) {
            EXPECT_EQ(started, kThreads);
            EXPECT_EQ(workers.Refusal(), nullptr);
            break;
        }
        EXPECT_LT(started, kThreads);
        ASSERT_NE(workers.Refusal(), nullptr);
        EXPECT_THROW(std::rethrow_exception(workers.Refusal()), std::bad_alloc);
    }
}

}  // namespace
}  // namespace quilmo::test
