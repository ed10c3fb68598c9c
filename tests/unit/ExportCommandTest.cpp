// quilmo-cli export: the polygons of a load as a Wavefront OBJ file with its
// material file, and as a binary glTF file, read back by a strict reader of
// the test's own, by Khronos's glTF-Validator and by assimp, and its
// failures, which leave no output file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "model/Palette.h"
#include "support/ChildProcess.h"
#include "support/CliRun.h"
#include "support/ModelBuilder.h"
#include "support/ModelGenerator.h"
#include "support/QuietCore.h"
#include "ui/ViewerCore.h"
#include "view/OutlineDrawer.h"

namespace quilmo::test {
namespace {

// What a strict OBJ reader makes of a file: every vertex, and every element
// with the vertices it names. Anything an OBJ reader would refuse fails.
struct ObjElement {
    char kind;  // 'f', 'l' or 'p'
    std::vector<Point3> vertices;
    std::string object = {};    // the "o" it stands under
    std::string material = {};  // the "usemtl" in force
    friend bool operator==(const ObjElement&, const ObjElement&) = default;
};

struct ObjFile {
    std::vector<Point3> vertices;
    std::vector<ObjElement> elements;
    std::vector<std::string> comments;
    std::vector<std::string> libraries;  // "mtllib" names
    std::vector<std::string> objects;
};

ObjFile ReadObj(const std::string& text) {
    ObjFile obj;
    std::istringstream in(text);
    int number = 0;
    std::string object, material;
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
        } else if (keyword == "o" || keyword == "usemtl" || keyword == "mtllib") {
            std::string name, more;
            EXPECT_TRUE(words >> name);
            EXPECT_FALSE(words >> more) << "a name ends at a blank";
            if (keyword == "o") {
                EXPECT_EQ(std::count(obj.objects.begin(), obj.objects.end(), name), 0);
                obj.objects.push_back(object = name);
                material.clear();
            } else if (keyword == "usemtl") {
                material = name;
            } else {
                obj.libraries.push_back(name);
            }
        } else if (keyword == "f" || keyword == "l" || keyword == "p") {
            ObjElement element{keyword[0], {}, object, material};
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

// The lines of `text` that start with `start`.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& start) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(start, 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(Export, EveryPolygonWithTheCoordinatesItsIndicesNamed) {
    TempDir dir;
    ModelBuilder model;
    model
        .Points6(kTrianglePoints, -4096)  // at 0, Black
        .Polygon({1, 2, 3})               // 28: a face
        .Polygon({3, 1})                  // 48: a line
        .Polygon({0});                    // 66: a point, slot 0
    const std::int64_t second = model.Here();
    model.Points6({{-7, -8, -9}}, -4091).Polygon({1, 3});  // Red; slot 3 still the first list's
    const std::string file = dir.Write("model.mdl", model);
    const std::string out = (dir.Path() / "model.obj").string();

    const CommandRun run = Export({file, "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = ReadWhole(out);
    const ObjFile obj = ReadObj(text);

    const std::string first = "point_list_0", next = "point_list_" + std::to_string(second);
    const std::vector<ObjElement> expected = {
        {'f', {{100, 0, 0}, {0, 100, 0}, {0, 0, 100}}, first, "Black"},
        {'l', {{0, 0, 100}, {100, 0, 0}}, first, "Black"},
        {'p', {{0, 0, 0}}, first, "Black"},
        {'l', {{-7, -8, -9}, {0, 0, 100}}, next, "Red"},
    };
    EXPECT_EQ(obj.elements, expected);
    // Each point once per point list: the first's three and slot 0, the
    // second's two.
    EXPECT_EQ(obj.vertices.size(), 6u);
    EXPECT_EQ(obj.libraries, std::vector<std::string>{"model.mtl"});
    EXPECT_NE(text.find("# polygon 1: point list at 0, polygon record at 28\n"), std::string::npos);
    EXPECT_NE(text.find("# polygon 4: point list at " + std::to_string(second) +
                        ", polygon record at " + std::to_string(second + 16) + "\n"),
              std::string::npos);
    EXPECT_FALSE(LinesStarting(text, "# one unit is").empty()) << "the unit is not told";
    EXPECT_EQ(FilesIn(dir.Path()),
              (std::vector<std::string>{"model.mdl", "model.mtl", "model.obj"}));
    // The material file: each color used once, in linear values.
    const std::string mtl = ReadWhole(dir.Path() / "model.mtl");
    EXPECT_EQ(LinesStarting(mtl, "newmtl "),
              (std::vector<std::string>{"newmtl Black", "newmtl Red"}));
    EXPECT_EQ(LinesStarting(mtl, "Kd "),
              (std::vector<std::string>{"Kd 0.0000 0.0000 0.0000", "Kd 0.6584 0.0144 0.0144"}));

    // To standard output: the same, without a material file.
    const CommandRun piped = Export({file, "-o", "-"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(ReadObj(piped.out).elements, expected);
    EXPECT_TRUE(ReadObj(piped.out).libraries.empty());
}

// The materials of names with blanks, lit names and "Transparent".
TEST(Export, MaterialsNameEachColorAsOneWord) {
    TempDir dir;
    ModelBuilder model;
    model.Points6({{1, 2, 3}}, -4096 + 50).Polygon({1});  // [L]Dark Gray
    model.Points6({{1, 2, 3}}, 0x6800).Polygon({1});      // a marker of 'h'
    model.Points12({{1, 2, 3}}).Polygon({1});             // Textured
    const std::string file = dir.Write("colors.mdl", model);
    const std::string out = (dir.Path() / "c.OBJ").string();
    ASSERT_EQ(Export({file, "-o", out}).status, 0);
    const ObjFile obj = ReadObj(ReadWhole(out));
    ASSERT_EQ(obj.elements.size(), 3u);
    EXPECT_EQ(obj.elements[0].material, "[L]Dark_Gray");
    EXPECT_EQ(obj.elements[1].material, "Transparent");
    EXPECT_EQ(obj.elements[2].material, "Textured");
    const std::string mtl = ReadWhole(dir.Path() / "c.mtl");
    EXPECT_EQ(LinesStarting(mtl, "Ke "), std::vector<std::string>{"Ke 0.0513 0.0513 0.0513"});
    EXPECT_EQ(LinesStarting(mtl, "d "), std::vector<std::string>{"d 0.5020"});
}

// What a load accepts, as the test's reader would read it back: each
// polygon's kind and the coordinates its indices name, under its point list.
class AcceptedElements : public PolygonListener {
  public:
    void PolygonAccepted(const AcceptedPolygon& polygon) override {
        const PointTables& tables = *polygon.Tables;
        ObjElement element{polygon.VertexCount >= 3   ? 'f'
                           : polygon.VertexCount == 2 ? 'l'
                                                      : 'p',
                           {},
                           "point_list_" + std::to_string(polygon.PointListOffset)};
        for (std::int16_t k = 1; k <= polygon.VertexCount; ++k) {
            const std::size_t slot =
                PointSlot((*polygon.Vertices)[static_cast<std::size_t>(k)], tables.Slots());
            element.vertices.push_back({tables.RawX(slot), tables.RawY(slot), tables.RawZ(slot)});
        }
        elements.push_back(std::move(element));
    }
    std::vector<ObjElement> elements;
};

// On files of every generated shape, the OBJ text holds every polygon the
// load accepts, in order, with the coordinates its indices named, under the
// object of its point list; no point list's point is written twice.
TEST(Export, GeneratedShapesGiveEveryPolygonWithItsCoordinates) {
    TempDir dir;
    for (const ModelShape shape : ALL_SHAPES) {
        if (shape == ModelShape::Amplified) {
            continue;  // a few kilobytes give gigabytes of OBJ text
        }
        SCOPED_TRACE(std::string(ShapeName(shape)));
        const std::string path = (dir.Path() / "shape.mdl").string();
        ASSERT_FALSE(WriteModelFile(path, shape, 5, 200000));

        QuietCore quiet;
        AcceptedElements accepted;
        quiet.core.SetPolygonListener(&accepted);
        quiet.Load(path);
        const bool polygons = shape == ModelShape::Model || shape == ModelShape::PackedRecords;
        ASSERT_EQ(quiet.core.Count() > 0, polygons);

        const CommandRun run = Export({path, "-o", "-"});
        ASSERT_EQ(run.status, 0) << run.err;
        ObjFile obj = ReadObj(run.out);
        ASSERT_EQ(obj.elements.size(), accepted.elements.size());
        std::size_t differ = 0;
        for (std::size_t i = 0; i < obj.elements.size(); ++i) {
            obj.elements[i].material.clear();
            differ += obj.elements[i] == accepted.elements[i] ? 0 : 1;
        }
        EXPECT_EQ(differ, 0u);
        // At most the 51 slots a polygon may name, for each point list.
        EXPECT_LE(obj.vertices.size(), 51 * obj.objects.size());
        EXPECT_EQ(LinesStarting(run.out, "# polygons: ").back(),
                  "# polygons: " + std::to_string(quiet.core.Count()));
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
    EXPECT_EQ(LinesStarting(ReadWhole(dir.Path() / "empty.mtl"), "newmtl"),
              std::vector<std::string>{});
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
    const std::filesystem::path folder = dir.Path() / "folder";
    std::filesystem::create_directory(folder);
    std::filesystem::create_directory(folder / "x.mtl");  // where x.obj's materials would go
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{missing, "-o", out}, "cannot open \"" + missing + "\": No such file or directory"},
        {{missing, "-o", (dir.Path() / "out.glb").string()}, "cannot open \"" + missing + "\""},
        {{dir.Path().string(), "-o", out}, "cannot open \"" + dir.Path().string() + "\""},
        {{good, "-o", (dir.Path() / "no-such-folder" / "out.obj").string()}, "cannot write"},
        {{good, "-o", (folder / "x.obj").string()}, "x.mtl"},
        {{good, "-o", (dir.Path() / "a.MDL.obj").string(), "--format", "glb"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const CommandRun run = Export(c.arguments);
        if (c.message.empty()) {  // a model's name only in the middle: written
            EXPECT_EQ(run.status, 0) << run.err;
            std::filesystem::remove(c.arguments[2]);
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"folder", "good.mdl"}));
        EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"x.mtl"});
    }

    std::ofstream(out) << "kept";
    EXPECT_EQ(Export({missing, "-o", out}).status, 1);
    EXPECT_EQ(ReadWhole(out), "kept");
}

TEST(Export, HelpNamesTheOptions) {
    const CommandRun run = Export({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("-o, --output OUT"), std::string::npos);
    EXPECT_NE(run.out.find("--format FORMAT"), std::string::npos);
}

// --- glTF binary, and both files through the tools that read them --------

// What the test's node script and glTF-Validator say of a binary glTF file:
// "errors N warnings N", then a line per issue, mesh and material.
std::vector<std::string> Validated(const std::string& glb) {
    const ChildEnd run =
        RunProgram(QUILMO_NODE_PATH,
                   {QUILMO_TEST_SOURCE "/export/validate-gltf.js", QUILMO_GLTF_VALIDATOR_DIR, glb});
    EXPECT_EQ(run.ExitStatus(), 0) << run.out << run.err;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool HaveValidator() {
    return std::string(QUILMO_NODE_PATH).size() > 0 &&
           std::filesystem::exists(QUILMO_GLTF_VALIDATOR_DIR "/gltf-validator");
}

// The two-color house: a brown body of two quads that share an edge, and a
// green roof of a triangle and a line, over one 12-byte point list.
ModelBuilder TwoColorModel() {
    ModelBuilder model;
    model
        .Points6({{-100, 0, 0},
                  {100, 0, 0},
                  {100, 100, 0},
                  {-100, 100, 0},
                  {100, 0, 100},
                  {100, 100, 100}},
                 -4086)  // Brown
        .Polygon({1, 2, 3, 4})
        .Polygon({2, 5, 6, 3});
    model
        .Points6({{-100, 100, 0}, {100, 100, 0}, {0, 150, 0}}, -4090)  // Green
        .Polygon({1, 2, 3})
        .Polygon({3, 1});
    model.Points12({{5, 6, 7}, {8, 9, 10}}).Polygon({1, 2});  // a 12-byte point list: Textured
    return model;
}

TEST(ExportGlb, TheValidatorFindsNoErrorNorWarningAndEachMeshKeepsItsOffsets) {
    if (!HaveValidator()) {
        GTEST_SKIP() << "node or gltf-validator missing (dev.sh installs them)";
    }
    TempDir dir;
    const std::string file = dir.Write("house.mdl", TwoColorModel());
    const std::string out = (dir.Path() / "house.glb").string();
    const CommandRun run = Export({file, "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"house.glb", "house.mdl"}));
    const std::vector<std::string> expected = {
        "errors 0 warnings 0",
        // Two quads fanned into four triangles over their six corners.
        ("mesh point_list_0 4:Brown:12 "
         "{\"pointListOffset\":0,\"firstPolygonNumber\":1,\"polygonRecordOffsets\":[46,68]} "
         "points 6"),
        ("mesh point_list_90 4:Green:3 1:Green:2 "
         "{\"pointListOffset\":90,\"firstPolygonNumber\":3,\"polygonRecordOffsets\":[118,138]} "
         "points 3"),
        ("mesh point_list_156 1:Textured:2 "
         "{\"pointListOffset\":156,\"firstPolygonNumber\":5,\"polygonRecordOffsets\":[186]} "
         "points 2"),
        "material Brown 0.215861,0.08022,0.029557,1 OPAQUE unlit",
        "material Green 0.027321,0.47932,0.027321,1 OPAQUE unlit",
        "material Textured 0.318547,0.318547,0.318547,1 OPAQUE unlit",
    };
    EXPECT_EQ(Validated(out), expected);

    // Every generated shape, and lit and see-through colors, give none either.
    ModelBuilder lit;
    lit.Points6({{1, 2, 3}, {4, 5, 6}, {7, 8, 8}}, -4096 + 15).Polygon({1, 2, 3}).Polygon({2});
    lit.Points6({{1, 2, 3}, {4, 5, 6}, {7, 8, 8}}, 0x6800).Polygon({1, 2, 3});
    ASSERT_EQ(Export({dir.Write("lit.mdl", lit), "-o", out}).status, 0);
    const std::vector<std::string> litLines = Validated(out);
    EXPECT_EQ(litLines.front(), "errors 0 warnings 0");
    EXPECT_EQ(litLines.back(),
              "material Transparent 0.630757,0.686685,0.745404,0.501961 BLEND unlit");
    EXPECT_EQ(litLines[litLines.size() - 2],
              "material [L]Red 0.658375,0.014444,0.014444,1 OPAQUE lit");
    for (const ModelShape shape :
         {ModelShape::Model, ModelShape::PackedRecords, ModelShape::Zeros}) {
        SCOPED_TRACE(std::string(ShapeName(shape)));
        const std::string path = (dir.Path() / "shape.mdl").string();
        ASSERT_FALSE(WriteModelFile(path, shape, 5, 100000));
        ASSERT_EQ(Export({path, "-o", "-", "--format", "glb"}).status, 0);
        ASSERT_EQ(Export({path, "-o", out}).status, 0);
        EXPECT_EQ(Validated(out).front(), "errors 0 warnings 0");
    }
}

// The meshes and materials assimp reports for a file.
std::vector<std::string> AssimpSays(const std::string& file) {
    const ChildEnd run = RunProgram(QUILMO_ASSIMP_PATH, {"info", file});
    EXPECT_EQ(run.ExitStatus(), 0) << run.err;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
        const bool count = line.find_first_of("0123456789") != std::string::npos &&
                           line.find('(') == std::string::npos;
        if (count && (line.rfind("Meshes: ", 0) == 0 || line.rfind("Materials: ", 0) == 0 ||
                      line.rfind("Vertices: ", 0) == 0)) {
            line.erase(std::unique(line.begin(), line.end(),
                                   [](char a, char b) { return a == ' ' && b == ' '; }),
                       line.end());
            lines.push_back(line);
        }
    }
    return lines;
}

// Through assimp, both files give one mesh per point list, one material per
// color and the shared corners once: the two colors' faces (the lines and
// points of a glTF file are meshes of their own there).
TEST(ExportGlb, AssimpFindsAMeshForEachPointListAndAMaterialForEachColor) {
    if (std::string(QUILMO_ASSIMP_PATH).empty()) {
        GTEST_SKIP() << "assimp missing (dev.sh installs assimp-utils)";
    }
    TempDir dir;
    ModelBuilder model;
    model.Points6({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {0, 0, 100}}, -4086)
        .Polygon({1, 2, 3, 4})
        .Polygon({1, 2, 5});
    model.Points6({{0, 100, 0}, {100, 100, 0}, {50, 150, 0}}, -4090).Polygon({1, 2, 3});
    const std::string file = dir.Write("house.mdl", model);
    const std::vector<std::string> expected = {"Meshes: 2", "Materials: 2", "Vertices: 8"};
    for (const char* name : {"house.obj", "house.glb"}) {
        SCOPED_TRACE(name);
        const std::string out = (dir.Path() / name).string();
        ASSERT_EQ(Export({file, "-o", out}).status, 0);
        EXPECT_EQ(AssimpSays(out), expected);
    }
}

}  // namespace
}  // namespace quilmo::test
