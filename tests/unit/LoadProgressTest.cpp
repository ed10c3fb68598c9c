// How far a load has come, told to a progress port as it goes, also through
// stretches of a file that hold no polygon (zeros, noise), so that the window
// stays painted and a progress line moves; and a port that answers stop ends
// the load where it is, with nothing more of the operation run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/FakePorts.h"
#include "support/ModelBuilder.h"
#include "support/ModelGenerator.h"

namespace quilmo::test {
namespace {

class RecordingProgress : public WalkProgress {
  public:
    bool Walked(std::int64_t walked, std::int64_t length) override {
        calls.emplace_back(walked, length);
        return stopAt < 0 || static_cast<int>(calls.size()) < stopAt;
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    int stopAt = -1;  // the call that answers stop; -1: never
};

std::string WriteShape(const TempDir& dir, ModelShape shape, std::size_t size) {
    return dir.Write(std::string(ShapeName(shape)) + ".mdl", GenerateModelBytes(shape, 7, size));
}

class LoadProgress : public ::testing::TestWithParam<ModelShape> {};

TEST_P(LoadProgress, IsToldAsTheLoadGoesAndChangesNothingOfIt) {
    constexpr std::size_t kSize = std::size_t{8} << 20;
    TempDir dir;
    const std::string path = WriteShape(dir, GetParam(), kSize);

    CoreHarness plain;
    plain.Load(path);

    CoreHarness watched;
    RecordingProgress progress;
    watched.core.SetLoadProgress(&progress, std::chrono::nanoseconds(0));
    watched.Load(path);

    ASSERT_GE(progress.calls.size(), 4U);
    std::int64_t before = 0;
    for (const auto& [walked, length] : progress.calls) {
        EXPECT_EQ(length, static_cast<std::int64_t>(kSize));
        EXPECT_GE(walked, before);
        EXPECT_LT(walked, length);
        before = walked;
    }
    EXPECT_GE(before, static_cast<std::int64_t>(kSize / 2)) << "told until near the end";

    EXPECT_EQ(watched.core.Count(), plain.core.Count());
    for (const Field field : ALL_FIELDS) {
        EXPECT_EQ(watched.core.Text(field), plain.core.Text(field)) << FieldName(field);
    }
    EXPECT_EQ(watched.beeper.count, BEEPS_PER_OPERATION);
    EXPECT_TRUE(watched.core.NavigationEnabled());
}

INSTANTIATE_TEST_SUITE_P(Shapes, LoadProgress,
                         ::testing::Values(ModelShape::Zeros, ModelShape::Noise, ModelShape::Model),
                         [](const auto& info) {
                             std::string name(ShapeName(info.param));
                             std::erase(name, '-');
                             return name;
                         });

TEST(LoadProgressStop, EndsTheLoadWhereItIsWithNothingMoreRun) {
    TempDir dir;
    const std::string path = WriteShape(dir, ModelShape::Model, std::size_t{8} << 20);
    CoreHarness plain;
    plain.Load(path);
    ASSERT_GT(plain.core.Count(), 1000);

    CoreHarness h;
    RecordingProgress progress;
    progress.stopAt = 3;
    h.core.SetLoadProgress(&progress, std::chrono::nanoseconds(0));
    h.core.ChooseFile(path);
    h.ResetLogs();
    h.core.Scan();

    EXPECT_EQ(progress.calls.size(), 3U);
    const std::int64_t shown = std::stoll(h.core.Text(Field::Label2));
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, plain.core.Count());
    EXPECT_EQ(h.beeper.count, 0);
    EXPECT_TRUE(h.status.navigation.empty()) << "navigation stays off";
    EXPECT_EQ(h.core.Text(Field::Label11), "") << "no color shown";
    EXPECT_TRUE(h.errors.errors.empty() && h.errors.memory.empty() && h.errors.limits.empty());
}

}  // namespace
}  // namespace quilmo::test
