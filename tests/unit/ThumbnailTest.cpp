// quilmo-cli thumbnail draws its picture from what its first load kept, when
// that fits its bound, and by a second load otherwise: the two give the same
// picture.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "cli/Commands.h"
#include "support/CliRun.h"
#include "support/ModelBuilder.h"
#include "support/ModelGenerator.h"

namespace quilmo::test {
namespace {

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Generated models (point lists of many colors, overlapping polygons, and a
// file packed with records) in both styles and at two sizes.
TEST(Thumbnail, DrawnFromTheFirstLoadAsASecondLoadDrawsIt) {
    TempDir dir;
    struct Model {
        const char* name;
        ModelShape shape;
        std::size_t size;
    };
    const Model models[] = {
        {"model.mdl", ModelShape::Model, 64 << 10},
        {"packed.mdl", ModelShape::PackedRecords, 8 << 10},
    };
    for (const Model& model : models) {
        const std::string file = (dir.Path() / model.name).string();
        ASSERT_FALSE(WriteModelFile(file, model.shape, 3, model.size));
        for (const char* style : {"filled", "outline"}) {
            for (const char* size : {"64", "256"}) {
                SCOPED_TRACE(std::string(model.name) + " " + style + " " + size);
                const std::string kept = (dir.Path() / "kept.png").string();
                const std::string again = (dir.Path() / "again.png").string();
                const CommandRun first =
                    Cli("thumbnail", {"--style", style, "-s", size, file, kept});
                const std::size_t bound = cli::SetThumbnailKeptBound(0);
                const CommandRun second =
                    Cli("thumbnail", {"--style", style, "-s", size, file, again});
                cli::SetThumbnailKeptBound(bound);
                ASSERT_EQ(first.status, 0) << first.err;
                ASSERT_EQ(second.status, 0) << second.err;
                EXPECT_EQ(first.err, second.err);
                EXPECT_FALSE(Bytes(kept).empty());
                EXPECT_EQ(Bytes(kept), Bytes(again));
            }
        }
    }
}

}  // namespace
}  // namespace quilmo::test
