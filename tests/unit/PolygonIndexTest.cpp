// The polygon index gives back every entry exactly as it was entered, however
// far apart its offsets lie, and packs the entries of dense files tightly.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/ModelBuilder.h"
#include "support/ModelGenerator.h"
#include "support/QuietCore.h"

namespace quilmo::test {
namespace {

std::vector<PolygonEntry> ReadBack(const PolygonIndex& index) {
    std::vector<PolygonEntry> entries;
    for (std::int64_t k = 1; k <= index.Entries(); ++k) {
        entries.push_back(index.Entry(k));
    }
    return entries;
}

void ExpectRoundTrip(const std::vector<PolygonEntry>& entries) {
    PolygonIndex index;
    for (const PolygonEntry& entry : entries) {
        index.Enter(entry);
    }
    ASSERT_EQ(index.Entries(), static_cast<std::int64_t>(entries.size()));
    const std::vector<PolygonEntry> back = ReadBack(index);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        ASSERT_EQ(back[k], entries[k]) << "entry " << k + 1;
    }
}

TEST(PolygonIndex, GivesBackEveryEntryExactly) {
    std::mt19937_64 random(7);
    struct Case {
        const char* name;
        std::vector<PolygonEntry> entries;
    };
    std::vector<Case> cases;
    {
        // Thousands of records after one point list, then the next.
        Case dense{"dense", {}};
        for (std::int64_t list = 0; list < 3; ++list) {
            for (std::int64_t r = 0; r < 4999; ++r) {
                dense.entries.push_back({list * 10000, list * 10000 + 8 + 2 * r});
            }
        }
        cases.push_back(dense);
    }
    {
        // Point lists past 2^32 and 2^40, records before their tag (negative
        // point counts) and far after it.
        Case far{"far", {}};
        std::int64_t list = (std::int64_t{1} << 32) - 70;
        for (int k = 0; k < 500; ++k) {
            list += static_cast<std::int64_t>(random() % (std::uint64_t{1} << (k % 41)));
            const std::int64_t gap = static_cast<std::int64_t>(random() % 403211) - 393210;
            far.entries.push_back({list, list + gap});
        }
        cases.push_back(far);
    }
    {
        // Anything at all, in no order: the extremes of 64 bits included.
        Case any{"any 64-bit values", {}};
        for (int k = 0; k < 300; ++k) {
            any.entries.push_back(
                {static_cast<std::int64_t>(random()), static_cast<std::int64_t>(random())});
        }
        any.entries.push_back({INT64_MIN, INT64_MAX});
        any.entries.push_back({INT64_MAX, INT64_MIN});
        cases.push_back(any);
    }
    for (const std::size_t size :
         {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{129}}) {
        Case partial{"blocks not full", {}};
        for (std::size_t k = 0; k < size; ++k) {
            partial.entries.push_back(
                {static_cast<std::int64_t>(k * 7), static_cast<std::int64_t>(k * 7 + 20)});
        }
        cases.push_back(partial);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.entries.size()) + " entries");
        ExpectRoundTrip(c.entries);
    }
}

TEST(PolygonIndex, EmptyAndReleaseStartOver) {
    PolygonIndex index;
    for (std::int64_t k = 0; k < 200; ++k) {
        index.Enter({k, k + 9});
    }
    index.Count = 200;
    index.Current = 5;
    for (const bool release : {false, true}) {
        release ? index.Release() : index.Empty();
        EXPECT_EQ(index.Entries(), 0);
        EXPECT_EQ(index.Count, 0);
        EXPECT_EQ(index.Current, 0);
        index.Enter({100, 90});
        EXPECT_EQ(index.Entry(1), (PolygonEntry{100, 90}));
    }
}

// Records every polygon a load accepts, as the listener is told of it.
class KeptEntries : public PolygonListener {
  public:
    void PolygonAccepted(const AcceptedPolygon& polygon) override {
        entries.push_back({polygon.PointListOffset, polygon.PolygonOffset});
    }
    std::vector<PolygonEntry> entries;
};

// The loads of generated files: the index holds what the load reported, and
// dense shapes take at most 4 bytes an entry, any shape at most 16.
TEST(PolygonIndex, HoldsWhatLoadsOfEveryShapeFoundCompactly) {
    for (const ModelShape shape : ALL_SHAPES) {
        SCOPED_TRACE(std::string(ShapeName(shape)));
        TempDir dir;
        const std::string path = (dir.Path() / "shape.mdl").string();
        // Two groups of the amplified shape hold 8 million polygons; the first
        // million show its packing.
        const bool amplified = shape == ModelShape::Amplified;
        ASSERT_FALSE(WriteModelFile(path, shape, 3, amplified ? 40000 : 2 << 20));
        // The ports of quilmo-cli: nothing logged per polygon.
        QuietCore quiet;
        quiet.core.SetPolygonLimit(amplified ? 1000000 : POLYGON_LIMIT);
        KeptEntries kept;
        quiet.core.SetPolygonListener(&kept);
        quiet.Load(path);
        ASSERT_FALSE(quiet.errors.last);
        EXPECT_EQ(quiet.errors.limit.has_value(), amplified);
        const PolygonIndex& index = quiet.core.Index();
        ASSERT_EQ(index.Entries(), static_cast<std::int64_t>(kept.entries.size()));
        EXPECT_EQ(ReadBack(index), kept.entries);
        if (kept.entries.size() > 10000) {
            const double perEntry =
                static_cast<double>(index.BytesHeld()) / static_cast<double>(kept.entries.size());
            EXPECT_LE(perEntry, amplified || shape == ModelShape::PackedRecords ? 4.0 : 16.0);
        }
    }
}

}  // namespace
}  // namespace quilmo::test
