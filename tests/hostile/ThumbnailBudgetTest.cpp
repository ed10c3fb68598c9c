// The thumbnailer's bounded work: file managers run it on every model file
// they show, downloads included, so a file crafted to make its load and
// drawing long ends at the budget with the picture of what was found by then,
// on two threads at most. A load that found nothing by then writes no
// picture, rather than the picture of a file without polygons.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "FolderState.h"
#include "support/ChildProcess.h"
#include "support/ModelBuilder.h"

namespace quilmo::test {
namespace {

// Tags of 12-byte point lists 12 bytes apart, each list reaching to the end
// of the group, so that every list's search window starts after the group and
// lies over one run of records: each record names 40 vertices that bounce
// between three far points. A few KB give hundreds of thousands of polygons of
// long lines; `groups` copies scale it up.
ModelBuilder CraftedLongLines(int groups) {
    constexpr int kLists = 400;
    constexpr int kRunWords = 3000;
    const Point3 far[] = {{-30000, -30000, 0}, {30000, -30000, 0}, {0, 30000, 30000}};
    ModelBuilder model;
    for (int g = 0; g < groups; ++g) {
        for (int i = 0; i < kLists; ++i) {
            const Point3& p = far[i % 3];
            model.Int32(0x00010029).Int16(static_cast<std::int16_t>(kLists - i));
            model.Int16(p.x).Int16(p.y).Int16(p.z);
        }
        for (int w = 0; w < kRunWords; w += 5) {
            model.Words({42, 40, 1, 2, 3});
        }
    }
    return model;
}

std::int64_t PolygonsFound(const std::string& model) {
    const ChildEnd scan = RunQuilmoCli({"scan", model});
    std::smatch match;
    const std::regex found("Polygons found: ([0-9]+)");
    return std::regex_search(scan.out, match, found) ? std::stoll(match[1]) : -1;
}

bool IsPngOfSize(const std::string& bytes, int size) {
    const auto be32 = [&](std::size_t at) {
        return static_cast<int>(static_cast<unsigned char>(bytes[at]) << 24 |
                                static_cast<unsigned char>(bytes[at + 1]) << 16 |
                                static_cast<unsigned char>(bytes[at + 2]) << 8 |
                                static_cast<unsigned char>(bytes[at + 3]));
    };
    return bytes.size() > 24 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 &&
           bytes.compare(12, 4, "IHDR") == 0 && be32(16) == size && be32(20) == size;
}

TEST(ThumbnailBudget, EndsTheLoadOfACraftedFileWithWhatWasFound) {
    TempDir dir;
    const std::string model = dir.Write("crafted.mdl", CraftedLongLines(8));
    const std::int64_t total = PolygonsFound(model);
    ASSERT_GT(total, 1'000'000);

    const std::string out = (dir.Path() / "t.png").string();
    Child child({.arguments = {"thumbnail", "-s", "512", "--budget", "0.2", model, out}});
    const ChildEnd end = child.Finish();
    ASSERT_TRUE(end.ExitedWith(0)) << end.Describe() << '\n' << end.err;
    std::smatch match;
    const std::regex warning("quilmo-cli: warning: \"" + dir.Path().string() +
                             "/crafted.mdl\": the budget of 0.2 s ended the load; the "
                             "thumbnail shows the first ([0-9]+) polygons\n");
    ASSERT_TRUE(std::regex_match(end.err, match, warning)) << end.err;
    const std::int64_t shown = std::stoll(match[1]);
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, total);
    EXPECT_TRUE(IsPngOfSize(ReadWhole(out), 512));
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        EXPECT_FALSE(IsTemporaryName(entry.path().filename().string())) << entry.path();
    }
}

TEST(ThumbnailBudget, RunsOnTwoThreadsAtMost) {
    TempDir dir;
    const std::string model = dir.Write("crafted.mdl", CraftedLongLines(8));
    const std::string out = (dir.Path() / "t.png").string();
    Child child({.arguments = {"thumbnail", "--budget", "1", model, out}});
    const std::filesystem::path tasks =
        std::filesystem::path("/proc") / std::to_string(child.Pid()) / "task";
    std::size_t most = 0;
    while (!child.Ended()) {
        std::error_code gone;
        std::size_t threads = 0;
        for (auto it = std::filesystem::directory_iterator(tasks, gone);
             !gone && it != std::filesystem::directory_iterator(); it.increment(gone)) {
            ++threads;
        }
        most = std::max(most, threads);
    }
    const ChildEnd end = child.Finish();
    ASSERT_TRUE(end.ExitedWith(0)) << end.Describe() << '\n' << end.err;
    EXPECT_GE(most, 1U);
    EXPECT_LE(most, 2U);
}

TEST(ThumbnailBudget, NothingFoundByTheDeadlineWritesNoPicture) {
    TempDir dir;
    // Megabytes without a tag before the one triangle at the end.
    ModelBuilder model;
    model.Zeros(std::int64_t{8} << 20).Points6(kTrianglePoints, -4091);
    model.Polygon({1, 2, 3});
    const std::string path = dir.Write("late.mdl", model);
    const std::string out = (dir.Path() / "t.png").string();

    const ChildEnd cut = RunQuilmoCli({"thumbnail", "--budget", "0.000001", path, out});
    EXPECT_EQ(cut.ExitStatus(), 1);
    EXPECT_EQ(cut.err,
              "quilmo-cli: \"" + path +
                  "\": the budget of 0.000001 s ended the load before it found a polygon\n");
    EXPECT_FALSE(std::filesystem::exists(out));

    // Without a budget the same file gives its picture.
    const ChildEnd whole = RunQuilmoCli({"thumbnail", "--budget", "0", path, out});
    EXPECT_EQ(whole.ExitStatus(), 0) << whole.err;
    EXPECT_EQ(whole.err, "");
    EXPECT_TRUE(IsPngOfSize(ReadWhole(out), 256));
}

TEST(ThumbnailBudget, RefusesABudgetThatIsNoNumberOfSeconds) {
    TempDir dir;
    const std::string model = dir.Write("m.mdl", ModelBuilder().Points6({{1, 2, 3}}, -4091));
    const std::string out = (dir.Path() / "t.png").string();
    for (const char* budget : {"-1", "x", "", "nan", "inf", "1e3", "86401", "2s"}) {
        const ChildEnd run = RunQuilmoCli({"thumbnail", "--budget", budget, model, out});
        EXPECT_EQ(run.ExitStatus(), 2) << budget;
        EXPECT_EQ(run.err.rfind("quilmo-cli thumbnail: budget '" + std::string(budget) +
                                    "' is not SECONDS from 0 to 86400\n\nUsage: ",
                                0),
                  0U)
            << run.err;
    }
    const ChildEnd missing = RunQuilmoCli({"thumbnail", model, out, "--budget"});
    EXPECT_EQ(missing.ExitStatus(), 2);
    EXPECT_EQ(missing.err.rfind("quilmo-cli thumbnail: --budget needs SECONDS\n", 0), 0U)
        << missing.err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace quilmo::test
