// The fast walk must show exactly what the step-by-step walk shows: the same
// replay output (fields, counts, every outline point and color, beeps) and the
// same state left behind (point-table slots 0 to 50, vertex list, colors).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <span>
#include <sstream>

#include "cli/Commands.h"
#include "support/FakePorts.h"
#include "support/ModelBuilder.h"
#include "support/ModelGenerator.h"
#include "support/ReferenceWalk.h"

namespace quilmo::test {
namespace {

// Bytes that are mostly the pieces a load looks for, packed close together
// and overlapping, so that tags end windows, windows start before their tag,
// records overlap and counts reach past the end.
std::vector<std::uint8_t> Crowded(std::uint32_t seed, std::size_t size) {
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    ModelBuilder model;
    while (model.Here() < static_cast<std::int64_t>(size)) {
        switch (pick(9)) {
            case 0:
                model.PointHeader(pick(2) ? 6 : 12, static_cast<std::int16_t>(pick(60) - 5));
                break;
            case 1:
                model.PointHeader(6, static_cast<std::int16_t>(pick(2) ? 32767 : -32768 + pick(3)));
                break;
            case 2: {
                std::vector<std::int16_t> indices;
                const int count = pick(8);
                for (int i = 0; i < count; ++i) {
                    indices.push_back(static_cast<std::int16_t>(pick(56) - 2));
                }
                model.Polygon(indices, static_cast<std::int16_t>(pick(10) - 1), pick(2) ? 42 : 62);
                break;
            }
            case 3:
                model.Bytes({0x2A, 0x00, 0x2A, 0x00, 0x2A, 0x00});
                break;
            case 4:
                model.Int16(static_cast<std::int16_t>(-4096 + pick(60)));
                break;
            case 5:
                model.Bytes({0x05, 0x68});
                break;
            case 6:
                model.Zeros(pick(40));
                break;
            default:
                for (int i = pick(30); i > 0; --i) {
                    model.Byte(static_cast<std::uint8_t>(random()));
                }
        }
    }
    return model.Data();
}

std::string Replay(const std::string& path, WalkMethod method) {
    std::ostringstream out, err;
    const int status = cli::RunReplay({"choose=" + path, "load", "next", "prev", "show=7", "magnif",
                                       "magnif", "down", "left", "load", "prev", "next"},
                                      out, err, WalkOf(method));
    EXPECT_EQ(status, 0) << err.str();
    return out.str();
}

// With `lastOnly`, `fast` kept only the index's last entry.
void ExpectSameState(const ViewerCore& fast, const ViewerCore& slow, bool lastOnly = false) {
    for (std::size_t slot = 0; slot <= 50; ++slot) {
        ASSERT_EQ(fast.Tables().RawX(slot), slow.Tables().RawX(slot)) << "slot " << slot;
        ASSERT_EQ(fast.Tables().RawY(slot), slow.Tables().RawY(slot)) << "slot " << slot;
        ASSERT_EQ(fast.Tables().RawZ(slot), slow.Tables().RawZ(slot)) << "slot " << slot;
        ASSERT_EQ(fast.Tables().ScaledX(slot), slow.Tables().ScaledX(slot)) << "slot " << slot;
        ASSERT_EQ(fast.Tables().ScaledY(slot), slow.Tables().ScaledY(slot)) << "slot " << slot;
        ASSERT_EQ(fast.Tables().ScaledZ(slot), slow.Tables().ScaledZ(slot)) << "slot " << slot;
    }
    for (std::size_t slot = 0; slot < fast.Vertices().Slots(); ++slot) {
        ASSERT_EQ(fast.Vertices()[slot], slow.Vertices()[slot]) << "vertex slot " << slot;
    }
    EXPECT_EQ(fast.Color().ColorCode, slow.Color().ColorCode);
    EXPECT_EQ(fast.Color().TransparencyMarker, slow.Color().TransparencyMarker);
    ASSERT_EQ(fast.Count(), slow.Count());
    for (std::int64_t k = lastOnly ? std::max<std::int64_t>(fast.Count(), 1) : 1; k <= fast.Count();
         ++k) {
        ASSERT_EQ(fast.Index().Entry(k).PointListOffset, slow.Index().Entry(k).PointListOffset);
        ASSERT_EQ(fast.Index().Entry(k).PolygonOffset, slow.Index().Entry(k).PolygonOffset);
    }
}

// The same state, the same drawing and the same fields written, in order.
void ExpectSameLoad(const CoreHarness& fast, const CoreHarness& slow) {
    ExpectSameState(fast.core, slow.core);
    ASSERT_EQ(fast.canvas.calls, slow.canvas.calls);
    ASSERT_EQ(fast.status.writes, slow.status.writes);
}

TEST(WalkEquivalence, CrowdedFilesGiveTheSameReplayAndState) {
    TempDir dir;
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string path = dir.Write("crowded.mdl", Crowded(seed, 200 + seed * 97));
        ASSERT_EQ(Replay(path, WalkMethod::Fast), Replay(path, WalkMethod::StepByStep));

        CoreHarness fast, slow;
        slow.core.SetWalk(WalkOf(WalkMethod::StepByStep));
        fast.core.StepMagnification();
        slow.core.StepMagnification();
        fast.Load(path);
        slow.Load(path);
        ExpectSameLoad(fast, slow);
    }
}

// Every shape the benchmarks load, at sizes the step-by-step walk gets through
// quickly (it reads 32767 points at every tag of the dense-tags shape).
TEST(WalkEquivalence, GeneratedShapesGiveTheSameReplay) {
    TempDir dir;
    for (const ModelShape shape : ALL_SHAPES) {
        if (shape == ModelShape::Amplified) {
            continue;  // millions of polygons in a few KiB: compared at the limit below
        }
        const std::size_t size = shape == ModelShape::DenseTags       ? 3000
                                 : shape == ModelShape::PackedRecords ? 48 * 1024
                                                                      : 256 * 1024;
        for (std::uint64_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(std::string(ShapeName(shape)) + " seed " + std::to_string(seed));
            const std::string path =
                dir.Write("generated.mdl", GenerateModelBytes(shape, seed, size));
            ASSERT_EQ(Replay(path, WalkMethod::Fast), Replay(path, WalkMethod::StepByStep));
        }
    }
}

// Pieces cut short by the end of the file: a tag whose last byte is missing
// (zeros past the end complete it), a marker in the last byte.
TEST(WalkEquivalence, PiecesAtTheVeryEnd) {
    TempDir dir;
    const std::vector<std::vector<std::uint8_t>> tails = {
        {0x1A, 0x00, 0x01}, {0x29, 0x00, 0x01}, {0x1A, 0x00}, {0x2A}, {0x3E, 0x00}, {0x1A}};
    for (const auto& tail : tails) {
        for (int lead = 0; lead < 40; lead += 13) {
            ModelBuilder model;
            model.Points6({{1, 2, 3}, {4, 5, 6}}, -4090).Polygon({1, 2}).Zeros(lead).Raw(tail);
            const std::string path = dir.Write("tail.mdl", model);
            ASSERT_EQ(Replay(path, WalkMethod::Fast), Replay(path, WalkMethod::StepByStep));
        }
    }
}

// The fast walk searches the file in stretches, ahead of the walk on threads
// of its own. Whatever the stretch length and the number of threads, a load
// shows and leaves what the step-by-step walk does: windows that run across
// stretches, counts that reach back before a stretch's start, and stretches
// without a tag included.
TEST(WalkEquivalence, AnyDivisionOfTheSearchGivesTheSameLoad) {
    const FastWalkShape shapes[] = {{0, 7}, {0, 97}, {1, 1000}, {3, 4096}, {8, 333}};
    TempDir dir;
    std::vector<std::string> paths;
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        paths.push_back(dir.Write("crowded" + std::to_string(seed) + ".mdl",
                                  Crowded(seed, 20000 + seed * 3001)));
    }
    for (const ModelShape shape : {ModelShape::Model, ModelShape::Noise}) {
        paths.push_back(dir.Write(std::string(ShapeName(shape)) + ".mdl",
                                  GenerateModelBytes(shape, 7, 128 * 1024)));
    }
    // Runs of data between holes, which the search passes over: windows and
    // counts that reach into a hole and across it, a marker whose high byte
    // is the hole's first, and a point list right after one.
    std::vector<std::pair<std::int64_t, ModelBuilder>> pieces;
    for (const std::int64_t at : {0, 12288 - 3000, 40960 + 7, 45056 - 1, 200000, 290000}) {
        pieces.emplace_back(at, ModelBuilder().Raw(Crowded(static_cast<std::uint32_t>(at), 3000)));
    }
    pieces.emplace_back(12288 - 1, ModelBuilder().Byte(0x2A));
    pieces.emplace_back(86016,
                        ModelBuilder().Points6({{1, 2, 3}, {4, 5, 6}}, -4090).Polygon({1, 2}));
    const std::string sparse = (dir.Path() / "sparse.mdl").string();
    if (WriteSparseFile(sparse, 300000, pieces)) {
        paths.push_back(sparse);
    }
    const auto everyDivision = [](const std::string& path,
                                  std::span<const FastWalkShape> divisions) {
        CoreHarness slow;
        slow.core.SetWalk(WalkOf(WalkMethod::StepByStep));
        slow.Load(path);
        for (const FastWalkShape& division : divisions) {
            SCOPED_TRACE(path + " with " + std::to_string(division.SearchThreads) +
                         " threads, stretches of " + std::to_string(division.StretchBytes));
            CoreHarness fast;
            fast.core.SetWalk(WalkOf(WalkMethod::Fast), division);
            fast.Load(path);
            ASSERT_NO_FATAL_FAILURE(ExpectSameLoad(fast, slow));
        }
    };
    for (const std::string& path : paths) {
        ASSERT_NO_FATAL_FAILURE(everyDivision(path, shapes));
    }
    // Stretches longer than what the search holds behind the tag it took last.
    const FastWalkShape longStretches[] = {{0, 1 << 20}, {2, 384 * 1024}};
    ASSERT_NO_FATAL_FAILURE(everyDivision(
        dir.Write("model-large.mdl", GenerateModelBytes(ModelShape::Model, 9, 1 << 20)),
        longStretches));
}

// A load that stops at the polygon limit leaves the same state by either walk:
// the last point list's color, the vertex slots the records examined up to the
// stop wrote, the points, and the limit's notice; wherever the stop falls in
// the file and in the fast walk's stretches.
TEST(WalkEquivalence, AtThePolygonLimitBothWalksStopAlike) {
    TempDir dir;
    std::vector<std::string> paths;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        paths.push_back(dir.Write("crowded" + std::to_string(seed) + ".mdl",
                                  Crowded(seed, 3000 + seed * 1709)));
    }
    for (const ModelShape shape :
         {ModelShape::Model, ModelShape::PackedRecords, ModelShape::Amplified}) {
        const std::size_t size = shape == ModelShape::Amplified ? 10220 : 48 * 1024;
        paths.push_back(
            dir.Write(std::string(ShapeName(shape)) + ".mdl", GenerateModelBytes(shape, 5, size)));
    }
    // The calls are compared, not the journal of them.
    const auto unjournaled = [](CoreHarness& h) {
        h.canvas.journal = nullptr;
        h.status.journal = nullptr;
        h.beeper.journal = nullptr;
    };
    for (const std::string& path : paths) {
        CoreHarness whole;
        unjournaled(whole);
        whole.Load(path);
        const std::int64_t all = whole.core.Count();
        if (all < 3) {
            continue;
        }
        for (const std::int64_t limit : {std::int64_t{1}, all / 3, all / 2 + 1, all - 1}) {
            SCOPED_TRACE(path + ", limit " + std::to_string(limit) + " of " + std::to_string(all));
            CoreHarness slow;
            unjournaled(slow);
            slow.core.SetWalk(WalkOf(WalkMethod::StepByStep));
            slow.core.SetPolygonLimit(limit);
            slow.Load(path);
            ASSERT_EQ(slow.core.Count(), limit);
            ASSERT_EQ(slow.errors.limits.size(), 1u);
            for (const FastWalkShape& division : {FastWalkShape{0, 4096}, FastWalkShape{2, 4096}}) {
                CoreHarness fast;
                unjournaled(fast);
                fast.core.SetWalk(WalkOf(WalkMethod::Fast), division);
                fast.core.SetPolygonLimit(limit);
                fast.Load(path);
                ASSERT_NO_FATAL_FAILURE(ExpectSameLoad(fast, slow));
                ASSERT_EQ(fast.errors.limits.size(), 1u);
                EXPECT_EQ(fast.errors.limits[0].Message(), slow.errors.limits[0].Message());
            }
        }
        // A limit the file does not reach changes nothing.
        CoreHarness roomy;
        unjournaled(roomy);
        roomy.core.SetPolygonLimit(all);
        roomy.Load(path);
        EXPECT_TRUE(roomy.errors.limits.empty());
        ExpectSameState(roomy.core, whole.core);
    }
}

// A load that nobody watches (quilmo-cli scan) only counts: it draws
// nothing and writes the fields once, at its end. What it shows and leaves
// is what the load that draws each polygon shows and leaves: every field,
// the count, the index, the points, vertices and colors, the limit's notice,
// and what a recall then shows; on every generated shape, on crowded files,
// at a polygon limit that falls inside the file, and on the fixtures kept
// from fuzz runs.
TEST(WalkEquivalence, ALoadThatOnlyCountsShowsWhatTheDrawingLoadShows) {
    TempDir dir;
    std::vector<std::string> paths;
    for (const ModelShape shape : ALL_SHAPES) {
        const std::size_t size = shape == ModelShape::Amplified ? 4096 : 192 * 1024;
        for (std::uint64_t seed = 1; seed <= 2; ++seed) {
            paths.push_back(dir.Write(std::string(ShapeName(shape)) + std::to_string(seed) + ".mdl",
                                      GenerateModelBytes(shape, seed, size)));
        }
    }
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        paths.push_back(
            dir.Write("crowded" + std::to_string(seed) + ".mdl", Crowded(seed, 3000 + seed * 977)));
    }
    const std::size_t made = paths.size();
    const std::string kept = std::string(QUILMO_TEST_DATA) + "/regressions";
    for (const auto& entry : std::filesystem::directory_iterator(kept)) {
        paths.push_back(entry.path().string());
    }
    ASSERT_GT(paths.size(), made);  // the fixtures were found
    for (const std::string& path : paths) {
        for (const std::int64_t limit : {std::int64_t{100000}, std::int64_t{7}}) {
            SCOPED_TRACE(path + " limit " + std::to_string(limit));
            // Counted, and counted with no recall to follow, which keeps
            // only the last polygon of the index.
            CoreHarness drawn, counted, reported;
            counted.core.SetWatched(false);
            reported.core.SetWatched(false);
            reported.core.SetRecallsFollow(false);
            for (CoreHarness* harness : {&drawn, &counted, &reported}) {
                harness->core.StepMagnification();
                harness->core.SetPolygonLimit(limit);
                harness->Load(path);
            }
            for (const CoreHarness* harness : {&counted, &reported}) {
                ExpectSameState(harness->core, drawn.core, harness == &reported);
                for (const Field field : ALL_FIELDS) {
                    ASSERT_EQ(harness->core.Text(field), drawn.core.Text(field))
                        << FieldName(field);
                }
                ASSERT_EQ(harness->errors.limits.size(), drawn.errors.limits.size());
                ASSERT_EQ(harness->beeper.count, drawn.beeper.count);
                ASSERT_EQ(harness->core.NavigationEnabled(), drawn.core.NavigationEnabled());
            }
            counted.ResetLogs();
            drawn.ResetLogs();
            counted.core.Show("3");
            drawn.core.Show("3");
            ASSERT_EQ(counted.canvas.calls, drawn.canvas.calls);
            for (const Field field : ALL_FIELDS) {
                ASSERT_EQ(counted.core.Text(field), drawn.core.Text(field)) << FieldName(field);
            }
        }
    }
}

// In a child process: becomes a user that may start no more threads (root is
// not held to the limit, so the child becomes nobody first), loads `path` by
// the fast walk with three search threads asked for, and says by its exit
// status whether it showed what `reference` showed.
int LoadWithoutThreads(const std::string& path, const CoreHarness& reference) {
    if (::geteuid() == 0 && ::setuid(65534) != 0) {
        return 3;
    }
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_NPROC, &none) != 0) {
        return 4;
    }
    CoreHarness fast;
    fast.core.SetWalk(WalkOf(WalkMethod::Fast), FastWalkShape{3, 4096});
    fast.Load(path);
    const bool same = fast.canvas.calls == reference.canvas.calls &&
                      fast.status.writes == reference.status.writes &&
                      fast.core.Count() == reference.core.Count();
    return same ? 0 : 5;
}

// On a system that gives no more threads, the load searches on its own
// thread and shows the same.
TEST(WalkEquivalence, WithoutThreadsToStartTheLoadIsTheSame) {
    TempDir dir;
    const std::string path =
        dir.Write("model.mdl", GenerateModelBytes(ModelShape::Model, 3, 64 * 1024));
    ::chmod(dir.Path().c_str(), 0755);  // nobody reads the file too
    ::chmod(path.c_str(), 0644);
    CoreHarness slow;
    slow.core.SetWalk(WalkOf(WalkMethod::StepByStep));
    slow.Load(path);
    ASSERT_GT(slow.core.Count(), 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(LoadWithoutThreads(path, slow)), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quilmo::test
