// Filled pictures: each polygon in its color with a darker outline, the
// nearer of two overlapping polygons over the farther in the window's
// projection, whichever is drawn first.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>

#include "cli/HeadlessPorts.h"
#include "cli/ModelColors.h"
#include "model/Palette.h"
#include "support/ModelBuilder.h"
#include "ui/ViewerCore.h"
#include "view/PolygonFill.h"
#include "view/Projector.h"
#include "view/RasterCanvas.h"

namespace quilmo {
namespace {

constexpr raster::Rgb kWhite = 0xffffffff;
constexpr raster::Rgb kRed = 0xffff0000, kBlue = 0xff0000ff;

// A square of pixels [from, to) each way, in twips.
std::vector<FillPoint> Square(float from, float to, float nearness) {
    const float a = from * TWIPS_PER_PIXEL, b = to * TWIPS_PER_PIXEL;
    return {{{a, a}, nearness}, {{b, a}, nearness}, {{b, b}, nearness}, {{a, b}, nearness}};
}

TEST(PolygonFill, TheNearerOfTwoOverlappingPolygonsShowsWhereTheyOverlap) {
    for (const bool nearerFirst : {true, false}) {
        SCOPED_TRACE(nearerFirst ? "nearer drawn first" : "nearer drawn last");
        RasterCanvas canvas(40, 40, kWhite, 0);
        PolygonFill fill(canvas);
        const auto nearer = Square(5, 25, 100.0f), farther = Square(15, 35, -100.0f);
        if (nearerFirst) {
            fill.Polygon(nearer, kRed);
            fill.Polygon(farther, kBlue);
        } else {
            fill.Polygon(farther, kBlue);
            fill.Polygon(nearer, kRed);
        }
        EXPECT_EQ(canvas.Pixel(20, 20), kRed);  // both cover it
        EXPECT_EQ(canvas.Pixel(10, 10), kRed);
        EXPECT_EQ(canvas.Pixel(30, 30), kBlue);
        EXPECT_EQ(canvas.Pixel(2, 2), kWhite);
        // The outline, darker, on the polygon's edge; the farther one's hidden
        // where the nearer covers it.
        EXPECT_EQ(canvas.Pixel(5, 12), OutlineShadeOf(kRed));
        EXPECT_EQ(canvas.Pixel(35, 30), OutlineShadeOf(kBlue));
        EXPECT_EQ(canvas.Pixel(15, 20), kRed);
    }
}

// A polygon that slants in depth through a flat one shows where it is the
// nearer, its part behind hidden, whichever is drawn first; of two at the
// same nearness, the later shows.
TEST(PolygonFill, PolygonsThatCrossInDepthEachShowWhereTheyAreNearer) {
    for (const bool slantFirst : {true, false}) {
        SCOPED_TRACE(slantFirst ? "slanting one drawn first" : "slanting one drawn last");
        RasterCanvas canvas(40, 40, kWhite, 0);
        PolygonFill fill(canvas);
        const float a = 5 * TWIPS_PER_PIXEL, b = 35 * TWIPS_PER_PIXEL;
        // From 100 behind the flat one at its left edge to 100 before it at its right.
        const FillPoint slant[] = {
            {{a, a}, -100.0f}, {{b, a}, 100.0f}, {{b, b}, 100.0f}, {{a, b}, -100.0f}};
        const auto flat = Square(5, 35, 0.0f);
        if (slantFirst) {
            fill.Polygon(slant, kRed);
            fill.Polygon(flat, kBlue);
        } else {
            fill.Polygon(flat, kBlue);
            fill.Polygon(slant, kRed);
        }
        for (const int y : {10, 20, 30}) {
            EXPECT_EQ(canvas.Pixel(10, y), kBlue) << "row " << y;
            EXPECT_EQ(canvas.Pixel(18, y), kBlue) << "row " << y;
            EXPECT_EQ(canvas.Pixel(22, y), kRed) << "row " << y;
            EXPECT_EQ(canvas.Pixel(30, y), kRed) << "row " << y;
        }
        // At the same nearness, the one drawn later shows.
        fill.Polygon(Square(12, 17, 0.0f), kRed);
        EXPECT_EQ(canvas.Pixel(14, 14), kRed);
    }
}

// A line and a point in their own color; a see-through fill mixes with what
// is beneath.
TEST(PolygonFill, LinesPointsAndSeeThroughFills) {
    RasterCanvas canvas(20, 20, 0x00000000, 0);
    PolygonFill fill(canvas);
    const float t = TWIPS_PER_PIXEL;
    const FillPoint line[] = {{{2 * t, 3 * t}, 0}, {{12 * t, 3 * t}, 0}};
    const FillPoint point[] = {{{15 * t, 15 * t}, 0}};
    fill.Polygon(line, kBlue);
    fill.Polygon(point, kRed);
    fill.Polygon(Square(5, 10, 0), 0x80ffffff);
    EXPECT_EQ(canvas.Pixel(7, 3), kBlue);
    EXPECT_EQ(canvas.Pixel(15, 15), kRed);
    EXPECT_EQ(canvas.Pixel(7, 7), 0x80ffffffu);  // on see-through, as it is
    EXPECT_EQ(canvas.Pixel(0, 19), 0x00000000u);
}

// A load filled as render --style filled fills it: two quads of two colors,
// one in front (greater Z, toward the viewer) of the other where they
// overlap on the canvas.
TEST(PolygonFill, ALoadFillsEachPolygonInItsPointListsColorNearerOverFarther) {
    for (const bool nearerFirst : {true, false}) {
        SCOPED_TRACE(nearerFirst ? "nearer in the file first" : "nearer in the file last");
        test::ModelBuilder model;
        const auto quad = [](std::int16_t z) {
            return std::vector<test::Point3>{
                {-800, -800, z}, {800, -800, z}, {800, 800, z}, {-800, 800, z}};
        };
        // Red at Z 400, Blue at Z -400: the same square, the Red one drawn
        // 200 twips down and to the left.
        const auto red = [&] { model.Points6(quad(400), -4091).Polygon({1, 2, 3, 4}); };
        const auto blue = [&] { model.Points6(quad(-400), -4089).Polygon({1, 2, 3, 4}); };
        nearerFirst ? (red(), blue()) : (blue(), red());
        const test::TempDir dir;
        const std::string file = dir.Write("two.mdl", model);

        constexpr int kPixels = CANVAS_SIZE / TWIPS_PER_PIXEL;
        RasterCanvas canvas(kPixels, kPixels, kWhite, 0);
        cli::BlankCanvas blank;
        cli::QuietStatus status;
        cli::CountingBeeper beeper;
        cli::KeptErrors errors;
        ViewerCore core(blank, status, beeper, errors);
        core.InitWindow();
        cli::PointListColors colors;
        ASSERT_FALSE(colors.Open(file));
        PolygonFill fill(canvas);
        cli::FilledPolygons filling(fill, colors, core.Settings());
        core.SetPolygonListener(&filling);
        core.ChooseFile(file);
        core.Scan();
        ASSERT_EQ(core.Count(), 2);

        const auto colorOf = [](const char* name) {
            for (const PaletteColor& color : Palette()) {
                if (color.Name == name) {
                    return cli::PixelColorOf(color);
                }
            }
            return raster::Rgb{0};
        };
        const int middle = CANVAS_CENTER / TWIPS_PER_PIXEL;
        EXPECT_EQ(canvas.Pixel(middle, middle), colorOf("Red"));             // both cover it
        EXPECT_EQ(canvas.Pixel(middle + 30, middle - 30), colorOf("Blue"));  // Blue's alone
        EXPECT_EQ(canvas.Pixel(middle - 30, middle + 30), colorOf("Red"));
        EXPECT_EQ(canvas.Pixel(3, 3), kWhite);
    }
}

// A triangle is filled at every pixel whose middle lies inside it, whatever
// its shape: slivers, long thin ones across the picture, ones reaching far
// past it. Its outline may cover some of those pixels; no pixel outside
// takes the fill.
TEST(PolygonFill, ATriangleFillsEveryPixelWhoseMiddleLiesInside) {
    constexpr int kWidth = 61, kHeight = 47;
    const float t = TWIPS_PER_PIXEL;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> near(-20.0f, 80.0f), far(-3000.0f, 3000.0f);
    struct Case {
        const char* name;
        std::vector<std::array<float, 2>> corners;  // in pixels; empty: random
    };
    const Case cases[] = {
        {"wide and flat", {{-5.2f, 10.3f}, {70.7f, 12.9f}, {30.1f, 11.4f}}},
        {"tall and thin", {{30.2f, -8.1f}, {31.9f, 60.6f}, {30.7f, 20.2f}}},
        {"a sliver across", {{0.3f, 0.4f}, {60.6f, 46.2f}, {60.9f, 46.8f}}},
        {"far past the picture", {{-2900.0f, 10.0f}, {3100.0f, 30.0f}, {40.0f, 2500.0f}}},
        {"random", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int rounds = c.corners.empty() ? 300 : 1;
        for (int round = 0; round < rounds; ++round) {
            std::array<std::array<double, 2>, 3> p{};
            for (int k = 0; k < 3; ++k) {
                if (!c.corners.empty()) {
                    p[k] = {c.corners[k][0], c.corners[k][1]};
                } else {
                    auto& pick = round % 3 == 0 ? far : near;
                    p[k] = {pick(random), pick(random)};
                }
            }
            RasterCanvas canvas(kWidth, kHeight, kWhite, 0);
            PolygonFill fill(canvas);
            std::vector<FillPoint> corners;
            for (const auto& [x, y] : p) {
                corners.push_back({{static_cast<float>(x) * t, static_cast<float>(y) * t}, 0.0f});
            }
            fill.Polygon(corners, kRed);
            // Orientation tests of the middle against each edge, in the
            // corners' own float values as pixels.
            std::array<std::array<double, 2>, 3> q{};
            for (int k = 0; k < 3; ++k) {
                q[k] = {corners[k].at.x / t, corners[k].at.y / t};
            }
            const auto side = [&](int k, double x, double y) {
                const auto& a = q[k];
                const auto& b = q[(k + 1) % 3];
                return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
            };
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const double px = x + 0.5, py = y + 0.5;
                    const double s0 = side(0, px, py), s1 = side(1, px, py), s2 = side(2, px, py);
                    // Clearly inside or clearly outside; the middles on an
                    // edge, to rounding, are left to the outline.
                    const double margin = 1e-6;
                    const bool inside = (s0 > margin && s1 > margin && s2 > margin) ||
                                        (s0 < -margin && s1 < -margin && s2 < -margin);
                    const bool outside = (s0 < -margin || s1 < -margin || s2 < -margin) &&
                                         (s0 > margin || s1 > margin || s2 > margin);
                    const raster::Rgb shown = canvas.Pixel(x, y);
                    if (inside) {
                        EXPECT_TRUE(shown == kRed || shown == OutlineShadeOf(kRed))
                            << "pixel " << x << "," << y << " of round " << round;
                    } else if (outside) {
                        EXPECT_NE(shown, kRed)
                            << "pixel " << x << "," << y << " of round " << round;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace quilmo
