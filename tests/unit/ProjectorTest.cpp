// Scaling of raw coordinates by the magnification, and the oblique projection
// from scaled coordinates to canvas twips.
#include <gtest/gtest.h>

#include "view/Projector.h"

namespace quilmo {
namespace {

// Ties go to the even neighbor on both sides of zero: 5 * 0.5 gives 2, where rounding halves away
// from zero would give 3. The scaled type is wider than the raw one because 32767 * 10 = 327670
// does not fit in 16 bits.
TEST(ScaleCoordinate, MultipliesAndRoundsHalvesToEven) {
    const struct {
        std::int16_t raw;
        float magnification;
        std::int32_t scaled;
    } cases[] = {
        {1, 0.5f, 0},
        {3, 0.5f, 2},
        {5, 0.5f, 2},
        {7, 0.5f, 4},
        {-1, 0.5f, 0},
        {-3, 0.5f, -2},
        {-5, 0.5f, -2},
        {32767, 0.5f, 16384},
        {-32768, 0.5f, -16384},
        {123, 1.0f, 123},
        {-7, 3.0f, -21},
        {32767, 10.0f, 327670},
        {-32768, 10.0f, -327680},
        {0, 10.0f, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScaleCoordinate(c.raw, c.magnification), c.scaled)
            << c.raw << " x " << c.magnification;
    }
}

// Each row follows x = 3548 + offsetX - sx / 2 - sz / 4 and y = 3548 + offsetY - sy / 2 + sz / 4.
// For 1, 1, 1 that is 3548 - 0.5 - 0.25 = 3547.25 and 3548 - 0.5 + 0.25 = 3547.75, so the
// divisions must keep their fractions. A float holds these quarters exactly, which allows the
// exact comparison below.
TEST(Project, LandsOnTheWorkedCanvasPositions) {
    const struct {
        std::int32_t sx, sy, sz;
        std::int16_t offsetX, offsetY;
        float x, y;
    } cases[] = {
        {0, 0, 0, 0, 0, 3548, 3548},
        {100, 0, 0, 0, 0, 3498, 3548},
        {0, 100, 0, 0, 0, 3548, 3498},
        {0, 0, 100, 0, 0, 3523, 3573},
        {1, 0, 1, 0, 0, 3547.25f, 3548.25f},
        {1, 1, 1, 0, 0, 3547.25f, 3547.75f},
        {0, 0, 0, 1000, -2000, 4548, 1548},
        // The offsets at their limits do not overflow.
        {0, 0, 0, 31000, -31000, 34548, -27452},
        {0, 0, 0, -31000, 31000, -27452, 34548},
        // Quarter twips at the far ends of the scaled range stay exact.
        {-32768, 32767, -32767, 0, 0, 28123.75f, -21027.25f},
        {327670, -327680, 327670, 31000, -31000, -211204.5f, 218305.5f},
    };
    for (const auto& c : cases) {
        ViewSettings view;
        view.CenterOffsetX = c.offsetX;
        view.CenterOffsetY = c.offsetY;
        const CanvasPoint p = Project(c.sx, c.sy, c.sz, view);
        EXPECT_EQ(p.x, c.x) << c.sx << "," << c.sy << "," << c.sz;
        EXPECT_EQ(p.y, c.y) << c.sx << "," << c.sy << "," << c.sz;
    }
}

// Scaled coordinates already carry the magnification. Applying 7 again would move x by 350 instead
// of 50, to 3198.
TEST(Project, IgnoresTheMagnification) {
    ViewSettings view;
    view.Magnification = 7.0f;
    EXPECT_EQ(Project(100, 0, 0, view), (CanvasPoint{3498, 3548}));
}

}  // namespace
}  // namespace quilmo
