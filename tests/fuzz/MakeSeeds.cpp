// Writes the fuzz target's seed corpus into a folder: the shapes of the test
// fixtures (point lists of both kinds, records at the edges of a search
// window, counts out of range, a transparent color word, a tag cut by the end
// of the file, long point lists) each with a few operation sequences: plain
// recalls and view buttons, changes to the file between recalls, and file
// choices that are refused.
//
//   quilmo_fuzz_seeds FOLDER
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

#include "FuzzHarness.h"
#include "support/ModelBuilder.h"

namespace {

using quilmo::test::kTrianglePoints;
using quilmo::test::ModelBuilder;
using quilmo::test::Point3;
using namespace quilmo::fuzz;

// Points that are all default but for a triangle in front and one at the far end. Needs a count of
// at least 4: with 3 the last point replaces a corner, and with fewer the fixed indices leave the
// vector.
std::vector<Point3> LongList(std::size_t count) {
    std::vector<Point3> points(count);
    points[0] = {100, 0, 0};
    points[1] = {0, 100, 0};
    points[2] = {0, 0, 100};
    points[count - 1] = {600, 0, 0};
    return points;
}

// One model file of the corpus: build fills an empty ModelBuilder. The name becomes part of a file
// name, so two shapes must not share one.
struct Shape {
    const char* name;
    std::function<void(ModelBuilder&)> build;
};

const Shape kShapes[] = {
    {"empty", [](ModelBuilder&) {}},
    {"triangle",
     [](ModelBuilder& m) {
         m.Points6(kTrianglePoints, -4096).Polygon({1, 2, 3});
     }},
    {"twelve",
     [](ModelBuilder& m) {
         m.Points12(kTrianglePoints).Polygon({3, 2, 1}, 62);
     }},
    {"two-lists",
     [](ModelBuilder& m) {
         m.Points6(kTrianglePoints, -4091).Polygon({1, 2, 3});
         m.Points6({{5, 5, 5}, {-5, 5, 0}}, 0x6805).Polygon({1, 2}).Polygon({2, 1}, 2, 62);
     }},
    {"window-edge",
     [](ModelBuilder& m) {
         m.Points6(kTrianglePoints, -4090);
         // With the list's tag at offset 0, SearchEnd gives 10000: a record that starts there is
         // the last one examined, and the one at 10021 lies beyond.
         m.At(10000).Polygon({1, 2, 3});
         m.At(10021).Polygon({3, 1});
     }},
    {"counts-out-of-range",
     [](ModelBuilder& m) {
         // A record ahead of any point list. The count of -32768 below would put the search's
         // start at the tag's offset + 6 - 196608, which SearchStart raises to 0, so that search
         // runs from the front of the file.
         m.Polygon({1, 2, 3});
         m.Points6(kTrianglePoints, -4090).Polygon({1, 2, 3});
         m.PointHeader(6, -32768).Zeros(4).Polygon({3, 2, 1});
         m.PointHeader(6, -1).PointHeader(12, 0).Polygon({1, 1});
         m.PointHeader(6, 513).Polygon({2, 3});
         // Claims 32767 points, above the harness's limit of 20000 reads, so this shape soon runs
         // on the fast viewer alone.
         m.PointHeader(6, 32767);
     }},
    {"checks",
     [](ModelBuilder& m) {
         m.Points6(kTrianglePoints, -4089);
         // Polygons with no corner and with one, then corner numbers such as 51, 0 and -1, well
         // away from the 1 to 3 of the plain triangle.
         m.Polygon(std::vector<std::int16_t>{}, 0)
             .Polygon(std::vector<std::int16_t>{1}, 51)
             .Polygon({3, 51, 2})
             .Polygon({0, 50, 7});
         m.Polygon({1, 42, 2}).Polygon({-1, 2, 3}).Polygon({3, 2, 1}, 62);
     }},
    {"tag-cut-by-the-end",
     [](ModelBuilder& m) {
         m.Points6(kTrianglePoints, -4043).Polygon({1, 2, 3});
         m.Bytes({0x1A, 0x00, 0x01});
     }},
    {"long-lists",
     [](ModelBuilder& m) {
         m.Points6(LongList(60), -4096).Polygon({1, 2, 3});
         m.Points6(kTrianglePoints, -4096).Polygon({1, 2, 3});
         m.Points12({{1, 1, 1}}).Polygon({1, 1, 1});
         // 513 is 01 02 in bytes, so both bytes of the count matter, unlike with the 60 above.
         m.Points6(LongList(513), -4095).Polygon({3, 2, 1});
     }},
};

// Operation sequences.
std::vector<std::uint8_t> Show(const std::string& text) {
    // Encodes a show as RunFuzzInput reads it. The text must stay below 16 characters: of 17 only
    // the first would be typed, and the other 16 would run as operations.
    std::vector<std::uint8_t> op = {OP_SHOW, static_cast<std::uint8_t>(text.size())};
    op.insert(op.end(), text.begin(), text.end());
    return op;
}

// Lets the results of Show stand between plain operation lists. The whole must fit in 63 bytes, or
// JoinFuzzInput cuts off its end.
std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

struct Script {
    const char* name;
    std::vector<std::uint8_t> operations;
};

// Numbers after a file operation are its arguments, and one left out would swallow the next
// operation. In "changed", 128 keeps about half the file and 40 appends 41 bytes; in "refused",
// choices 1 and 2 are the empty path and the folder, and 0 returns to the model.
const Script kScripts[] = {
    {"browse", Join({{OP_NEXT, OP_PREVIOUS},
                     Show("3"),
                     {OP_MAGNIFY, OP_RIGHT, OP_DOWN, OP_NEXT},
                     {OP_CLEAR, OP_PREVIOUS, OP_UP, OP_LEFT, OP_RESET_CENTER, OP_LOAD, OP_NEXT},
                     Show("2.5")})},
    {"changed",
     Join({{OP_NEXT, OP_TRUNCATE, 128, OP_NEXT, OP_GROW, 40, OP_PREVIOUS},
           {OP_OVERWRITE, 30, 0, 0x00, 0x02, OP_NEXT, OP_OVERWRITE, 42, 0, 0xFF, 0xFF},
           Show("1"),
           {OP_REMOVE, 0, OP_NEXT, OP_RESTORE, OP_NEXT, OP_REMOVE, 1, OP_LOAD, OP_RESTORE},
           {OP_LOAD, OP_PREVIOUS}})},
    {"refused", Join({{OP_CHOOSE, 1, OP_LOAD, OP_NEXT, OP_CHOOSE, 2, OP_LOAD, OP_CHOOSE, 0},
                      {OP_LOAD},
                      Show("1e9"),
                      Show(" -3"),
                      Show("\t+.5e1x"),
                      {OP_NEXT}})},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: quilmo_fuzz_seeds FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    int written = 0;
    // Every shape meets every script: 9 shapes and 3 scripts give 27 files, with names such as
    // "triangle-browse".
    for (const Shape& shape : kShapes) {
        ModelBuilder model;
        shape.build(model);
        for (const Script& script : kScripts) {
            const auto input = JoinFuzzInput(script.operations, model.Data());
            std::ofstream out(folder / (std::string(shape.name) + "-" + script.name),
                              std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(input.data()),
                      static_cast<std::streamsize>(input.size()));
            // A file that could not be opened ends up here too, since writing to it leaves the
            // stream failed.
            if (!out) {
                std::cerr << "quilmo_fuzz_seeds: cannot write into " << folder << '\n';
                return 1;
            }
            ++written;
        }
    }
    std::cout << written << " seeds in " << folder.string() << '\n';
    return 0;
}
