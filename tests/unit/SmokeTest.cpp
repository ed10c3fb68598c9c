/*
 * Loads one small model through a fresh harness and checks the count, the polygon's offset, the
 * color name and the beeps, a quick sign that loading works at all.
 */
#include <gtest/gtest.h>

#include "support/FakePorts.h"
#include "support/ModelBuilder.h"

namespace quilmo::test {
namespace {

TEST(Load, FindsOneTriangleAfterItsPointList) {
    TempDir dir;
    ModelBuilder model;
    model.Points6({{100, 0, 0}, {0, 100, 0}, {0, 0, 100}}, -4096).Polygon({1, 2, 3});
    CoreHarness h;
    h.Load(dir.Write("a.mdl", model));
    EXPECT_EQ(h.core.Count(), 1);
    EXPECT_EQ(h.core.Text(Field::Label3), " 28");
    EXPECT_EQ(h.core.Text(Field::Label11), "Black");
    EXPECT_EQ(h.beeper.count, 50);
}

}  // namespace
}  // namespace quilmo::test
