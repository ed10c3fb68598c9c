// A load or recall that runs out of memory ends as a refused one does: the
// error report names the path and the operation, nothing claims a finished
// load, a load's picture is erased, and the viewer goes on to serve the next
// operation as usual.
#include <gtest/gtest.h>

#include <new>

#include "support/FakePorts.h"
#include "support/ModelBuilder.h"

namespace quilmo::test {
namespace {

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
    model.Points6({{100, 0, 0}, {0, 100, 0}, {0, 0, 100}}, -4096)
        .Polygon({1, 2, 3})
        .Polygon({3, 2, 1})
        .Polygon({2, 3, 1});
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

}  // namespace
}  // namespace quilmo::test
