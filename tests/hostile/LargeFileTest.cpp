// A sparse file of more than 4 GiB, with a point list and its record just
// past 2^31 and another pair past 2^32: the load finds both, and the fields of
// the load, of the recalls and of quilmo-cli scan show the offsets in full.
// The file is all holes but for the two pieces, so it costs no disk. And the
// memory of quilmo-cli scan, the file's mapping included, whatever the size
// of the file: over a sparse file of 64 GiB and a model-like one of 256 MiB.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/FakePorts.h"
#include "support/ModelBuilder.h"
#include "support/ModelGenerator.h"

namespace quilmo::test {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;

constexpr std::int64_t kFirstList = (std::int64_t{1} << 31) - 16;   // 2147483632
constexpr std::int64_t kSecondList = (std::int64_t{1} << 32) + 16;  // 4294967312
constexpr std::int64_t kLength = (std::int64_t{1} << 32) + 4096;

class LargeSparseFile : public ::testing::Test {
  protected:
    void SetUp() override {
        ModelBuilder second;
        second.Points6({{0, 0, 100}, {0, 100, 0}, {100, 0, 0}}, -4089).Polygon({3, 2, 1});
        if (!WriteSparseFile(path, kLength,
                             {{kFirstList, Triangle(-4091)}, {kSecondList, second}})) {
            GTEST_SKIP() << "the temporary folder's file system keeps no holes; a " << kLength
                         << "-byte file would take real disk";
        }
    }
    TempDir dir;
    std::string path = (dir.Path() / "large.mdl").string();
};

TEST_F(LargeSparseFile, OffsetsPast2To31And2To32ShowInFull) {
    CoreHarness h;
    // The fields after the load and after each "Next Poly".
    const struct {
        const char* step;
        const char* label2;
        const char* label3;
        const char* label7;
        const char* label11;
        const char* label13;
    } steps[] = {
        {"load", " 2", " 4294967340", " 4294967312", "Blue", " 4294967338"},
        {"next", " 1", " 2147483660", " 2147483632", "Red", " 2147483658"},
        {"next again", " 2", " 4294967340", " 4294967312", "Blue", " 4294967338"},
    };
    h.Load(path);
    ASSERT_EQ(h.core.Count(), 2);
    for (std::size_t k = 0; k < std::size(steps); ++k) {
        const auto& s = steps[k];
        SCOPED_TRACE(s.step);
        if (k > 0) {
            h.core.Next();
        }
        EXPECT_TRUE(h.errors.errors.empty());
        EXPECT_EQ(h.core.Text(Field::Label2), s.label2);
        EXPECT_EQ(h.core.Text(Field::Label3), s.label3);
        EXPECT_EQ(h.core.Text(Field::Label7), s.label7);
        EXPECT_EQ(h.core.Text(Field::Label11), s.label11);
        EXPECT_EQ(h.core.Text(Field::Label13), s.label13);
    }
}

TEST_F(LargeSparseFile, CliScanListsTheFullOffsets) {
    const ChildEnd run = RunQuilmoCli({"scan", "--list", path});
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.ExitStatus(), 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Polygons found: 2"));
    EXPECT_THAT(run.out, HasSubstr("Addr. Poly = 4294967340"));
    EXPECT_THAT(run.out, HasSubstr("Addr. Pts. = 4294967312"));
    EXPECT_THAT(run.out, HasSubstr("Color Addr. = 4294967338"));
    EXPECT_THAT(run.out, HasSubstr("2147483632  2147483660"));
    EXPECT_THAT(run.out, HasSubstr("4294967312  4294967340"));
}

// The most a load may hold resident, the mapped file included, whatever the
// file's size.
constexpr long kPeakBoundKiB = 320 * 1024;

// quilmo-cli scan --list of `path` in a child of its own, with its peak
// resident memory.
ChildEnd ScanInChild(const std::string& path) {
    return RunChild(ChildOptions{{"scan", "--list", path}});
}

TEST(LoadMemory, ASparseFileOf64GiBLoadsWithinTheBoundAndFindsItsRecordsEverywhere) {
    constexpr std::int64_t kLength = std::int64_t{64} << 30;
    const ModelBuilder piece = Triangle(-4091);
    // At the start, in the middle off any block's edge, and ending at the end.
    const std::int64_t lists[] = {0, (kLength / 2) + 4093, kLength - piece.Here()};
    TempDir dir;
    const std::string path = (dir.Path() / "sparse.mdl").string();
    if (!WriteSparseFile(path, kLength,
                         {{lists[0], piece}, {lists[1], piece}, {lists[2], piece}})) {
        GTEST_SKIP() << "the temporary folder's file system keeps no holes";
    }

    const ChildEnd end = ScanInChild(path);
    ASSERT_TRUE(end.ExitedWith(0)) << end.Describe() << "\n" << end.err;
    EXPECT_LT(end.peakResidentKiB, kPeakBoundKiB);
    EXPECT_THAT(end.out, HasSubstr("Polygons found: 3\n"));
    for (const std::int64_t list : lists) {
        // The point list's offset, then its record's, 28 bytes on.
        EXPECT_THAT(end.out, HasSubstr(std::to_string(list) +
                                       std::string(12 - std::to_string(list + 28).size(), ' ') +
                                       std::to_string(list + 28) + "         3  1 2 3\n"));
    }
}

TEST(LoadMemory, AModelFileOf256MiBLoadsInAFractionOfItsSize) {
    constexpr std::uint64_t kSize = std::uint64_t{256} << 20;
    TempDir dir;
    const std::string path = (dir.Path() / "model.mdl").string();
    ASSERT_EQ(WriteModelFile(path, ModelShape::Model, 1, kSize), std::nullopt);

    const ChildEnd end = ScanInChild(path);
    ASSERT_TRUE(end.ExitedWith(0)) << end.Describe() << "\n" << end.err;
    EXPECT_THAT(end.out, ContainsRegex("Polygons found: [1-9][0-9]{5}\n"));  // some 830,000
    // Mapped whole and walked from end to end, the file stays out of memory
    // but for a window: a quarter of the file's size is ample.
    EXPECT_LT(end.peakResidentKiB, static_cast<long>(kSize / 1024 / 4));
}

}  // namespace
}  // namespace quilmo::test
