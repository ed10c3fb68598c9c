// quilmo-cli export: the polygons of a load as a Wavefront OBJ file that OBJ
// readers take, and its failures, which leave no output file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ModelGenerator.h"
#include "cli/Commands.h"
#include "cli/HeadlessPorts.h"
#include "support/CliRun.h"
#include "support/ModelBuilder.h"
#include "support/RunProgram.h"
#include "ui/ViewerCore.h"
#include "view/OutlineDrawer.h"

namespace quilmo::test {
namespace {

// What a strict OBJ reader makes of a file: every vertex, and every element
// with the vertices it names. Anything an OBJ reader would refuse fails.
struct ObjElement {
    char kind;  // 'f', 'l' or 'p'
    std::vector<Point3> vertices;
};

struct ObjFile {
    std::vector<Point3> vertices;
    std::vector<ObjElement> elements;
    std::vector<std::string> comments;
};

ObjFile ReadObj(const std::string& text) {
    ObjFile obj;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        SCOPED_TRACE("line " + std::to_string(number) + ": " + line);
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword.empty() || keyword[0] == '#') {
            obj.comments.push_back(line);
        } else if (keyword == "v") {
            long x, y, z;
            EXPECT_TRUE(words >> x >> y >> z);
            obj.vertices.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                    static_cast<std::int16_t>(z)});
        } else if (keyword == "f" || keyword == "l" || keyword == "p") {
            ObjElement element{keyword[0], {}};
            for (long index; words >> index;) {
                EXPECT_GE(index, 1);
                EXPECT_LE(index, static_cast<long>(obj.vertices.size()));
                if (index >= 1 && index <= static_cast<long>(obj.vertices.size())) {
                    element.vertices.push_back(obj.vertices[static_cast<std::size_t>(index - 1)]);
                }
            }
            EXPECT_TRUE(words.eof()) << "only whole vertex numbers follow " << keyword;
            const std::size_t least = keyword == "f" ? 3 : keyword == "l" ? 2 : 1;
            EXPECT_GE(element.vertices.size(), least);
            obj.elements.push_back(element);
        } else {
            ADD_FAILURE() << "not an OBJ statement";
        }
    }
    return obj;
}

CommandRun Export(const std::vector<std::string>& arguments) {
    return Cli("export", arguments);
}

std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Export, EveryPolygonWithTheCoordinatesItsIndicesNamed) {
    TempDir dir;
    ModelBuilder model;
    model
        .Points6({{100, 0, 0}, {0, 100, 0}, {0, 0, 100}}, -4096)  // at 0
        .Polygon({1, 2, 3})                                       // 28: a face
        .Polygon({3, 1})                                          // 48: a line
        .Polygon({0});                                            // 66: a point, slot 0
    const std::int64_t second = model.Here();
    model.Points6({{-7, -8, -9}}, -4096).Polygon({1, 3});  // slot 3 still holds the first list's
    const std::string file = dir.Write("model.mdl", model);
    const std::string out = (dir.Path() / "model.obj").string();

    const CommandRun run = Export({file, "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    const ObjFile obj = ReadObj(ReadWhole(out));

    ASSERT_EQ(obj.elements.size(), 4u);
    const std::vector<ObjElement> expected = {
        {'f', {{100, 0, 0}, {0, 100, 0}, {0, 0, 100}}},
        {'l', {{0, 0, 100}, {100, 0, 0}}},
        {'p', {{0, 0, 0}}},
        {'l', {{-7, -8, -9}, {0, 0, 100}}},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("polygon " + std::to_string(i + 1));
        EXPECT_EQ(obj.elements[i].kind, expected[i].kind);
        EXPECT_EQ(obj.elements[i].vertices, expected[i].vertices);
    }
    const std::string all = ReadWhole(out);
    EXPECT_NE(all.find("# polygon 1: point list at 0, polygon record at 28\n"), std::string::npos);
    EXPECT_NE(all.find("# polygon 4: point list at " + std::to_string(second) +
                       ", polygon record at " + std::to_string(second + 16) + "\n"),
              std::string::npos);
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"model.mdl", "model.obj"}));
}

// The OBJ text of the polygons a load accepts, written line by line with a
// stream: what export wrote before it formatted into blocks of its own.
class ReferenceObj : public PolygonListener {
  public:
    void PolygonAccepted(const AcceptedPolygon& polygon) override {
        text << "# polygon " << polygon.Number << ": point list at " << polygon.PointListOffset
             << ", polygon record at " << polygon.PolygonOffset << '\n';
        const PointTables& tables = *polygon.Tables;
        for (std::int16_t k = 1; k <= polygon.VertexCount; ++k) {
            const std::size_t slot =
                PointSlot((*polygon.Vertices)[static_cast<std::size_t>(k)], tables.Slots());
            text << "v " << tables.RawX(slot) << ' ' << tables.RawY(slot) << ' '
                 << tables.RawZ(slot) << '\n';
        }
        text << (polygon.VertexCount >= 3 ? "f" : polygon.VertexCount == 2 ? "l" : "p");
        for (std::int16_t k = 1; k <= polygon.VertexCount; ++k) {
            text << ' ' << written + k;
        }
        text << '\n';
        written += polygon.VertexCount;
    }
    std::ostringstream text;
    std::int64_t written = 0;
};

// On files of every generated shape, export writes the very bytes of the
// plain line-by-line form: the same polygons, vertex lines and numbers,
// where a slot's line is reused and where it has changed.
TEST(Export, GeneratedShapesGiveTheBytesOfThePlainForm) {
    TempDir dir;
    for (const bench::ModelShape shape : bench::ALL_SHAPES) {
        if (shape == bench::ModelShape::Amplified) {
            continue;  // a few kilobytes give gigabytes of OBJ text
        }
        SCOPED_TRACE(std::string(bench::ShapeName(shape)));
        const std::size_t size = 200000;
        const std::string path = (dir.Path() / "shape.mdl").string();
        ASSERT_FALSE(bench::WriteModelFile(path, shape, 5, size));

        cli::BlankCanvas canvas;
        cli::QuietStatus status;
        cli::CountingBeeper beeper;
        cli::KeptErrors errors;
        ViewerCore core(canvas, status, beeper, errors);
        ReferenceObj reference;
        core.SetPolygonListener(&reference);
        core.InitWindow();
        core.ChooseFile(path);
        core.Scan();
        const bool polygons =
            shape == bench::ModelShape::Model || shape == bench::ModelShape::PackedRecords;
        ASSERT_EQ(core.Count() > 0, polygons);

        const CommandRun run = Export({path, "-o", "-"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string expected = "# QUILMO export of " + path + "\n" + reference.text.str() +
                                     "# polygons: " + std::to_string(core.Count()) + "\n";
        ASSERT_EQ(run.out.size(), expected.size());
        EXPECT_TRUE(run.out == expected);
    }
}

TEST(Export, AFileWithoutPolygonsGivesAnObjWithoutElements) {
    TempDir dir;
    const std::string file = dir.Write("empty.mdl", ModelBuilder().Zeros(64));
    const std::string out = (dir.Path() / "empty.obj").string();
    ASSERT_EQ(Export({file, "-o", out}).status, 0);
    const ObjFile obj = ReadObj(ReadWhole(out));
    EXPECT_TRUE(obj.vertices.empty());
    EXPECT_TRUE(obj.elements.empty());
}

// Every failure names what went wrong, exits 1 and leaves no file behind; an
// output file that was there before stays as it was. (Usage errors, exit 2,
// are in OptionsTest.)
TEST(Export, FailuresLeaveNoOutputBehind) {
    TempDir dir;
    const std::string good =
        dir.Write("good.mdl", ModelBuilder().Points6({{1, 2, 3}}, 0).Polygon({1}));
    const std::string missing = (dir.Path() / "missing.mdl").string();
    const std::string out = (dir.Path() / "out.obj").string();
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{missing, "-o", out}, "cannot open \"" + missing + "\": No such file or directory"},
        {{dir.Path().string(), "-o", out}, "cannot open \"" + dir.Path().string() + "\""},
        {{good, "-o", (dir.Path() / "no-such-folder" / "out.obj").string()}, "cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const CommandRun run = Export(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"good.mdl"}));
    }

    std::ofstream(out) << "kept";
    EXPECT_EQ(Export({missing, "-o", out}).status, 1);
    EXPECT_EQ(ReadWhole(out), "kept");
}

TEST(Export, HelpNamesTheOptions) {
    const CommandRun run = Export({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("-o, --output OUT.obj"), std::string::npos);
}

}  // namespace
}  // namespace quilmo::test
