// The raster canvas: the pixel rule for fractional twips, one-pixel lines in
// exact colors, clipping at the edges, erasing, and drawing threads that set
// the very pixels of the calling thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/Cores.h"
#include "view/RasterCanvas.h"

namespace quilmo {
namespace {

constexpr raster::Rgb WHITE = 0xffffffff;

struct Size {
    int width;
    int height;
};

// A canvas of `size` drawn by `threads` threads (-1: as many as a canvas
// takes by itself), handing them outlines a few points at a time, so that
// small scripts keep them busy.
RasterCanvas MakeCanvas(Size size, int threads = 0, std::size_t batchPoints = 64) {
    return RasterCanvas(size.width, size.height, WHITE, threads < 0 ? DrawingThreads() : threads,
                        batchPoints);
}

using Pixels = std::set<std::pair<int, int>>;

// The pixels that are not the background, and a check that every one of them
// is exactly `color`.
Pixels Marked(const RasterCanvas& canvas, OutlineColor color) {
    Pixels marked;
    for (int y = 0; y < canvas.Height(); ++y) {
        for (int x = 0; x < canvas.Width(); ++x) {
            const raster::Rgb pixel = canvas.Pixel(x, y);
            if (pixel != canvas.Background()) {
                EXPECT_EQ(pixel, raster::RgbOf(color)) << "mixed pixel at " << x << "," << y;
                marked.insert({x, y});
            }
        }
    }
    return marked;
}

// Whether two canvases of one size hold the same picture; where not, the
// pixels that differ.
::testing::AssertionResult SamePicture(const RasterCanvas& a, const RasterCanvas& b) {
    if (a.Pixels() == b.Pixels()) {
        return ::testing::AssertionSuccess();
    }
    std::ostringstream text;
    int shown = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            if (a.Pixel(x, y) != b.Pixel(x, y) && shown++ < 40) {
                text << " " << x << "," << y;
            }
        }
    }
    return ::testing::AssertionFailure() << "pixels differ at" << text.str();
}

CanvasPoint AtPixel(double x, double y) {
    return {static_cast<float>(x * TWIPS_PER_PIXEL), static_cast<float>(y * TWIPS_PER_PIXEL)};
}

void Line(Canvas& canvas, CanvasPoint from, CanvasPoint to, OutlineColor color = SCAN_COLOR) {
    canvas.SetPen(from);
    canvas.LineTo(to, color);
}

TEST(PixelOf, APixelHoldsFifteenTwipsFromItsLeftEdge) {
    const struct {
        float twips;
        std::int64_t pixel;
    } cases[] = {
        {0.0f, 0},       {14.75f, 0},  {15.0f, 1},   {3548.0f, 236},
        {7094.75f, 472}, {-0.25f, -1}, {-15.0f, -1}, {-15.25f, -2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PixelOf(c.twips), c.pixel) << c.twips;
    }
    EXPECT_LT(PixelOf(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_GT(PixelOf(std::numeric_limits<float>::infinity()), 1'000'000);
    EXPECT_LT(PixelOf(-std::numeric_limits<float>::infinity()), -1'000'000);
}

TEST(RasterCanvas, StartsBlankInItsBackgroundAtItsSize) {
    RasterCanvas canvas(473, 473, WHITE);
    EXPECT_EQ(canvas.Width(), 473);
    EXPECT_EQ(canvas.Height(), 473);
    EXPECT_EQ(canvas.Pixels().size(), 473u * 473u);
    EXPECT_TRUE(Marked(canvas, SCAN_COLOR).empty());
}

TEST(RasterCanvas, LineSetsEveryPixelFromEndToEndInExactlyItsColor) {
    RasterCanvas canvas(40, 40, WHITE);
    Line(canvas, AtPixel(10.5, 5.2), AtPixel(20.9, 5.99), NEXT_COLOR);
    Pixels expected;
    for (int x = 10; x <= 20; ++x) {
        expected.insert({x, 5});
    }
    EXPECT_EQ(Marked(canvas, NEXT_COLOR), expected);
}

TEST(RasterCanvas, LineOfZeroLengthMarksItsPixel) {
    RasterCanvas canvas(40, 40, WHITE);
    Line(canvas, AtPixel(7.1, 9.9), AtPixel(7.8, 9.0));
    EXPECT_EQ(Marked(canvas, SCAN_COLOR), (Pixels{{7, 9}}));
}

TEST(RasterCanvas, SlantedLineIsOnePixelWideAndTheSameInBothDirections) {
    const std::pair<CanvasPoint, CanvasPoint> lines[] = {
        {AtPixel(2, 3), AtPixel(37, 17)},   // shallow
        {AtPixel(30, 1), AtPixel(4, 38)},   // steep, rising to the left
        {AtPixel(5, 5), AtPixel(25, 25)},   // diagonal
        {AtPixel(3, 20), AtPixel(13, 25)},  // exact halves on the way
    };
    for (const auto& [from, to] : lines) {
        RasterCanvas forward(40, 40, WHITE);
        RasterCanvas backward(40, 40, WHITE);
        Line(forward, from, to);
        Line(backward, to, from);
        const Pixels pixels = Marked(forward, SCAN_COLOR);
        EXPECT_EQ(pixels, Marked(backward, SCAN_COLOR));

        // One pixel per step along the longer axis, each touching the last.
        const int x0 = static_cast<int>(PixelOf(from.x)), x1 = static_cast<int>(PixelOf(to.x));
        const int y0 = static_cast<int>(PixelOf(from.y)), y1 = static_cast<int>(PixelOf(to.y));
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        EXPECT_EQ(static_cast<int>(pixels.size()), steps + 1);
        EXPECT_TRUE(pixels.count({x0, y0}) && pixels.count({x1, y1}));
        for (const auto& [x, y] : pixels) {
            bool touches = (x == x0 && y == y0);
            for (int dx = -1; dx <= 1 && !touches; ++dx) {
                for (int dy = -1; dy <= 1 && !touches; ++dy) {
                    touches = (dx != 0 || dy != 0) && pixels.count({x + dx, y + dy});
                }
            }
            EXPECT_TRUE(touches) << x << "," << y;
        }
    }
}

// Every pixel of a line is the one nearest to the exact line through the two
// end pixels, halves going to the larger coordinate, along the longer axis:
// checked on many lines, short and long, on and far off the canvas.
TEST(RasterCanvas, LinePixelsAreTheNearestToTheExactLine) {
    std::uint32_t seed = 12345;
    const auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
    };
    for (int i = 0; i < 3000; ++i) {
        const int range = i % 3 == 0 ? 4000 : 160;  // pixels around a 64 by 48 canvas
        const int x0 = next(range) - range / 2 + 32, y0 = next(range) - range / 2 + 24;
        const int x1 = next(range) - range / 2 + 32, y1 = next(range) - range / 2 + 24;
        RasterCanvas canvas(64, 48, WHITE);
        Line(canvas, AtPixel(x0 + 0.5, y0 + 0.5), AtPixel(x1 + 0.5, y1 + 0.5));

        Pixels expected;
        const bool alongX = std::abs(x1 - x0) >= std::abs(y1 - y0);
        // Major and minor coordinates, ordered along the major axis.
        long a0 = alongX ? x0 : y0, b0 = alongX ? y0 : x0;
        long a1 = alongX ? x1 : y1, b1 = alongX ? y1 : x1;
        if (a0 > a1) {
            std::swap(a0, a1);
            std::swap(b0, b1);
        }
        for (long a = a0; a <= a1; ++a) {
            const double exact =
                a1 == a0 ? double(b0)
                         : double(b0) + double(a - a0) * double(b1 - b0) / double(a1 - a0);
            const long b = static_cast<long>(std::floor(exact + 0.5));
            const long x = alongX ? a : b, y = alongX ? b : a;
            if (x >= 0 && x < 64 && y >= 0 && y < 48) {
                expected.insert({static_cast<int>(x), static_cast<int>(y)});
            }
        }
        ASSERT_EQ(Marked(canvas, SCAN_COLOR), expected)
            << "line " << x0 << "," << y0 << " to " << x1 << "," << y1;
    }
}

// An outline drawn in one go sets the pixels that its lines drawn one by one
// set, and leaves the pen at its first point.
TEST(RasterCanvas, ClosedOutlineEqualsItsLines) {
    const std::vector<CanvasPoint> outlines[] = {
        {AtPixel(3.2, 4.9)},
        {AtPixel(1, 1), AtPixel(30, 9)},
        {AtPixel(-20, 5), AtPixel(35, 39), AtPixel(12.5, -7), AtPixel(12.5, -7)},
    };
    for (const auto& points : outlines) {
        RasterCanvas together(40, 40, WHITE), apart(40, 40, WHITE);
        together.ClosedOutline(points, NEXT_COLOR);
        apart.SetPen(points.front());
        for (std::size_t k = 1; k < points.size(); ++k) {
            apart.LineTo(points[k], NEXT_COLOR);
        }
        apart.LineTo(points.front(), NEXT_COLOR);
        EXPECT_TRUE(SamePicture(together, apart));
        EXPECT_EQ(together.Pen(), points.front());
        EXPECT_FALSE(Marked(together, NEXT_COLOR).empty());
    }
}

TEST(RasterCanvas, LaterLinesReplaceThePixelsUnderThem) {
    RasterCanvas canvas(20, 20, WHITE);
    Line(canvas, AtPixel(0, 10), AtPixel(19, 10), SCAN_COLOR);
    Line(canvas, AtPixel(10, 0), AtPixel(10, 19), PREV_COLOR);
    EXPECT_EQ(canvas.Pixel(10, 10), 0xff00ff00u);
    EXPECT_EQ(canvas.Pixel(9, 10), 0xffff0000u);
}

// A line clipped at the canvas's edges sets the very pixels that the same line
// sets on a larger canvas, within the smaller one's bounds.
TEST(RasterCanvas, ClippedLineKeepsThePixelsOfTheWholeLine) {
    const std::pair<CanvasPoint, CanvasPoint> lines[] = {
        {AtPixel(-30.5, 7.3), AtPixel(60.2, 31.7)},
        {AtPixel(12.4, -200), AtPixel(27.9, 250)},
        {AtPixel(-100, -90), AtPixel(150, 140)},
        {{-300000.0f, 150.0f}, {300000.0f, 450.0f}},
    };
    constexpr int SHIFT = 400;  // pixels by which the larger canvas moves the lines
    for (const auto& [from, to] : lines) {
        RasterCanvas small(40, 40, WHITE);
        RasterCanvas large(2 * SHIFT + 40, 2 * SHIFT + 40, WHITE);
        Line(small, from, to);
        const float shift = SHIFT * TWIPS_PER_PIXEL;
        Line(large, {from.x + shift, from.y + shift}, {to.x + shift, to.y + shift});
        Pixels inside;
        for (const auto& [x, y] : Marked(large, SCAN_COLOR)) {
            if (x >= SHIFT && x < SHIFT + 40 && y >= SHIFT && y < SHIFT + 40) {
                inside.insert({x - SHIFT, y - SHIFT});
            }
        }
        EXPECT_FALSE(inside.empty());
        EXPECT_EQ(Marked(small, SCAN_COLOR), inside);
    }
}

TEST(RasterCanvas, LinesWhollyOffTheCanvasDrawNothingButMoveThePen) {
    RasterCanvas canvas(40, 40, WHITE);
    Line(canvas, {-31000.0f, -27452.0f}, {34548.0f, -27452.0f});
    Line(canvas, {34548.0f, 100.0f}, {34548.0f, 34548.0f});
    EXPECT_TRUE(Marked(canvas, SCAN_COLOR).empty());
    EXPECT_EQ(canvas.Pen(), (CanvasPoint{34548.0f, 34548.0f}));
}

TEST(RasterCanvas, EraseReturnsToTheBackgroundAndKeepsThePen) {
    const raster::Rgb background = 0xfffaf0e6;
    RasterCanvas canvas(40, 40, background);
    Line(canvas, AtPixel(1, 1), AtPixel(30, 20));
    canvas.Erase();
    EXPECT_TRUE(Marked(canvas, SCAN_COLOR).empty());
    EXPECT_EQ(canvas.Pixel(1, 1), background);
    canvas.LineTo(AtPixel(30, 25), SHOW_COLOR);
    EXPECT_EQ(Marked(canvas, SHOW_COLOR),
              (Pixels{{30, 20}, {30, 21}, {30, 22}, {30, 23}, {30, 24}, {30, 25}}));
}

TEST(RasterCanvas, SetPenAloneDrawsNothing) {
    RasterCanvas canvas(40, 40, WHITE);
    canvas.SetPen(AtPixel(3, 3));
    canvas.SetPen(AtPixel(20, 20));
    EXPECT_TRUE(Marked(canvas, SCAN_COLOR).empty());
    canvas.LineTo(AtPixel(22, 20), SCAN_COLOR);
    EXPECT_EQ(Marked(canvas, SCAN_COLOR), (Pixels{{20, 20}, {21, 20}, {22, 20}}));
}

// A made-up run of canvas calls, from a seed: outlines of 1 to 50 points and
// strings of single lines, in the four colors, on the canvas, across its edges
// and far off it, now and then an erase or a look at the picture.
class CallScript {
  public:
    // A crowded script draws mostly red and mostly in the middle, as a load of
    // a large model does, so that the middle fills up and lines run over
    // pixels that already hold their color.
    CallScript(Size size, std::uint32_t seed, bool crowded = false)
        : size_(size), seed_(seed), crowded_(crowded) {}

    // One call (or a few) made on both canvases alike; says whether the
    // picture is to be looked at now.
    bool Step(Canvas& a, Canvas& b) {
        const int kind = Next(1000);
        if (kind < 8) {
            a.Erase();
            b.Erase();
            return false;
        }
        if (kind < 14) {
            return true;
        }
        if (kind < 650) {
            std::vector<CanvasPoint> points(Next(8) == 0 ? 1 + Next(50) : 1 + Next(6));
            for (CanvasPoint& point : points) {
                point = Point();
            }
            const OutlineColor color = Color();
            a.ClosedOutline(points, color);
            b.ClosedOutline(points, color);
            return false;
        }
        if (Next(2) == 0) {
            const CanvasPoint pen = Point();
            a.SetPen(pen);
            b.SetPen(pen);
        }
        OutlineColor color = Color();
        for (int k = 1 + Next(8); k > 0; --k) {
            if (Next(4) == 0) {
                color = Color();
            }
            const CanvasPoint to = Point();
            a.LineTo(to, color);
            b.LineTo(to, color);
        }
        return false;
    }

  private:
    int Next(int range) {
        seed_ = seed_ * 1664525u + 1013904223u;
        return static_cast<int>((seed_ >> 8) % static_cast<std::uint32_t>(range));
    }

    OutlineColor Color() {
        const OutlineColor colors[] = {SCAN_COLOR, NEXT_COLOR, PREV_COLOR, SHOW_COLOR};
        if (crowded_ && Next(16) != 0) {
            return SCAN_COLOR;
        }
        return colors[Next(4)];
    }

    // In quarter twips, mostly on the canvas, some across its edges, a few far
    // off it.
    float Coordinate(int pixels) {
        const int kind = Next(20);
        const int twips = pixels * TWIPS_PER_PIXEL;
        if (crowded_ && kind < 16) {
            return static_cast<float>(Next(2 * twips) + twips) / 4.0f;  // the middle half
        }
        const int quarters = kind < 15   ? Next(4 * twips)
                             : kind < 19 ? Next(16 * twips) - 6 * twips
                                         : Next(2'400'000) - 1'200'000;
        return static_cast<float>(quarters) / 4.0f;
    }

    CanvasPoint Point() {
        const float x = Coordinate(size_.width);
        return {x, Coordinate(size_.height)};
    }

    Size size_;
    std::uint32_t seed_;
    bool crowded_;
};

// Outlines with lines of zero length, and the outline drawn last drawn again,
// are passed over where they would set no pixel: the picture stays that of
// every line drawn one by one, also after an erase, another color, another
// outline or a single line in between.
TEST(RasterCanvas, OutlinesThatSetNoPixelLeaveThePictureOfTheirLines) {
    const std::vector<CanvasPoint> dot = {AtPixel(5.1, 5.2), AtPixel(5.7, 5.9), AtPixel(5.3, 5.0)};
    const std::vector<CanvasPoint> repeats = {AtPixel(1, 1),  AtPixel(1.4, 1.2), AtPixel(20, 3),
                                              AtPixel(20, 3), AtPixel(9, 30),    AtPixel(1.2, 1.9)};
    const std::vector<CanvasPoint> other = {AtPixel(2, 30), AtPixel(35, 2)};
    const struct {
        const std::vector<CanvasPoint>* points;  // null: an erase
        OutlineColor color;
    } script[] = {
        {&dot, SCAN_COLOR},     {&dot, SCAN_COLOR},     {&repeats, SCAN_COLOR},
        {&repeats, SCAN_COLOR}, {&other, NEXT_COLOR},   {&repeats, SCAN_COLOR},
        {&repeats, NEXT_COLOR}, {&repeats, SCAN_COLOR}, {nullptr, {}},
        {&repeats, SCAN_COLOR}, {&repeats, SCAN_COLOR}, {&dot, PREV_COLOR},
    };
    const auto drawApart = [](RasterCanvas& canvas, const std::vector<CanvasPoint>& points,
                              OutlineColor color) {
        canvas.SetPen(points.front());
        for (std::size_t k = 1; k < points.size(); ++k) {
            canvas.LineTo(points[k], color);
        }
        canvas.LineTo(points.front(), color);
    };
    for (const int threads : {0, 3}) {
        SCOPED_TRACE(std::to_string(threads) + " drawing threads");
        RasterCanvas together = MakeCanvas({40, 40}, threads, 1);
        RasterCanvas apart(40, 40, WHITE, 0);
        for (const auto& step : script) {
            if (step.points == nullptr) {
                together.Erase();
                apart.Erase();
            } else {
                together.ClosedOutline(*step.points, step.color);
                drawApart(apart, *step.points, step.color);
            }
            ASSERT_TRUE(SamePicture(together, apart));
            EXPECT_EQ(together.Pen(), apart.Pen());
        }
        // The outline, a line over it, then the outline again: drawn again.
        together.ClosedOutline(repeats, SCAN_COLOR);
        Line(together, AtPixel(0, 1), AtPixel(39, 1), PREV_COLOR);
        together.ClosedOutline(repeats, SCAN_COLOR);
        Line(apart, AtPixel(0, 1), AtPixel(39, 1), PREV_COLOR);
        drawApart(apart, repeats, SCAN_COLOR);
        EXPECT_TRUE(SamePicture(together, apart));
    }
}

// At a scale above 1 the picture has that many pixels each way and a point
// falls in pixel floor(twips * scale / 15): the same line at the finer grid,
// still one pixel wide, in exactly its color.
TEST(RasterCanvas, ScaledCanvasDrawsAtTheFinerGridOnePixelWide) {
    const struct {
        double scale;
        int size;  // pixels each way of a 40-pixel canvas
    } cases[] = {{1.25, 50}, {1.5, 60}, {2, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        RasterCanvas canvas(40, 40, WHITE, 0, DRAWING_BATCH_POINTS, c.scale);
        ASSERT_EQ(canvas.Width(), c.size);
        ASSERT_EQ(canvas.Height(), c.size);
        const CanvasPoint from = AtPixel(10, 5), to = AtPixel(30, 5);
        Line(canvas, from, to, NEXT_COLOR);
        const int y = static_cast<int>(PixelOf(from.y, c.scale));
        Pixels expected;
        for (int x = static_cast<int>(PixelOf(from.x, c.scale));
             x <= static_cast<int>(PixelOf(to.x, c.scale)); ++x) {
            expected.insert({x, y});
        }
        EXPECT_EQ(Marked(canvas, NEXT_COLOR), expected);
    }
    // Drawn by threads or not, the scaled picture is the same.
    RasterCanvas threaded(101, 77, WHITE, 3, 1024, 1.5), alone(101, 77, WHITE, 0, 1024, 1.5);
    CallScript script({101, 77}, 99, true);
    for (int step = 0; step < 12000; ++step) {
        if (script.Step(threaded, alone)) {
            ASSERT_TRUE(SamePicture(threaded, alone)) << "at step " << step;
        }
    }
    EXPECT_TRUE(SamePicture(threaded, alone));
}

// The same calls, drawn by threads each in a band of rows and drawn on the
// calling thread at once, give the same picture pixel for pixel whenever it is
// looked at: later lines over earlier ones whatever their colors, erases in
// between, the picture complete at every look. Small batches keep the threads
// busy in a short script.
TEST(RasterCanvasThreads, DrawThePixelsOfTheCallingThread) {
    const struct {
        Size size;
        int threads;  // -1: as many as the canvas takes by itself
        bool crowded = false;
        std::size_t batchPoints = 1024;
    } cases[] = {
        {{101, 77}, 1},       {{101, 77}, 2},        {{101, 77}, 3},
        {{101, 77}, 8},       {{101, 77}, 77},       {{101, 77}, 500},
        {{30, 200}, 7},       {{473, 473}, -1},      {{101, 77}, 3, false, 1},
        {{101, 77}, 3, true}, {{200, 160}, 6, true}, {{473, 473}, -1, true, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.size.width << "x" << c.size.height << ", " << c.threads << " threads"
                     << (c.crowded ? ", crowded" : "") << ", batches of " << c.batchPoints);
        RasterCanvas threaded = MakeCanvas(c.size, c.threads, c.batchPoints);
        RasterCanvas alone = MakeCanvas(c.size);
        CallScript script(c.size, 20240 + static_cast<std::uint32_t>(c.threads), c.crowded);
        for (int step = 0; step < 12000; ++step) {
            if (script.Step(threaded, alone)) {
                ASSERT_TRUE(SamePicture(threaded, alone)) << "at step " << step;
            }
        }
        // Then a long stretch without a look, so that the threads get batch
        // after batch while the calls go on.
        for (int step = 0; step < 15000; ++step) {
            script.Step(threaded, alone);
        }
        ASSERT_TRUE(SamePicture(threaded, alone));
        EXPECT_EQ(threaded.Pen(), alone.Pen());
        // Lines still being drawn when the canvas goes away.
        for (int step = 0; step < 3000; ++step) {
            script.Step(threaded, alone);
        }
    }
}

// A load of a large model, batch after batch: red outlines pile up in the
// middle until nearly every line runs over red pixels only, and the threads
// pass those lines over before cutting them. Lines reach out of the red
// middle, a few outlines in other colors land in it now and then, one batch is
// of another color throughout, and the picture is erased once; the picture
// stays that of the calling thread throughout.
TEST(RasterCanvasThreads, LinesOverPixelsOfTheirColorPassedOver) {
    const Size size{200, 160};
    std::uint32_t seed = 7;
    const auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
    };
    // In the middle half, or now and then anywhere on the canvas or off it.
    const auto point = [&next, size] {
        const auto coordinate = [&next](int pixels) {
            const int twips = pixels * TWIPS_PER_PIXEL;
            return static_cast<float>(next(40) != 0 ? twips / 4 + next(twips / 2)
                                                    : next(3 * twips) - twips);
        };
        const float x = coordinate(size.width);
        return CanvasPoint{x, coordinate(size.height)};
    };
    for (const int threads : {2, 5}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        RasterCanvas threaded = MakeCanvas(size, threads, DRAWING_BATCH_POINTS);
        RasterCanvas alone = MakeCanvas(size);
        std::vector<CanvasPoint> points;
        // Some 34 batches of red, three of blue among them.
        for (int outline = 0; outline < 250'000; ++outline) {
            if (outline == 200'000) {
                threaded.Erase();
                alone.Erase();
            }
            points.resize(2 + static_cast<std::size_t>(next(5)));
            for (CanvasPoint& p : points) {
                p = point();
            }
            OutlineColor color = SCAN_COLOR;
            if (outline >= 60'000 && outline < 80'000) {
                color = NEXT_COLOR;
            } else if (next(3000) == 0) {
                color = next(2) == 0 ? SHOW_COLOR : PREV_COLOR;
            }
            threaded.ClosedOutline(points, color);
            alone.ClosedOutline(points, color);
            if (outline >= 100'000 && outline < 130'000 && outline % 2000 == 0) {
                // In red again, in the same batch, over the pixels it just
                // took from the red.
                threaded.ClosedOutline(points, PREV_COLOR);
                alone.ClosedOutline(points, PREV_COLOR);
                threaded.ClosedOutline(points, SCAN_COLOR);
                alone.ClosedOutline(points, SCAN_COLOR);
            }
            if (outline >= 100'000 && outline < 130'000 && outline % 1000 == 500) {
                // Looked at between those, so that the batch before each
                // one holds red only.
                ASSERT_TRUE(SamePicture(threaded, alone)) << "after outline " << outline;
            }
            if (outline % 20'000 == 19'999) {
                ASSERT_TRUE(SamePicture(threaded, alone)) << "after outline " << outline;
            }
        }
        EXPECT_TRUE(SamePicture(threaded, alone));
    }
}

// Outlines of many lines, cheap to note down and dearer to draw: the calls
// run far ahead of the threads, many more batches than the canvas holds at
// once, and the threads must still draw every batch whole and in order. The
// outlines cross the top rows over and over; every tenth one also marks a
// pixel of its own below them, so that a batch lost or drawn out of turn
// shows.
TEST(RasterCanvasThreads, CallsFarAheadOfTheDrawing) {
    const Size size{100, 82};
    const int crossed = 32;  // rows
    // Top to bottom and back, shifted a little from one outline to the next.
    std::vector<std::vector<CanvasPoint>> outlines(32, std::vector<CanvasPoint>(40));
    for (std::size_t shift = 0; shift < outlines.size(); ++shift) {
        for (std::size_t k = 0; k < outlines[shift].size(); ++k) {
            const double t = static_cast<double>((shift * 7 + k * 13) % 100);
            outlines[shift][k] = k % 2 == 0 ? AtPixel(t, 0.5) : AtPixel(99.5 - t, crossed - 0.5);
        }
    }
    const auto draw = [&](RasterCanvas& canvas) {
        const OutlineColor colors[] = {SCAN_COLOR, NEXT_COLOR, PREV_COLOR};
        for (int outline = 0; outline < 50'000; ++outline) {
            const OutlineColor color = colors[outline % 3];
            canvas.ClosedOutline(outlines[static_cast<std::size_t>(outline) % outlines.size()],
                                 color);
            if (outline % 10 == 0) {
                const int mark = outline / 10;
                const int row = crossed + mark / 100;
                canvas.ClosedOutline(std::vector<CanvasPoint>{AtPixel(mark % 100, row)}, color);
            }
        }
    };
    RasterCanvas threaded = MakeCanvas(size, 2, DRAWING_BATCH_POINTS);
    RasterCanvas alone = MakeCanvas(size);
    draw(threaded);
    draw(alone);
    EXPECT_TRUE(SamePicture(threaded, alone));
}

// An erase drops what was drawn before it, also lines that the threads have
// not yet drawn.
TEST(RasterCanvasThreads, EraseDropsWhatWasNotYetDrawn) {
    RasterCanvas canvas = MakeCanvas({200, 150}, 4);
    for (int k = 0; k < 20000; ++k) {
        Line(canvas, AtPixel(k % 200, 0), AtPixel(199 - k % 200, 149), NEXT_COLOR);
    }
    canvas.Erase();
    Line(canvas, AtPixel(10, 20), AtPixel(12, 20), SHOW_COLOR);
    EXPECT_EQ(Marked(canvas, SHOW_COLOR), (Pixels{{10, 20}, {11, 20}, {12, 20}}));
}

}  // namespace
}  // namespace quilmo
