// quilmo-cli replay: one JSON line per step with the fields, counters,
// buttons, beeps and the outlines drawn, in-process and as the real program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "UnitHelpers.h"
#include "cli/Commands.h"
#include "cli/RecordingCanvas.h"
#include "support/ChildProcess.h"
#include "support/CliRun.h"
#include "support/MiniJson.h"
#include "support/ModelBuilder.h"
#include "view/OutlineDrawer.h"

namespace quilmo::test {
namespace {

// Runs the command in this process through Cli, which takes the command word apart from the steps.
// RunsAsTheCommandDoes therefore strips the leading "replay" from its argument lists before
// calling this.
CommandRun Replay(const std::vector<std::string>& steps) {
    return Cli("replay", steps);
}

// Three polygons over one black point list of two points: {1, 2}, {2} and
// {1, 2, 1}, records at 22, 40 and 56.
const std::vector<Scaled3> kPoints = {{100, 0, 0}, {0, 100, 0}};

// Each polygon record takes 14 bytes plus 2 per vertex, so the first, at 22 with two vertices,
// ends at 40, and the second, with one, ends at 56. Reordering the polygons or changing their
// lengths moves the addresses expected in Label3.
ModelBuilder ThreePolygons() {
    ModelBuilder model;
    // The points are written out again here and must stay equal to kPoints: the file is built from
    // these, the expected outlines from kPoints. The last argument is the color word, which the
    // load reports as "Black" at address 20.
    model.Points6({{100, 0, 0}, {0, 100, 0}}, -4096)
        .Polygon({1, 2})
        .Polygon({2})
        .Polygon({1, 2, 1});
    return model;
}

// Compared as a set, so the order of the keys in a line is free. The line of a failed load has
// "error" on top of these.
const std::set<std::string> kLineKeys = {
    "step", "fields", "count", "current", "navigation_enabled", "beeps", "erased", "outlines"};
// Compared as a vector, so the fields must come in just this order, with Label7 before Label11.
const std::vector<std::string> kFieldKeys = {"Label1",  "Label2",  "Label3",  "Label4",  "Label7",
                                             "Label11", "Label13", "Label14", "Label15", "Text1"};

// A set would hide a repeated key, so the sizes are compared before the keys are returned. The
// check is an EXPECT because the ASSERT macros return without a value and cannot be used in a
// function that returns one.
std::set<std::string> KeySet(const JsonValue& object) {
    const std::vector<std::string> keys = object.Keys();
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size()) << "a key twice";
    return {keys.begin(), keys.end()};
}

// The outlines of a line as "color: x,y x,y ...".
std::vector<std::string> Outlines(const JsonValue& line) {
    std::vector<std::string> outlines;
    for (const JsonValue& outline : line["outlines"].items) {
        std::string text = outline["color"].text + ":";
        for (const JsonValue& point : outline["points"].items) {
            EXPECT_EQ(point.items.size(), 2u);
            // The parsed numbers are narrowed to float so that PointText prints them just as it
            // prints the computed points in OutlineText; the two texts are compared character by
            // character.
            text += " " + PointText(CanvasPoint{static_cast<float>(point[0].number),
                                                static_cast<float>(point[1].number)});
        }
        outlines.push_back(text);
    }
    return outlines;
}

// Builds the same text as Outlines does, but from model points projected by Where. Separators must
// match in both functions. The callers compare it only with outlines drawn before any zoom or move
// step.
std::string OutlineText(const std::string& color, const std::vector<Scaled3>& points) {
    std::string text = color + ":";
    for (const Scaled3& p : points) {
        text += " " + PointText(Where(p));
    }
    return text;
}

TEST(Replay, PrintsTheStateAfterStartAndAfterEveryStep) {
    TempDir dir;
    const std::string path = dir.Write("a.mdl", ThreePolygons());
    // Each step starts from the state the one before left: next goes from polygon 0 to 1, prev
    // then wraps from 1 to 3, and reset puts both offsets back to zero so that left and up end at
    // -1000. A step added or moved changes the rows after it.
    const std::vector<std::string> steps = {"choose=" + path, "load",  "next",   "prev",
                                            "show=2",         "clear", "magnif", "right",
                                            "down",           "reset", "left",   "up"};
    const CommandRun run = Replay(steps);
    EXPECT_EQ(run.status, 0);
    const std::vector<JsonValue> lines = ParseJsonLines(run.out);
    ASSERT_EQ(lines.size(), steps.size() + 1);

    // One row per output line, the start line included. The beeps value stays until it is changed,
    // 50 from load through show=2 and 0 after clear, while erased and outlines tell only what the
    // step itself did.
    const struct {
        const char* step;
        std::int64_t count, current;
        bool navigation;
        int beeps;
        bool erased;
        std::vector<std::string> outlines;
        // A field left out must keep its earlier text, so a field that becomes empty has to be
        // listed with "". The clear row does not name Label13, which is thus expected to stay "
        // 20" to the end. Leading blanks count: " 0" but "1000".
        std::vector<std::pair<std::string, std::string>> fields;  // those that changed
    } expected[] = {
        {"start",
         0,
         0,
         false,
         0,
         false,
         {},
         {{"Label4", " 1"}, {"Label14", " 0"}, {"Label15", " 0"}}},
        {"", 0, 0, false, 0, true, {}, {{"Label1", path}}},
        {"load",
         3,
         0,
         true,
         50,
         true,
         {OutlineText("red", {kPoints[0], kPoints[1]}), OutlineText("red", {kPoints[1]}),
          OutlineText("red", {kPoints[0], kPoints[1], kPoints[0]})},
         {{"Label2", " 3"},
          {"Label3", " 56"},
          {"Label7", " 0"},
          {"Label11", "Black"},
          {"Label13", " 20"}}},
        {"next",
         3,
         1,
         true,
         50,
         false,
         {OutlineText("blue", {kPoints[0], kPoints[1]})},
         {{"Label2", " 1"}, {"Label3", " 22"}}},
        {"prev",
         3,
         3,
         true,
         50,
         false,
         {OutlineText("green", {kPoints[0], kPoints[1], kPoints[0]})},
         {{"Label2", " 3"}, {"Label3", " 56"}}},
        {"show=2",
         3,
         2,
         true,
         50,
         false,
         {OutlineText("black", {kPoints[1]})},
         {{"Label2", " 2"}, {"Label3", " 40"}, {"Text1", "2"}}},
        {"clear",
         3,
         0,
         true,
         0,
         true,
         {},
         {{"Label2", ""}, {"Label3", ""}, {"Label7", ""}, {"Label11", ""}, {"Text1", ""}}},
        {"magnif", 3, 0, true, 0, false, {}, {{"Label4", " 2"}}},
        {"right", 3, 0, true, 0, false, {}, {{"Label14", "1000"}}},
        {"down", 3, 0, true, 0, false, {}, {{"Label15", "1000"}}},
        {"reset", 3, 0, true, 0, false, {}, {{"Label14", " 0"}, {"Label15", " 0"}}},
        {"left", 3, 0, true, 0, false, {}, {{"Label14", "-1000"}}},
        {"up", 3, 0, true, 0, false, {}, {{"Label15", "-1000"}}},
    };
    // The running picture of the form. It starts with every field empty, so the first line is also
    // checked for fields that should not be filled yet, and each row is then laid over it.
    std::map<std::string, std::string> fields;
    for (const std::string& key : kFieldKeys) {
        fields[key] = "";
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The index stays in range only because the line count was asserted above and the table
        // has a row for the start line and one for each of the twelve steps.
        const auto& e = expected[i];
        const JsonValue& line = lines[i];
        SCOPED_TRACE("line " + std::to_string(i + 1));
        EXPECT_EQ(KeySet(line), kLineKeys);
        // The path of the temporary folder is known only at run time, so the row of the choose
        // step leaves its name empty and the text is taken from steps.
        EXPECT_EQ(line["step"].text, i == 1 ? steps[0] : e.step);
        EXPECT_EQ(line["count"].number, e.count);
        EXPECT_EQ(line["current"].number, e.current);
        EXPECT_EQ(line["navigation_enabled"].boolean, e.navigation);
        EXPECT_EQ(line["navigation_enabled"].kind, JsonValue::Kind::Bool);
        EXPECT_EQ(line["beeps"].number, e.beeps);
        EXPECT_EQ(line["erased"].boolean, e.erased);
        EXPECT_EQ(Outlines(line), e.outlines);
        // The changes go in before the comparison and stay for later lines: Label4 is " 1" from
        // the start line until magnif makes it " 2".
        for (const auto& [name, text] : e.fields) {
            fields[name] = text;
        }
        EXPECT_EQ(line["fields"].Keys(), kFieldKeys);
        for (const std::string& key : kFieldKeys) {
            EXPECT_EQ(line["fields"][key].text, fields[key]) << key;
        }
    }
}

TEST(Replay, AStepWhoseFileCannotBeOpenedCarriesAnErrorAndTheRestStillRun) {
    TempDir dir;
    const std::string missing = (dir.Path() / "missing.mdl").string();
    // A directory is a case of its own because opening one for reading can succeed on POSIX
    // systems, with the failure coming only at the read. It must still be reported as a file that
    // cannot be opened.
    std::filesystem::create_directory(dir.Path() / "dir.mdl");
    const std::string directory = (dir.Path() / "dir.mdl").string();
    const std::string good = dir.Write("a.mdl", ThreePolygons());
    const CommandRun run = Replay({"choose=" + missing, "load", "magnif", "choose=" + directory,
                                   "load", "choose=" + good, "load", "next"});
    // One failed load settles the exit status, even though the last load succeeds.
    EXPECT_EQ(run.status, 1);
    const std::vector<JsonValue> lines = ParseJsonLines(run.out);
    ASSERT_EQ(lines.size(), 9u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        const bool failed = i == 2 || i == 5;
        std::set<std::string> keys = kLineKeys;
        if (failed) {
            keys.insert("error");
        }
        EXPECT_EQ(KeySet(lines[i]), keys);
    }
    EXPECT_EQ(lines[2]["error"].text, "cannot open \"" + missing + "\": No such file or directory");
    EXPECT_EQ(lines[5]["error"].text, "cannot open \"" + directory + "\": Is a directory");
    // The failed load changed nothing: no beeps, no erase, buttons still off.
    EXPECT_EQ(lines[2]["beeps"].number, 0);
    EXPECT_FALSE(lines[2]["erased"].boolean);
    EXPECT_FALSE(lines[2]["navigation_enabled"].boolean);
    // The zoom step after the failed load still took effect, from " 1" to " 2".
    EXPECT_EQ(lines[3]["fields"]["Label4"].text, " 2");
    EXPECT_EQ(lines[7]["count"].number, 3);
    EXPECT_EQ(lines[8]["current"].number, 1);
}

TEST(Replay, AnUnknownStepIsAUsageErrorAndNothingRuns) {
    TempDir dir;
    const std::string path = dir.Write("a.mdl", ThreePolygons());
    // The cases cover an unknown name, a wrong letter case, a missing value, a value where none is
    // taken, an empty step and a leading blank. Two of them put good steps first, to show that all
    // steps are checked before the first one runs.
    const std::vector<std::vector<std::string>> cases = {
        {"bogus"},
        {"choose=" + path, "load", "Load"},
        {"show"},
        {"choose"},
        {"load=1"},
        {""},
        {"magnif", " next"},
    };
    for (const auto& steps : cases) {
        SCOPED_TRACE(::testing::PrintToString(steps));
        const CommandRun run = Replay(steps);
        EXPECT_EQ(run.status, 2);
        // Not even the start line may be printed.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Usage: quilmo-cli replay"), std::string::npos) << run.err;
    }
}

TEST(Replay, HelpAndNoSteps) {
    const CommandRun help = Replay({"--help"});
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(help.out.rfind("Usage: quilmo-cli replay [--] STEP...", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
}

TEST(Replay, FieldTextsAreValidJsonWhateverThePathHolds) {
    // A quote, a backslash, a tab and a control character need escaping in JSON; 0xff can never
    // occur in UTF-8, while the last two bytes before the extension are a valid character that
    // must pass unchanged. No such file is needed, as the only step is a choose.
    const std::string path = std::string("/tmp/a\"b\\c\t\x01") + "\xff" + "\xc3\xa9.mdl";
    const CommandRun run = Replay({"choose=" + path});
    ASSERT_EQ(run.status, 0);
    const std::vector<JsonValue> lines = ParseJsonLines(run.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["fields"]["Label1"].text,
              "/tmp/a\"b\\c\t\x01\xef\xbf\xbd\xc3\xa9.mdl");  // the stray byte as U+FFFD
    EXPECT_EQ(lines[1]["step"].text, "choose=/tmp/a\"b\\c\t\x01\xef\xbf\xbd\xc3\xa9.mdl");
}

// The outlines a recording canvas hands on.
struct KeptOutlines : cli::OutlineSink {
    // Keeps a copy, so the tests can look at an outline after the canvas has gone on to the next.
    void Outline(const cli::RecordedOutline& outline) override { outlines.push_back(outline); }
    std::vector<cli::RecordedOutline> outlines;
};

// The recorded outline gives P(1)..P(m): the closing line is implied, and a
// vertex count below 1 gives the one point P(1).
TEST(RecordingCanvas, HandsOnThePointsOfEachOutline) {
    // Slots 1, 2, 3 and 5 have different positions, so a point taken from the wrong slot shows.
    // Slot 4 lies at the origin like slot 0.
    const std::vector<std::int32_t> x = {0, 10, 0, 0, 0, 40};
    const std::vector<std::int32_t> y = {0, 0, 20, 0, 0, 0};
    const std::vector<std::int32_t> z = {0, 0, 0, 30, 0, 0};
    const ScaledPoints points{x, y, z};
    const auto where = [&](std::size_t slot) {
        return Where({static_cast<double>(x[slot]), static_cast<double>(y[slot]),
                      static_cast<double>(z[slot])});
    };
    // The first entry of slots is a filler, as vertices count from 1. The count decides how many
    // are used, not the length of the list: {0, 2, 3} with count 1 gives only slot 2. Repeated
    // points are kept, so {0, 4, 4, 4} with count 3 gives three equal ones.
    const struct {
        std::vector<std::int16_t> slots;
        std::int64_t count;
        std::vector<std::size_t> expected;
    } cases[] = {
        {{0, 1, 2, 3}, 3, {1, 2, 3}}, {{0, 2, 3}, 1, {2}},          {{0, 2, 3}, 0, {2}},
        {{0, 2, 3}, -4, {2}},         {{0, 1, 2}, 2, {1, 2}},       {{0, 3, 5, 3}, 3, {3, 5, 3}},
        {{0, 1, 1}, 2, {1, 1}},       {{0, 4, 4, 4}, 3, {4, 4, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.slots) + " count " + std::to_string(c.count));
        KeptOutlines kept;
        // The sink is declared first so that it outlives the canvas that hands outlines to it.
        cli::RecordingCanvas canvas(kept);
        canvas.Erase();
        DrawOutline(canvas, PREV_COLOR, c.slots, c.count, points, ViewSettings{});
        // Without this the single outline would still be held back, since no other one begins
        // after it.
        canvas.Flush();
        const std::vector<cli::RecordedOutline>& outlines = kept.outlines;
        ASSERT_EQ(outlines.size(), 1u);
        EXPECT_EQ(outlines[0].Color, PREV_COLOR);
        std::vector<CanvasPoint> expected;
        for (std::size_t slot : c.expected) {
            expected.push_back(where(slot));
        }
        EXPECT_EQ(outlines[0].Points, expected);
    }
}

// Each outline goes out once the next one begins or the step ends; a new step
// starts with nothing erased, and an erase drops the outline still drawing.
TEST(RecordingCanvas, HandsOnEachOutlineOnceComplete) {
    const std::vector<std::int32_t> x = {0, 10}, y = {0, 0}, z = {0, 0};
    // After the filler, P(1) is slot 1 and P(2) is slot 0.
    const std::vector<std::int16_t> slots = {0, 1, 0};
    KeptOutlines kept;
    cli::RecordingCanvas canvas(kept);
    DrawOutline(canvas, SCAN_COLOR, slots, 2, ScaledPoints{x, y, z}, ViewSettings{});
    EXPECT_TRUE(kept.outlines.empty()) << "an outline may go on from its pen";
    DrawOutline(canvas, NEXT_COLOR, slots, 1, ScaledPoints{x, y, z}, ViewSettings{});
    ASSERT_EQ(kept.outlines.size(), 1u);
    EXPECT_EQ(kept.outlines[0].Color, SCAN_COLOR);
    canvas.Flush();
    ASSERT_EQ(kept.outlines.size(), 2u);
    EXPECT_EQ(kept.outlines[1].Color, NEXT_COLOR);
    // Nothing has called Erase yet; drawing and flushing do not count as erasing.
    EXPECT_FALSE(canvas.Erased());

    DrawOutline(canvas, PREV_COLOR, slots, 2, ScaledPoints{x, y, z}, ViewSettings{});
    canvas.Erase();
    canvas.Flush();
    // Still the two from before: the third outline was dropped by the erase, so the flush had
    // nothing to hand on.
    EXPECT_EQ(kept.outlines.size(), 2u);
    EXPECT_TRUE(canvas.Erased());
    // The flush above left the erased mark set; only the start of a step takes it back.
    canvas.StartStep();
    EXPECT_FALSE(canvas.Erased());
}

// The real program prints what the in-process command prints, exits with its
// status, and keeps stdout empty on a usage error.
TEST(ReplayProgram, RunsAsTheCommandDoes) {
    TempDir dir;
    const std::string path = dir.Write("a.mdl", ThreePolygons());
    const std::string missing = (dir.Path() / "gone.mdl").string();
    // Both cases have four steps and so print five lines, which the shared line count below relies
    // on. They differ in whether the load succeeds.
    const std::vector<std::vector<std::string>> cases = {
        {"replay", "choose=" + path, "load", "next", "show=3"},
        {"replay", "choose=" + missing, "load", "magnif", "right"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i][1]);
        const ChildEnd program = RunProgram(QUILMO_CLI_PATH, cases[i]);
        const CommandRun command =
            Replay(std::vector<std::string>(cases[i].begin() + 1, cases[i].end()));
        EXPECT_EQ(program.ExitStatus(), i == 0 ? 0 : 1);
        EXPECT_EQ(program.out, command.out);
        const std::vector<JsonValue> lines = ParseJsonLines(program.out);
        ASSERT_EQ(lines.size(), 5u);
        if (i == 0) {
            EXPECT_EQ(lines[2]["count"].number, 3);
            // show=3 draws the third polygon, {1, 2, 1}, so the first point comes again as its
            // last vertex.
            EXPECT_EQ(Outlines(lines[4]), (std::vector<std::string>{OutlineText(
                                              "black", {kPoints[0], kPoints[1], kPoints[0]})}));
        } else {
            EXPECT_TRUE(lines[2].Has("error"));
            EXPECT_NE(lines[2]["error"].text.find(missing), std::string::npos);
            EXPECT_EQ(lines[3]["fields"]["Label4"].text, " 2");
            EXPECT_EQ(lines[4]["fields"]["Label14"].text, "1000");
        }
    }
    // The bad step follows a good one, so the empty stdout also shows that the program checks the
    // steps before running any. The message must name the step at fault.
    const ChildEnd usage = RunProgram(QUILMO_CLI_PATH, {"replay", "load", "sideways"});
    EXPECT_EQ(usage.ExitStatus(), 2);
    EXPECT_EQ(usage.out, "");
    EXPECT_NE(usage.err.find("sideways"), std::string::npos);
}

}  // namespace
}  // namespace quilmo::test
