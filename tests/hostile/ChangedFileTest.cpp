// A model file that changes between a load and a recall: truncated, grown,
// overwritten with other bytes, shifted, or given records whose vertex counts
// and indices the load would never have accepted. The recall reads what is
// there, bytes past the end reading as zero, and draws what it read; it never
// crashes. (A file deleted or replaced by something unreadable is refused:
// RefusedPathTest.)
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "support/FakePorts.h"
#include "support/ModelBuilder.h"

namespace quilmo::test {
namespace {

// Canvas places of the triangle's points and of the origin, at magnification
// 1 and center offset 0.
constexpr CanvasPoint kPoint1{3498, 3548};  // (100, 0, 0)
constexpr CanvasPoint kPoint2{3548, 3498};  // (0, 100, 0)
constexpr CanvasPoint kPoint3{3523, 3573};  // (0, 0, 100)
constexpr CanvasPoint kOrigin{3548, 3548};  // (0, 0, 0), and every index that names no point

using Bytes = std::vector<std::uint8_t>;

void PutInt16(Bytes& bytes, std::size_t offset, std::int16_t value) {
    bytes.at(offset) = static_cast<std::uint8_t>(value & 0xFF);
    bytes.at(offset + 1) = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// A run of equal outline points, so that outlines of thousands of points stay
// short to write down.
struct Run {
    std::size_t times;
    CanvasPoint point;
};

std::vector<CanvasPoint> Expand(const std::vector<Run>& runs) {
    std::vector<CanvasPoint> points;
    for (const Run& run : runs) {
        points.insert(points.end(), run.times, run.point);
    }
    return points;
}

// The closed outline the canvas got: the pen at P(1), a line to each further
// point, the closing line back to P(1), all in one color.
void ExpectOutline(const std::vector<CanvasCall>& calls, const std::vector<CanvasPoint>& points,
                   OutlineColor color) {
    ASSERT_EQ(calls.size(), points.size() + 1);
    EXPECT_EQ(calls[0], (CanvasCall{CanvasCall::SetPen, points[0], {}}));
    for (std::size_t k = 1; k < points.size(); ++k) {
        ASSERT_EQ(calls[k], (CanvasCall{CanvasCall::LineTo, points[k], color}))
            << "point " << k + 1;
    }
    EXPECT_EQ(calls.back(), (CanvasCall{CanvasCall::LineTo, points[0], color}));
}

struct Change {
    const char* name;
    std::function<void(Bytes&)> apply;
    std::vector<Run> outline;  // what "Next Poly" draws afterwards
    const char* colorName;     // Label11
    const char* colorAddress;  // Label13
};

const Change kChanges[] = {
    {"Unchanged", [](Bytes&) {}, {{1, kPoint1}, {1, kPoint2}, {1, kPoint3}}, "Black", " 26"},
    // No tag, no count, no record: the vertex list and the tables keep what the
    // load left, and the one point drawn is the one vertex slot 1 still names.
    {"TruncatedToNothing", [](Bytes& b) { b.clear(); }, {{1, kPoint1}}, "Black", " 8"},
    // The points cut after the first X and Y; the color word and the record are
    // past the end.
    {"TruncatedInsideThePoints", [](Bytes& b) { b.resize(10); }, {{1, kPoint1}}, "Unknown", " 26"},
    {"TruncatedInsideTheIndices",
     [](Bytes& b) { b.resize(44); },
     {{1, kPoint1}, {2, kOrigin}},
     "Black",
     " 26"},
    {"Grown",
     [](Bytes& b) {
         ModelBuilder more;
         more.Points6({{7, 7, 7}}, -4091).Polygon({1, 1, 1});
         b.insert(b.end(), more.Data().begin(), more.Data().end());
     },
     {{1, kPoint1}, {1, kPoint2}, {1, kPoint3}},
     "Black",
     " 26"},
    // Every byte 0xFF: no tag, a point count of -1 (color address 2), a vertex
    // count of -1.
    {"OverwrittenWithOtherBytes",
     [](Bytes& b) { std::fill(b.begin(), b.end(), 0xFF); },
     {{1, kPoint1}},
     "Black",
     " 2"},
    // One byte put in front: at 0 there is no tag any more, the count reads 768,
    // every point is (25600, 0, 0), and the record claims 768 vertices with the
    // indices 256, 512, 768 and then zeros past the end.
    {"ShiftedByOneByte",
     [](Bytes& b) { b.insert(b.begin(), 0); },
     {{3, {-9252, 3548}}, {765, kOrigin}},
     "Black",
     " 4616"},
    {"VertexCount512",
     [](Bytes& b) { PutInt16(b, 30, 512); },
     {{1, kPoint1}, {1, kPoint2}, {1, kPoint3}, {509, kOrigin}},
     "Black",
     " 26"},
    {"VertexCount513",
     [](Bytes& b) { PutInt16(b, 30, 513); },
     {{1, kPoint1}, {1, kPoint2}, {1, kPoint3}, {510, kOrigin}},
     "Black",
     " 26"},
    {"VertexCount32767",
     [](Bytes& b) { PutInt16(b, 30, 32767); },
     {{1, kPoint1}, {1, kPoint2}, {1, kPoint3}, {32764, kOrigin}},
     "Black",
     " 26"},
    {"VertexCountMinus1", [](Bytes& b) { PutInt16(b, 30, -1); }, {{1, kPoint1}}, "Black", " 26"},
    {"VertexCountMinus32768",
     [](Bytes& b) { PutInt16(b, 30, -32768); },
     {{1, kPoint1}},
     "Black",
     " 26"},
    {"NegativeIndices",
     [](Bytes& b) {
         PutInt16(b, 42, -1);
         PutInt16(b, 44, -32768);
     },
     {{2, kOrigin}, {1, kPoint3}},
     "Black",
     " 26"},
    // Slot 60 exists but no point list ever wrote it; 513 and 32767 name no slot.
    {"IndicesNamingNoPoint",
     [](Bytes& b) {
         PutInt16(b, 42, 60);
         PutInt16(b, 44, 513);
         PutInt16(b, 46, 32767);
     },
     {{3, kOrigin}},
     "Black",
     " 26"},
    // The tag replaced by a 12-byte tag: the points are read 12 bytes apart, so
    // point 2 is the old point 3 and point 3 is (3, 0, 0) from the record.
    {"TagOfTheOtherKind",
     [](Bytes& b) { b[0] = 0x29; },
     {{1, kPoint1}, {1, kPoint3}, {1, {3546.5f, 3548}}},
     "Textured",
     ""},
};

void PrintTo(const Change& change, std::ostream* out) {
    *out << change.name;
}

class ChangedFile : public ::testing::TestWithParam<Change> {};

TEST_P(ChangedFile, RecallReadsWhatIsThere) {
    TempDir dir;
    const std::string path = dir.Write("model.mdl", Triangle());
    CoreHarness h;
    h.Load(path);
    ASSERT_EQ(h.core.Count(), 1);

    Bytes bytes = Triangle().Data();
    GetParam().apply(bytes);
    WriteFile(path, bytes);
    h.ResetLogs();
    h.core.Next();

    EXPECT_TRUE(h.errors.errors.empty());
    ExpectOutline(h.canvas.calls, Expand(GetParam().outline), NEXT_COLOR);
    EXPECT_EQ(h.core.Text(Field::Label2), " 1");
    EXPECT_EQ(h.core.Text(Field::Label3), " 28");
    EXPECT_EQ(h.core.Text(Field::Label7), " 0");
    EXPECT_EQ(h.core.Text(Field::Label11), GetParam().colorName);
    EXPECT_EQ(h.core.Text(Field::Label13), GetParam().colorAddress);
    EXPECT_EQ(h.beeper.count, 50);

    // The index still names the polygon; the other recalls and a new load run.
    h.core.Previous();
    h.core.Show("1");
    EXPECT_EQ(h.core.Current(), 1);
    EXPECT_EQ(h.core.Text(Field::Text1), "1");
    h.core.Scan();
    EXPECT_TRUE(h.errors.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Hostile, ChangedFile, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// A record changed after the load to name, as its third vertex, a slot past
// its list's count: the recall draws what the slot holds. The long list's
// last point is (600, 0, 0).
struct SlotChange {
    const char* name;
    int longList;        // points in the list at 0, which has polygon 1
    bool triangleAfter;  // a triangle's list and polygon follow, and its record is changed
    std::int16_t index;  // the changed record's third index
    // The polygons recalled in turn with Show, and the third point each draws.
    std::vector<std::pair<const char*, CanvasPoint>> recalls;
};

constexpr CanvasPoint kPoint600{3248, 3548};  // (600, 0, 0)

const SlotChange kSlotChanges[] = {
    // An index above 512 names a point once a point list of more than 512
    // points has filled that slot.
    {"IndexAbove512DrawsThePointOfALongList", 513, false, 513, {{"1", kPoint600}}},
    // A load reads only the points that a polygon record can name (slots 1 to
    // 50); slots above 50 keep what they held before the load, here nothing,
    // and the recall draws the origin, not a point of an earlier list. A
    // recall reads its whole list: after one of polygon 1, slot 60 holds that
    // list's point 60.
    {"IndexAbove50DrawsWhatTheSlotHeldBeforeTheLoad",
     60,
     true,
     60,
     {{"2", kOrigin}, {"1", kPoint3}, {"2", kPoint600}}},
};

TEST(ChangedFileSlots, AnIndexPastItsListsCountDrawsWhatTheSlotHolds) {
    for (const SlotChange& c : kSlotChanges) {
        SCOPED_TRACE(c.name);
        std::vector<Point3> points(static_cast<std::size_t>(c.longList));
        std::copy(kTrianglePoints.begin(), kTrianglePoints.end(), points.begin());
        points.back() = {600, 0, 0};
        ModelBuilder model;
        model.Points6(points, -4096);
        if (c.triangleAfter) {
            model.Polygon({1, 2, 3}).Points6(kTrianglePoints, -4096);
        }
        const std::int64_t record = model.Here();
        model.Polygon({1, 2, 3});
        TempDir dir;
        const std::string path = dir.Write("model.mdl", model);
        CoreHarness h;
        h.Load(path);
        ASSERT_EQ(h.core.Count(), c.triangleAfter ? 2 : 1);

        Bytes bytes = model.Data();
        PutInt16(bytes, static_cast<std::size_t>(record + 18), c.index);
        WriteFile(path, bytes);
        for (const auto& [polygon, third] : c.recalls) {
            SCOPED_TRACE(std::string("Show ") + polygon);
            h.ResetLogs();
            h.core.Show(polygon);
            ExpectOutline(h.canvas.calls, {kPoint1, kPoint2, third}, SHOW_COLOR);
        }
    }
}

// A file cut short by another program while a load walks it (a download
// restarted, a save that truncates first): the load reads what it can and
// ends as a load ends, instead of the process dying on a read of bytes that
// are gone. Run in a child process, which a crash ends without ending the
// suite.
class TruncateOnFirstPolygon : public PolygonListener {
  public:
    TruncateOnFirstPolygon(std::string path, std::int64_t length)
        : path_(std::move(path)), length_(length) {}
    void PolygonAccepted(const AcceptedPolygon&) override {
        if (!done_) {
            std::filesystem::resize_file(path_, static_cast<std::uintmax_t>(length_));
            done_ = true;
        }
    }

  private:
    std::string path_;
    std::int64_t length_;
    bool done_ = false;
};

TEST(ChangedDuringLoadDeathTest, TruncatedWhileTheLoadRunsEndsTheLoad) {
    ModelBuilder model = Triangle();
    model.At(64 * 1024).Points6({{1, 2, 3}, {4, 5, 6}}, -4091).Polygon({1, 2});
    model.At(128 * 1024).Points6({{7, 8, 9}}, -4090).Polygon({1, 1, 1});
    TempDir dir;
    const std::string path = dir.Write("model.mdl", model);

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CoreHarness h;
            TruncateOnFirstPolygon cut(path, 48);
            h.core.SetPolygonListener(&cut);
            h.Load(path);
            const bool ended = h.beeper.count == 50 && h.core.NavigationEnabled() &&
                               h.core.Count() >= 1 && h.errors.errors.empty();
            // The child ran the test from its start and made a folder of its
            // own, which _Exit would leave behind.
            std::filesystem::remove_all(dir.Path());
            std::_Exit(ended ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quilmo::test
