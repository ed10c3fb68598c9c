// render and thumbnail of a small file whose polygons are long lines between
// far points, run under limits on their address space: whatever the limit,
// the picture is written or the run ends with the out-of-memory error (exit
// 1, the message, nothing left in OUT's folder), never by a signal. The
// limits run from the start-up footprint to past what a run uses, so that
// memory runs out in each part of a run somewhere among them: before the
// load, in the load's walk, and, with several cores, in the threads that
// draw a large canvas while the load goes on, or after it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ModelBuilder.h"
#include "support/Sanitized.h"

namespace quilmo::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// 600 point lists of 12-byte points, 12 bytes apart, each claiming the
// points up to the last one, so that every list's search window starts on
// one run of triangle records after them: some 200,000 triangles from 17 KB.
// A 12-byte point is the 6 bytes between two tags (its coordinates, far
// apart) and the next tag, which the point's unread half covers.
ModelBuilder LongLines() {
    constexpr int kLists = 600;
    std::uint32_t seed = 5;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    // Far from the values of a tag's words, so that no coordinate starts one.
    const auto coordinate = [&next] {
        const auto magnitude = static_cast<std::int16_t>(100 + next(5900));
        return static_cast<std::int16_t>(next(2) == 0 ? magnitude : -magnitude);
    };
    ModelBuilder model;
    for (int list = 0; list < kLists; ++list) {
        model.PointHeader(12, static_cast<std::int16_t>(kLists - list));
        model.Int16(coordinate()).Int16(coordinate()).Int16(coordinate());
    }
    model.Zeros(6);
    const std::int64_t runEnd = model.Here() + 10000;
    while (model.Here() < runEnd) {
        // Indices 26 and 41 followed by 1 would read as a tag and end the
        // windows there.
        std::vector<std::int16_t> indices;
        while (indices.size() < 3) {
            const auto index = static_cast<std::int16_t>(1 + next(50));
            if (index != 26 && index != 41) {
                indices.push_back(index);
            }
        }
        model.Polygon(indices, 3);
    }
    return model;
}

std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

constexpr rlim_t MiB = rlim_t{1} << 20;

TEST(DrawingMemory, EveryLimitGivesThePictureOrTheOutOfMemoryError) {
#ifdef QUILMO_TEST_SANITIZED
    GTEST_SKIP() << "built with a sanitizer, whose own memory no such limit leaves room for";
#endif
    TempDir inputs;
    const std::string model = inputs.Write("crafted.mdl", LongLines());
    // From where quilmo-cli starts at all to past what a run takes. Render
    // draws its canvas of 946 pixels square on as many threads as there are
    // cores, up to 10, each thread with a stack and lists of its own: with
    // many cores memory runs out in them here at several limits between 90
    // and 380 MiB; 150,000 KiB is the limit of the run that was reported.
    std::vector<rlim_t> renderLimits;
    for (rlim_t limit = 8 * MiB; limit <= 384 * MiB; limit += limit / 6) {
        renderLimits.push_back(limit);
    }
    renderLimits.push_back(150000 * 1024);
    const struct {
        const char* name;
        std::vector<std::string> arguments;  // OUT follows
        std::vector<rlim_t> limits;
    } rows[] = {
        {"render --scale 2", {"render", "--quiet", "--scale", "2", model, "-o"}, renderLimits},
        // Drawn on the calling thread; memory runs out near the start-up
        // footprint only.
        {"thumbnail -s 1024",
         {"thumbnail", "-s", "1024", model},
         {8 * MiB, 10 * MiB, 12 * MiB, 16 * MiB, 150000 * 1024}},
    };
    const std::string loading = "quilmo-cli: out of memory while loading \"" + model + "\"\n";
    for (const auto& row : rows) {
        int errors = 0, inTheLoad = 0;
        for (const rlim_t limit : row.limits) {
            SCOPED_TRACE(::testing::Message() << row.name << " within " << limit / 1024 << " KiB");
            TempDir out;
            ChildOptions options{{"--help"}, out.Path()};
            options.limits = {{RLIMIT_AS, limit}};
            if (!RunChild(options).ExitedWith(0)) {
                continue;  // below what any run of quilmo-cli needs
            }
            options.arguments = row.arguments;
            options.arguments.push_back((out.Path() / "out.png").string());
            const ChildEnd end = RunChild(options);
            if (end.ExitedWith(0)) {
                EXPECT_EQ(NamesIn(out.Path()), std::set<std::string>{"out.png"});
                EXPECT_EQ(ReadWhole(out.Path() / "out.png").substr(1, 3), "PNG");
                continue;
            }
            ++errors;
            inTheLoad += end.err.find(loading) != std::string::npos;
            EXPECT_TRUE(end.ExitedWith(1)) << end.Describe() << "\n" << end.err.substr(0, 2000);
            EXPECT_THAT(end.err, HasSubstr("quilmo-cli: out of memory while "));
            EXPECT_THAT(NamesIn(out.Path()), ::testing::IsEmpty());
        }
        EXPECT_GT(inTheLoad, 0) << row.name << ": the load ran out of memory within none of the "
                                << errors << " limits that gave an error";
    }
}

}  // namespace
}  // namespace quilmo::test
