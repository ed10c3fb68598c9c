// "Next Poly", "Prev. Poly" and "< Show": which polygon each recalls, the
// number typed for "< Show", what each draws and writes in which order, and
// what a recall does with a file that changed or went away since the load.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "UnitHelpers.h"
#include "model/PolygonRecall.h"
#include "support/FakePorts.h"
#include "support/ModelBuilder.h"

namespace quilmo::test {
namespace {

// Five points, then five two-vertex polygons: polygon k runs from point k to
// point k % 5 + 1, its record at 40 + 18 (k - 1).
const std::vector<Scaled3> kPoints = {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}, {20, 0, 0}, {0, 20, 0}};

// The color word lies at 38 because five points of 6 bytes each follow 8 bytes of header, and the
// first polygon record comes right after it at 40. Each two-vertex record takes 18 bytes. The
// offsets expected below rest on this layout, so another point or vertex here would move them.
ModelBuilder FivePolygons() {
    ModelBuilder model;
    std::vector<Point3> points;
    for (const Scaled3& p : kPoints) {
        // The casts lose nothing, since kPoints holds small whole numbers. The same table serves
        // as file contents and as the expected drawing, which works only while the magnification
        // leaves the coordinates as they are in the file.
        points.push_back({static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y),
                          static_cast<std::int16_t>(p.z)});
    }
    model.Points6(points, -4091);  // "Red", color word at 38
    for (std::int16_t k = 1; k <= 5; ++k) {
        model.Polygon({k, static_cast<std::int16_t>(k % 5 + 1)});
    }
    return model;
}

// The leading space is part of the label's text. Polygon 3, for example, gives 40 + 18 * 2, so "
// 76".
std::string RecordOffset(std::int64_t k) {
    return " " + std::to_string(40 + 18 * (k - 1));
}

// k counts from 1 and must lie in 1 to 5. The indices into kPoints are one less than the point
// numbers: k = 5 joins points 5 and 1, which are kPoints[4] and kPoints[0].
std::vector<std::string> PolygonOutline(std::int64_t k, const std::string& color) {
    return OutlineJournal({kPoints[k - 1], kPoints[k % 5]}, color);
}

// Runs "next", "prev", "clear" or "show=TEXT".
void RunStep(ViewerCore& core, const std::string& step) {
    if (step == "next") {
        core.Next();
    } else if (step == "prev") {
        core.Previous();
    } else if (step == "clear") {
        core.ClearView();
    } else {
        // A misspelt step fails here instead of being taken for typed text. The assertion leaves
        // only this function, so the calling test still runs its own checks afterwards.
        ASSERT_EQ(step.rfind("show=", 0), 0u) << step;
        core.Show(step.substr(5));
    }
}

// Holds one core and one directory per test. Tests that need a fresh core for each case make their
// own inside the loop.
class RecallTest : public ::testing::Test {
  protected:
    void Load(const ModelBuilder& model) {
        path = dir.Write("m.mdl", model);
        h.Load(path);
        // Drops what the load itself logged, so that the journals and errors a test reads come
        // from its own calls alone.
        h.ResetLogs();
    }

    TempDir dir;
    CoreHarness h;
    // Kept so that a test can remove the loaded file and compare the path in a reported error.
    std::string path;
};

// Current is 0 while no polygon is recalled. From there "next" goes to 1 and "prev" to the last
// polygon, the same places that wrapping from 5 and from 1 leads to. Clearing returns to 0 but
// leaves the count at 5.
TEST_F(RecallTest, NextAndPreviousWrapAndStartOverAfterClear) {
    const struct {
        std::vector<std::string> steps;
        std::vector<std::int64_t> current;  // after each step
    } cases[] = {
        {{"next"}, {1}},
        {{"prev"}, {5}},
        {{"next", "next", "next", "next", "next", "next"}, {1, 2, 3, 4, 5, 1}},
        {{"next", "prev"}, {1, 5}},
        {{"prev", "prev", "next"}, {5, 4, 5}},
        {{"show=3", "next", "show=3", "prev"}, {3, 4, 3, 2}},
        {{"show=5", "next"}, {5, 1}},
        {{"next", "next", "clear", "next"}, {1, 2, 0, 1}},
        {{"next", "clear", "prev"}, {1, 0, 5}},
    };
    for (const auto& c : cases) {
        // A new core for each case, because the first step's result depends on starting with no
        // polygon recalled.
        CoreHarness run;
        TempDir caseDir;
        run.Load(caseDir.Write("m.mdl", FivePolygons()));
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(::testing::PrintToString(c.steps) + " step " + std::to_string(i + 1));
            RunStep(run.core, c.steps[i]);
            const std::int64_t k = c.current[i];
            EXPECT_EQ(run.core.Current(), k);
            EXPECT_EQ(run.core.Count(), 5);
            // After a clear the three labels are empty, not " 0". Label7 reads " 0" for every
            // recalled polygon, since the only point list starts at offset 0 of the file.
            EXPECT_EQ(run.core.Text(Field::Label2), k == 0 ? "" : " " + std::to_string(k));
            EXPECT_EQ(run.core.Text(Field::Label3), k == 0 ? "" : RecordOffset(k));
            EXPECT_EQ(run.core.Text(Field::Label7), k == 0 ? "" : " 0");
        }
    }
}

// With a count of 1, both wrapping and limiting the typed number lead back to polygon 1, from
// below as well as from above.
TEST_F(RecallTest, WithOnePolygonEveryStepShowsIt) {
    ModelBuilder model;
    model.Points6({{1, 2, 3}}, -4096).Polygon({1});
    Load(model);
    for (const char* step : {"next", "next", "prev", "prev", "show=9", "show=-9"}) {
        RunStep(h.core, step);
        EXPECT_EQ(h.core.Current(), 1) << step;
        EXPECT_EQ(h.core.Text(Field::Label2), " 1") << step;
    }
}

// The typed text is first turned into a whole number, then limited to 1 to 5. "2.5" gives 2 and
// "3.5" gives 4, as halves go to the even number; "1e1" is 10 and so ends at 5. All cases run on
// one core, so the result must not depend on the polygon shown before.
TEST_F(RecallTest, ShowTakesTheTypedNumberWithinOneToCount) {
    const struct {
        const char* typed;
        std::int64_t polygon;
    } cases[] = {
        {"", 1},      {"abc", 1}, {"0", 1},           {"-3", 1},           {"999", 5},
        {"3xyz", 3},  {"2.5", 2}, {"3.5", 4},         {" \t4", 4},         {"+2", 2},
        {"0.4e1", 4}, {"1e1", 5}, {"99999999999", 5}, {"-99999999999", 1}, {"2,9", 2},
    };
    Load(FivePolygons());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        h.core.Show(c.typed);
        EXPECT_EQ(h.core.Current(), c.polygon);
        EXPECT_EQ(h.core.Text(Field::Label2), " " + std::to_string(c.polygon));
        // The typed text is replaced by the number of the polygon really shown, without the
        // leading space that the labels have: "999" becomes "5".
        EXPECT_EQ(h.core.Text(Field::Text1), std::to_string(c.polygon));
        EXPECT_EQ(h.core.Text(Field::Label3), RecordOffset(c.polygon));
    }
}

// The longest valid number at the start counts and the rest is ignored; where there is none, the
// value is 0. Rounding comes after the exponent is applied, so "25e-1" is 2.5 and gives 2, while
// "35e-1" is 3.5 and gives 4.
TEST(TypedNumber, SyntaxAndRounding) {
    // Values outside the 32-bit range stop at its ends instead of wrapping round. That includes
    // "1e400", which is too large even for a double.
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const struct {
        const char* typed;
        std::int32_t value;
    } cases[] = {
        {"", 0},
        {"   ", 0},
        {"abc", 0},
        {"7", 7},
        {"  7", 7},
        {"\t 7", 7},
        {"\n7", 0},  // only spaces and tabs are skipped
        {"+7", 7},
        {"-7", -7},
        {"- 7", 0},
        {"+-7", 0},
        {"007", 7},
        {"7 8", 7},  // a blank ends the number
        {"1 000", 1},
        {".5", 0},
        {"1.5", 2},
        {"2.5", 2},
        {"-2.5", -2},
        {"-3.5", -4},
        {"5.", 5},
        {".", 0},
        {"-.", 0},
        {"1.2.3", 1},  // at most one decimal point
        {"2,5", 2},    // the decimal point is always "."
        {"1e2", 100},
        {"1E2", 100},
        {"1e+1", 10},
        {"25e-1", 2},
        {"35e-1", 4},
        {".35e1", 4},
        {"3e", 3},  // an e without digits ends the number before it
        {"3e+", 3},
        {"3ex", 3},
        {"3e 2", 3},
        {"e5", 0},
        {"0x1A", 0},  // no radix prefixes
        {"inf", 0},
        {"nan", 0},
        {"2147483647", kMax},
        {"2147483647.4", kMax},
        {"2147483646.5", 2147483646},
        {"2147483648", kMax},
        {"-2147483648", kMin},
        {"-2147483649", kMin},
        {"99999999999999999999999", kMax},
        {"1e400", kMax},
        {"-1e400", kMin},
        {"1e-400", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseTypedNumber(c.typed), c.value) << "typed \"" << c.typed << "\"";
    }
}

// The outline color tells the calls apart: blue for next, green for previous, black for show. Next
// and previous empty Text1 before the color fields are written, whereas show writes its number
// there after them, just before the beep.
TEST_F(RecallTest, EachRecallDrawsOverThePictureThenWritesItsFieldsThenBeeps) {
    Load(FivePolygons());
    h.core.Next();
    h.core.Next();
    h.core.Show("4");
    const std::vector<std::string> colorFields = {"Label11 \"Red\"", "Label13 \" 38\""};
    const std::vector<std::string> expected = Concat({
        PolygonOutline(1, "blue"),
        {"Label2 \" 1\"", "Label3 \" 40\"", "Label7 \" 0\"", "Text1 \"\""},
        colorFields,
        {"beep x50"},
        PolygonOutline(2, "blue"),
        {"Label2 \" 2\"", "Label3 \" 58\"", "Label7 \" 0\"", "Text1 \"\""},
        colorFields,
        {"beep x50"},
        PolygonOutline(4, "black"),
        {"Label2 \" 4\"", "Label3 \" 94\"", "Label7 \" 0\""},
        colorFields,
        {"Text1 \"4\"", "beep x50"},
    });
    // Taking the journal also empties it, so the comparison after Previous sees that call's lines
    // alone.
    EXPECT_EQ(h.TakeJournal(), expected);

    // Polygon 4 was shown last, so this recalls polygon 3, with its record at 76.
    h.core.Previous();
    EXPECT_EQ(h.TakeJournal(),
              Concat({PolygonOutline(3, "green"),
                      {"Label2 \" 3\"", "Label3 \" 76\"", "Label7 \" 0\"", "Text1 \"\""},
                      colorFields,
                      {"beep x50"}}));
    EXPECT_EQ(h.core.Text(Field::Text1), "");
    EXPECT_TRUE(h.errors.errors.empty());
}

TEST_F(RecallTest, DrawsWithTheViewSettingsOfTheMomentNotThoseOfTheLoad) {
    Load(FivePolygons());
    h.core.StepMagnification();
    h.core.MoveCenterRight();
    h.core.MoveCenterDown();
    // The view changes may log lines of their own; only those of the recall are to be compared.
    h.ResetLogs();
    h.core.Next();
    std::vector<std::string> journal = h.TakeJournal();
    // Keeps the pen move and the two lines of a two-vertex outline, and cuts off the fields and
    // the beep. A shorter journal would be filled up with empty strings and fail the comparison.
    journal.resize(3);
    EXPECT_EQ(journal, OutlineJournal({{20, 0, 0}, {0, 20, 0}}, "blue", 1000, 1000));
    // The recall refills the scaled table at the current magnification, 10 * 2 = 20, while the raw
    // table keeps the coordinate from the file.
    EXPECT_EQ(h.core.Tables().ScaledX(1), 20);
    EXPECT_EQ(h.core.Tables().RawX(1), 10);
}

// A polygon takes its points and color from the point list before it, so index 1 means a different
// point in each of the three. The first list and its polygon take 16 bytes each, which puts the
// second list at 32.
TEST_F(RecallTest, ShowsTheColorOfTheRecalledPolygonsPointList) {
    ModelBuilder model;
    model.Points6({{1, 0, 0}}, 0x6805).Polygon({1});                  // 0: transparent, word at 14
    model.PointHeader(12, 1).Words({0, 1, 0}).Zeros(6).Polygon({1});  // 32: textured
    model.Points6({{0, 0, 1}}, -4096).Polygon({1});                   // 66: black, word at 80
    Load(model);
    // The load leaves the last list's color on show, so the first recall has to change it.
    EXPECT_EQ(h.core.Text(Field::Label11), "Black");
    const struct {
        const char* label7;
        const char* label11;
        const char* label13;
    } expected[] = {{" 0", "Transparent", " 14"}, {" 32", "Textured", ""}, {" 66", "Black", " 80"}};
    for (const auto& e : expected) {
        h.core.Next();
        EXPECT_EQ(h.core.Text(Field::Label7), e.label7);
        EXPECT_EQ(h.core.Text(Field::Label11), e.label11);
        EXPECT_EQ(h.core.Text(Field::Label13), e.label13);
    }
}

TEST_F(RecallTest, WithNoPolygonNothingHappensNotEvenAnOpen) {
    ModelBuilder model;
    model.Points6({{1, 2, 3}}, -4096);
    Load(model);
    ASSERT_EQ(h.core.Count(), 0);
    // Navigation is enabled even without polygons, so it is the count of 0 that makes the calls
    // below do nothing.
    ASSERT_TRUE(h.core.NavigationEnabled());
    // With the file gone, an attempt to open it would be reported, so the empty error list below
    // shows that none was made.
    std::filesystem::remove(path);
    const StatusFields before = h.core.Fields();
    h.core.Next();
    h.core.Previous();
    h.core.Show("2");
    EXPECT_TRUE(h.journal.lines.empty());
    EXPECT_TRUE(h.errors.errors.empty());
    EXPECT_EQ(h.core.Current(), 0);
    for (Field field :
         {Field::Label2, Field::Label3, Field::Label7, Field::Label11, Field::Label13}) {
        EXPECT_EQ(h.core.Text(field), before.Text(field)) << FieldName(field);
    }
}

// The file is opened before anything is drawn or written and before the current polygon changes. A
// failed recall therefore leaves polygon 2 current with its fields intact.
TEST_F(RecallTest, AFileGoneSinceTheLoadIsReportedAndChangesNothing) {
    Load(FivePolygons());
    h.core.Show("2");
    h.ResetLogs();
    const StatusFields before = h.core.Fields();
    std::filesystem::remove(path);
    h.core.Next();
    h.core.Previous();
    h.core.Show("4");
    EXPECT_TRUE(h.journal.lines.empty());
    // One error for each of the three calls. This has to stop the test on failure, as the next
    // lines read the first entry.
    ASSERT_EQ(h.errors.errors.size(), 3u);
    EXPECT_EQ(h.errors.errors[0].path, path);
    EXPECT_EQ(h.errors.errors[0].reason, "No such file or directory");
    EXPECT_EQ(h.core.Current(), 2);
    for (Field field :
         {Field::Label2, Field::Label3, Field::Label7, Field::Label11, Field::Label13}) {
        EXPECT_EQ(h.core.Text(field), before.Text(field)) << FieldName(field);
    }
}

// A file that changed since the load: the recall trusts the index and checks
// nothing again.
TEST_F(RecallTest, AFileChangedSinceTheLoadIsReadAsItNowStands) {
    const std::vector<Scaled3> points = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
    ModelBuilder model;
    // Three points put the color word at 8 + 3 * 6 = 26. In the polygon record at 28, the vertex
    // count is at 30 and the indices start at 42; the changes below write to these places.
    model.Points6({{1, 0, 0}, {0, 2, 0}, {0, 0, 3}}, -4091).Polygon({2, 3});  // record at 28
    const struct {
        const char* what;
        std::function<void(ModelBuilder&)> change;
        std::vector<std::string> drawn;  // the first lines drawn, or all of them
        // An outline is one pen move, a line to each further vertex and one back to the first, so
        // n vertices give n + 1 lines: 3 for two vertices, 601 for 600.
        std::size_t lines;               // how many lines the recall drew
        const char* label11;
        const char* label13;
    } cases[] = {
        {"vertex count 0 draws slot 1 of the vertex list as one point",
         [](ModelBuilder& m) { m.At(30).Int16(0); },
         {"pen " + PointText(Where(points[1])), "line " + PointText(Where(points[1])) + " blue"},
         2,
         "Red",
         " 26"},
        {"600 vertices, indices past the tables or negative draw as the origin",
         [](ModelBuilder& m) {
             // Only the first index, 3, names a point of the list. The value -5 lands at 46, just
             // behind the original two-vertex record.
             m.At(30).Int16(600).At(42).Words({3, 600, -5});
         },
         {"pen " + PointText(Where(points[2])), "line 3548,3548 blue", "line 3548,3548 blue"},
         601,
         "Red",
         " 26"},
        {"no tag any more: every point is the one after the count",
         [](ModelBuilder& m) { m.At(0).Int32(0); }, OutlineJournal({points[0], points[0]}, "blue"),
         3, "Red", " 26"},
        {"the point list now holds a new color", [](ModelBuilder& m) { m.At(26).Int16(0x68F0); },
         OutlineJournal({points[1], points[2]}, "blue"), 3, "Transparent", " 26"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir caseDir;
        CoreHarness run;
        const std::string file = caseDir.Write("m.mdl", model);
        run.Load(file);
        ModelBuilder changed = model;
        c.change(changed);
        // Must come after the load, so that the core's index still describes the old contents
        // while the recall reads the new ones.
        changed.WriteTo(file);
        run.ResetLogs();
        run.core.Next();
        EXPECT_TRUE(run.errors.errors.empty());
        std::vector<std::string> drawn;
        for (const std::string& line : run.journal.lines) {
            if (line.rfind("pen ", 0) == 0 || line.rfind("line ", 0) == 0) {
                drawn.push_back(line);
            }
        }
        // The full number is checked before the list is cut to the lines given in the case, which
        // for the 600 vertices are just the first three.
        EXPECT_EQ(drawn.size(), c.lines);
        drawn.resize(c.drawn.size());
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(run.core.Text(Field::Label2), " 1");
        EXPECT_EQ(run.core.Text(Field::Label11), c.label11);
        EXPECT_EQ(run.core.Text(Field::Label13), c.label13);
        // The recall runs to its end, beeps included, however odd the data it read.
        EXPECT_EQ(run.beeper.count, 50);
    }
}

}  // namespace
}  // namespace quilmo::test
