// Filled pictures: each polygon in its color with a darker outline, the
// nearer of two overlapping polygons over the farther in the window's
// projection, whichever is drawn first.
#include <gtest/gtest.h>

#include <optional>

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

}  // namespace
}  // namespace quilmo
