// The two reads that fill the window's tables: a point list (points, color
// word, marker) and a polygon record with or without its check.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/ColorNames.h"
#include "model/PointRecords.h"
#include "support/ModelBuilder.h"

namespace quilmo::test {
namespace {

// A model file written to a temporary folder and opened.
class OpenModel {
  public:
    explicit OpenModel(const ModelBuilder& model) {
        const auto error = reader.Open(dir.Write("m.mdl", model));
        EXPECT_FALSE(error.has_value());
    }
    // Members are destroyed in reverse order, so the reader goes before the folder that holds its
    // file; declared the other way round, the folder would go first.
    TempDir dir;
    ModelReader reader;
};

constexpr std::int16_t kOld = 99;  // what an earlier list left in the slots

// Tables holding an earlier list of 12 points, all 99, as a load leaves them.
PointTables TablesFromAnEarlierList() {
    ModelBuilder earlier;
    earlier.Points6(std::vector<Point3>(12, Point3{kOld, kOld, kOld}), 0);
    OpenModel file(earlier);
    PointTables tables;
    ColorState color;
    ReadPointList(file.reader, 0, 1.0f, tables, color);
    return tables;
}

// In every row the color address is h + 8 + 6 * count, so 4 + 8 + 12 = 24 in the first. It takes 6
// bytes a point whatever the stride, and moves back with a negative count. Points start at h + 6,
// after a 4-byte tag and a 2-byte count.
TEST(ReadPointList, ReadsPointsColorWordAndMarkerAsLaidOut) {
    const struct {
        const char* what;
        std::function<void(ModelBuilder&)> build;
        std::int64_t h;
        float magnification;
        int stride;
        std::int16_t count;
        std::int64_t colorAddress;
        std::int16_t colorCode;
        char marker;
        std::vector<Point3> raw;     // slots 1..
        std::vector<Point3> scaled;  // slots 1..; empty: as raw
    } cases[] = {
        {"6-byte list of two: the gap is skipped, the color word follows",
         [](ModelBuilder& m) {
             // The header takes bytes 4 to 9 and the points 10 to 21. FF FF fills the gap at 22,
             // so a color word read there would come out as -1, not -4091. As -4091 is 0xF005, the
             // marker is its upper byte, 0xF0.
             m.Zeros(4).PointHeader(6, 2).Words({1, 2, 3, -4, 5, -6});
             m.Bytes({0xFF, 0xFF}).Int16(-4091);
         },
         4,
         1.0f,
         6,
         2,
         24,
         -4091,
         static_cast<char>(0xF0),
         {{1, 2, 3}, {-4, 5, -6}},
         {}},
        {"no points: the color word at h+8, the marker at h+9",
         [](ModelBuilder& m) {
             m.PointHeader(6, 0).Zeros(2).Bytes({0x05, 0x68});
         },
         0,
         1.0f,
         6,
         0,
         8,
         26629,
         'h',
         {},
         {}},
        {"12-byte list of three: the six bytes after each Z are not read",
         [](ModelBuilder& m) {
             m.PointHeader(12, 3);
             for (std::int16_t k = 1; k <= 3; ++k) {
                 m.Words({k, static_cast<std::int16_t>(-k), static_cast<std::int16_t>(10 * k)});
                 // The second point's record starts at 18, which puts 05 68 exactly at 26, the
                 // reported color address. A marker read from there would be 'h'; the expected
                 // blank shows that it isn't taken from the file at this stride.
                 m.Bytes({0x7F, 0x7F, 0x05, 0x68, 0x7F, 0x7F});
             }
         },
         0,
         1.0f,
         12,
         3,
         26,
         COLOR_TEXTURED,
         ' ',
         {{1, -1, 10}, {2, -2, 20}, {3, -3, 30}},
         {}},
        {"no tag: every point is the one at h+6, the color stays",
         [](ModelBuilder& m) {
             // With stride 0 the read position never moves past the first point, though the file
             // holds three. The color address, 28, lies past the file's 26 bytes; the code keeps
             // the 77 it had before the call, while the marker turns from 'x' to blank.
             m.Zeros(2).Int32(0).Int16(3).Words({7, 8, 9, 1, 1, 1, 2, 2, 2});
         },
         2,
         1.0f,
         0,
         3,
         28,
         77,
         ' ',
         {{7, 8, 9}, {7, 8, 9}, {7, 8, 9}},
         {}},
        {"count -1: the color word is the upper half of the tag",
         [](ModelBuilder& m) {
             // Address 8 - 6 = 2 lies inside the tag's own four bytes. The word there is 1 and its
             // upper byte 0, hence the marker '\0'. The three words after the header must not be
             // taken for a point.
             m.PointHeader(6, -1).Words({5, 5, 5});
         },
         0,
         1.0f,
         6,
         -1,
         2,
         1,
         '\0',
         {},
         {}},
        {"count -2: the color word lies before the file and reads as zero",
         [](ModelBuilder& m) {
             m.PointHeader(6, -2).Words({5, 5, 5});
         },
         0,
         1.0f,
         6,
         -2,
         -4,
         0,
         '\0',
         {},
         {}},
        {"count past the end: the missing points are zero",
         [](ModelBuilder& m) {
             // The file ends after 12 bytes, with the first of the three points. Slots 2 and 3 are
             // still written, with zeros, so they must not show the older 99.
             m.PointHeader(6, 3).Words({4, 5, 6});
         },
         0,
         1.0f,
         6,
         3,
         26,
         0,
         '\0',
         {{4, 5, 6}, {0, 0, 0}, {0, 0, 0}},
         {}},
        {"half magnification rounds halves to even",
         [](ModelBuilder& m) {
             // Each scaled value is a tie: 1.5 and 2.5 both go to 2, -1.5 to -2, 3.5 to 4, -0.5 to
             // 0 and 16383.5 to 16384. Raw times 0.5 is not a whole number here, so the row spells
             // out its scaled points.
             m.Points6({{3, 5, -3}, {7, -1, 32767}}, -4096);
         },
         0,
         0.5f,
         6,
         2,
         20,
         -4096,
         static_cast<char>(0xF0),
         {{3, 5, -3}, {7, -1, 32767}},
         {{2, 2, -2}, {4, 0, 16384}}},
        {"magnification 10 reaches past 16 bits",
         [](ModelBuilder& m) {
             m.Points6({{-32768, 32767, 1}}, -4096);
         },
         0,
         10.0f,
         6,
         1,
         14,
         -4096,
         static_cast<char>(0xF0),
         {{-32768, 32767, 1}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelBuilder model;
        c.build(model);
        OpenModel file(model);
        PointTables tables = TablesFromAnEarlierList();
        ColorState color{77, 'x'};
        const PointListInfo info = ReadPointList(file.reader, c.h, c.magnification, tables, color);
        EXPECT_EQ(info.Stride, c.stride);
        EXPECT_EQ(info.PointCount, c.count);
        EXPECT_EQ(info.ColorAddress, c.colorAddress);
        EXPECT_EQ(color.ColorCode, c.colorCode);
        EXPECT_EQ(color.TransparencyMarker, c.marker);

        const std::vector<Point3>& scaled = c.scaled.empty() ? c.raw : c.scaled;
        // A row without scaled points expects raw times magnification, which is exact for the
        // factors 1 and 10; a row with them already has the final values, so its factor is 1.
        const double factor = c.scaled.empty() ? c.magnification : 1.0;
        for (std::size_t k = 1; k <= c.raw.size(); ++k) {
            SCOPED_TRACE("slot " + std::to_string(k));
            EXPECT_EQ(tables.RawX(k), c.raw[k - 1].x);
            EXPECT_EQ(tables.RawY(k), c.raw[k - 1].y);
            EXPECT_EQ(tables.RawZ(k), c.raw[k - 1].z);
            EXPECT_EQ(tables.ScaledX(k), factor * scaled[k - 1].x);
            EXPECT_EQ(tables.ScaledY(k), factor * scaled[k - 1].y);
            EXPECT_EQ(tables.ScaledZ(k), factor * scaled[k - 1].z);
        }
        // Slots past the count keep the earlier list; slot 0 stays the origin.
        for (std::size_t k = c.raw.size() + 1; k <= 12; ++k) {
            EXPECT_EQ(tables.RawX(k), kOld) << "slot " << k;
            EXPECT_EQ(tables.ScaledZ(k), kOld) << "slot " << k;
        }
        // An OR is 0 only if all three parts are 0; in a sum, positive and negative values could
        // cancel out.
        EXPECT_EQ(tables.RawX(0) | tables.RawY(0) | tables.RawZ(0), 0);
        EXPECT_EQ(tables.ScaledX(0) | tables.ScaledY(0) | tables.ScaledZ(0), 0);
    }
}

// The second list has only 3 points, so slots 4 to 10 still belong to the first. Their scaled
// values must stay at magnification 1: slot 4 keeps X 4, where rescaling the whole table by 2
// would give 8.
TEST(ReadPointList, StaleSlotsKeepTheMagnificationTheyWereReadWith) {
    ModelBuilder model;
    std::vector<Point3> ten;
    for (std::int16_t k = 1; k <= 10; ++k) {
        ten.push_back({k, static_cast<std::int16_t>(-k), static_cast<std::int16_t>(3 * k)});
    }
    model.Points6(ten, 0);
    // Taken between the two writes, as the end of the first list is the offset where the second
    // one's header starts.
    const std::int64_t second = model.Here();
    model.Points6({{100, 200, 300}, {1, 2, 3}, {-5, -6, -7}}, 0);
    OpenModel file(model);
    PointTables tables;
    ColorState color;
    ReadPointList(file.reader, 0, 1.0f, tables, color);
    ReadPointList(file.reader, second, 2.0f, tables, color);
    EXPECT_EQ(tables.ScaledX(1), 200);
    EXPECT_EQ(tables.ScaledZ(3), -14);
    for (std::size_t k = 4; k <= 10; ++k) {
        const auto n = static_cast<std::int32_t>(k);
        EXPECT_EQ(tables.RawX(k), n);
        EXPECT_EQ(tables.ScaledX(k), n) << "slot " << k;
        EXPECT_EQ(tables.ScaledY(k), -n) << "slot " << k;
        EXPECT_EQ(tables.ScaledZ(k), 3 * n) << "slot " << k;
    }
    EXPECT_EQ(tables.ScaledX(0), 0);
    EXPECT_EQ(tables.RawX(0), 0);
}

TEST(ReadPointList, HoldsMoreThan512PointsWithoutDroppingAny) {
    ModelBuilder model;
    std::vector<Point3> points;
    for (int k = 1; k <= 600; ++k) {
        points.push_back({static_cast<std::int16_t>(k), 0, static_cast<std::int16_t>(-k)});
    }
    model.Points6(points, -4090);
    OpenModel file(model);
    PointTables tables;
    ColorState color;
    const PointListInfo info = ReadPointList(file.reader, 0, 1.0f, tables, color);
    EXPECT_EQ(info.ColorAddress, 8 + 6 * 600);
    EXPECT_EQ(color.ColorCode, -4090);
    // 600 points plus slot 0 need 601 slots. A failure must stop the test here, as the lines below
    // index up to slot 600.
    ASSERT_GE(tables.Slots(), 601u);
    EXPECT_EQ(tables.RawX(513), 513);
    EXPECT_EQ(tables.ScaledZ(600), -600);
}

std::vector<std::int16_t> WithLast(std::vector<std::int16_t> indices, std::int16_t last) {
    indices.push_back(last);
    return indices;
}

// With the check, a count passes from 1 to 50 and an index from 0 to 50. The bad index itself is
// stored and counted before the read stops: {3, 51, 2} fills slots 1 and 2, reports two indices
// read and leaves slot 3 at 77. Without the check the count alone decides how many are read, and
// zero or less reads none.
TEST(ReadVertexList, ChecksCountAndIndicesAndStopsAtTheFirstBadIndex) {
    constexpr std::int16_t kUnread = 77;
    const struct {
        const char* what;
        std::vector<std::int16_t> indices;
        std::int16_t count;
        bool check;
        bool passed;
        std::vector<std::int16_t> slots;  // slots 1.. afterwards; the rest stay unread
    } cases[] = {
        {"check: count 0 fails before any index", {5, 6}, 0, true, false, {}},
        {"check: count 51 fails before any index",
         std::vector<std::int16_t>(51, 1),
         51,
         true,
         false,
         {}},
        {"check: negative count fails", {5}, -1, true, false, {}},
        {"check: an index of 51 fails after its read", {3, 51, 2}, 3, true, false, {3, 51}},
        {"check: a negative index fails at once", {4, -1, 5}, 3, true, false, {4, -1}},
        {"check: indices 0, 50, 7 pass", {0, 50, 7}, 3, true, true, {0, 50, 7}},
        {"check: one vertex passes", {1}, 1, true, true, {1}},
        {"check: indices past the end of the file read as zero", {3}, 3, true, true, {3, 0, 0}},
        {"check: fifty vertices pass", std::vector<std::int16_t>(50, 50), 50, true, true,
         std::vector<std::int16_t>(50, 50)},
        {"check: the eighth index fails",
         {1, 2, 3, 4, 5, 6, 7, -32768},
         8,
         true,
         false,
         {1, 2, 3, 4, 5, 6, 7, -32768}},
        {"check: nine vertices pass", std::vector<std::int16_t>(9, 7), 9, true, true,
         std::vector<std::int16_t>(9, 7)},
        {"check: the ninth index fails, the tenth stays unread",
         {1, 1, 1, 1, 1, 1, 1, 1, 51, 2},
         12,
         true,
         false,
         {1, 1, 1, 1, 1, 1, 1, 1, 51}},
        {"check: the last of fifty fails", WithLast(std::vector<std::int16_t>(49, 2), 51), 50, true,
         false, WithLast(std::vector<std::int16_t>(49, 2), 51)},
        {"check: indices past the count are not read", {1, 2, 51}, 2, true, true, {1, 2}},
        {"no check: count 0 reads nothing", {5, 6}, 0, false, true, {}},
        {"no check: negative count reads nothing", {5, 6}, -3, false, true, {}},
        {"no check: any index is taken", {51, -7, 600}, 3, false, true, {51, -7, 600}},
    };
    // Each record at the end of its file, and followed by indices that would
    // fail, which the read must not take for its own.
    for (const bool followed : {false, true}) {
        for (const auto& c : cases) {
            // This row relies on the file ending after its first index to get zeros for the other
            // two; added data would be read instead. It is picked by the words in its name, so
            // renaming the row would break the skip.
            if (followed && std::string(c.what).find("past the end") != std::string::npos) {
                continue;
            }
            SCOPED_TRACE(std::string(c.what) +
                         (followed ? ", more data after it" : ", at the end"));
            ModelBuilder model;
            model.Polygon(c.indices, c.count);
            if (followed) {
                // 999 is above the index limit of 50, so a checked read that ran past its count
                // would fail or show up in the slots.
                model.Repeat16(64, 999);
            }
            OpenModel file(model);
            VertexList vertices;
            // No row expects 77 in a slot, so a slot still holding it was not written.
            for (std::size_t k = 0; k < vertices.Slots(); ++k) {
                vertices[k] = kUnread;
            }
            const VertexListRead read = ReadVertexList(file.reader, 0, c.check, vertices);
            EXPECT_EQ(read.VertexCount, c.count);
            // The result is compared only for checked reads; the true in the unchecked rows is not
            // tested.
            if (c.check) {
                EXPECT_EQ(read.Passed, c.passed);
            }
            EXPECT_EQ(static_cast<std::size_t>(read.IndicesRead), c.slots.size());
            for (std::size_t k = 1; k <= c.slots.size(); ++k) {
                EXPECT_EQ(vertices[k], c.slots[k - 1]) << "slot " << k;
            }
            for (std::size_t k = c.slots.size() + 1; k <= 60; ++k) {
                EXPECT_EQ(vertices[k], kUnread) << "slot " << k;
            }
        }
    }
}

TEST(ReadVertexList, WithoutTheCheckHoldsMoreThan512Indices) {
    ModelBuilder model;
    // Writes the count 600 with no indices of its own; the calls chained to it append them. The
    // last differs from the rest so that slot 600 shows the final index landed in its place.
    model.Polygon(std::vector<std::int16_t>{}, 600)
        .Repeat16(599, 3)
        .Int16(9);  // the 600th index is 9
    OpenModel file(model);
    VertexList vertices;
    const VertexListRead read = ReadVertexList(file.reader, 0, false, vertices);
    EXPECT_EQ(read.VertexCount, 600);
    ASSERT_GE(vertices.Slots(), 601u);
    EXPECT_EQ(vertices[513], 3);
    EXPECT_EQ(vertices[600], 9);
}

}  // namespace
}  // namespace quilmo::test
