// A sparse file of more than 4 GiB, with a point list and its record just
// past 2^31 and another pair past 2^32: the load finds both, and the fields of
// the load, of the recalls and of quilmo-cli scan show the offsets in full.
// The file is all holes but for the two pieces, so it costs no disk.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "support/FakePorts.h"
#include "support/ModelBuilder.h"

namespace quilmo::test {
namespace {

using ::testing::HasSubstr;

constexpr std::int64_t kFirstList = (std::int64_t{1} << 31) - 16;   // 2147483632
constexpr std::int64_t kSecondList = (std::int64_t{1} << 32) + 16;  // 4294967312
constexpr std::int64_t kLength = (std::int64_t{1} << 32) + 4096;

// Writes a piece of model bytes at an offset of an open file.
void WriteAt(int fd, std::int64_t offset, const ModelBuilder& piece) {
    const auto& bytes = piece.Data();
    const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (written != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot write the sparse file");
    }
}

class LargeSparseFile : public ::testing::Test {
  protected:
    void SetUp() override {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, kLength), 0);
        ModelBuilder first, second;
        first.Points6({{100, 0, 0}, {0, 100, 0}, {0, 0, 100}}, -4091).Polygon({1, 2, 3});
        second.Points6({{0, 0, 100}, {0, 100, 0}, {100, 0, 0}}, -4089).Polygon({3, 2, 1});
        WriteAt(fd, kFirstList, first);
        WriteAt(fd, kSecondList, second);
        struct stat info {};
        ASSERT_EQ(::fstat(fd, &info), 0);
        ::close(fd);
        if (info.st_blocks * 512 > 64 * 1024 * 1024) {
            GTEST_SKIP() << "the temporary folder's file system keeps no holes; a " << kLength
                         << "-byte file would take real disk";
        }
    }
    TempDir dir;
    std::string path = (dir.Path() / "large.mdl").string();
};

TEST_F(LargeSparseFile, OffsetsPast2To31And2To32ShowInFull) {
    CoreHarness h;
    h.Load(path);
    ASSERT_TRUE(h.errors.errors.empty());
    ASSERT_EQ(h.core.Count(), 2);
    EXPECT_EQ(h.core.Text(Field::Label2), " 2");
    EXPECT_EQ(h.core.Text(Field::Label3), " 4294967340");
    EXPECT_EQ(h.core.Text(Field::Label7), " 4294967312");
    EXPECT_EQ(h.core.Text(Field::Label11), "Blue");
    EXPECT_EQ(h.core.Text(Field::Label13), " 4294967338");

    h.core.Next();
    EXPECT_EQ(h.core.Text(Field::Label2), " 1");
    EXPECT_EQ(h.core.Text(Field::Label3), " 2147483660");
    EXPECT_EQ(h.core.Text(Field::Label7), " 2147483632");
    EXPECT_EQ(h.core.Text(Field::Label11), "Red");
    EXPECT_EQ(h.core.Text(Field::Label13), " 2147483658");

    h.core.Next();
    EXPECT_EQ(h.core.Text(Field::Label2), " 2");
    EXPECT_EQ(h.core.Text(Field::Label3), " 4294967340");
    EXPECT_EQ(h.core.Text(Field::Label7), " 4294967312");
    EXPECT_EQ(h.core.Text(Field::Label13), " 4294967338");
    EXPECT_TRUE(h.errors.errors.empty());
}

TEST_F(LargeSparseFile, CliScanListsTheFullOffsets) {
    const CliRun run = RunQuilmoCli({"scan", "--list", path});
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Polygons found: 2"));
    EXPECT_THAT(run.out, HasSubstr("Addr. Poly = 4294967340"));
    EXPECT_THAT(run.out, HasSubstr("Addr. Pts. = 4294967312"));
    EXPECT_THAT(run.out, HasSubstr("Color Addr. = 4294967338"));
    EXPECT_THAT(run.out, HasSubstr("2147483632  2147483660"));
    EXPECT_THAT(run.out, HasSubstr("4294967312  4294967340"));
}

}  // namespace
}  // namespace quilmo::test
