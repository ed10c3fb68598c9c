// The window's own operations: start-up, choosing a file, Clear, and how they
// move the window between started, chosen and loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UnitHelpers.h"
#include "support/FakePorts.h"
#include "support/ModelBuilder.h"

namespace quilmo::test {
namespace {

// One point list, black, and two polygons.
ModelBuilder TwoPolygons() {
    ModelBuilder model;
    // Two points end at 18, so the color word is at 20, the address Label13 shows in the tests
    // below. The records follow at 22 and 40.
    model.Points6({{10, 0, 0}, {0, 10, 0}}, -4096).Polygon({1, 2}).Polygon({2});
    return model;
}

TEST(InitWindow, ShowsTheViewSettingsAndNothingElse) {
    CoreHarness h;
    EXPECT_EQ(h.journal.Compacted(),
              (std::vector<std::string>{"Label4 \" 1\"", "Label14 \" 0\"", "Label15 \" 0\""}));
    // Checks every field, so one that start-up should leave empty cannot be filled unnoticed.
    for (Field field : ALL_FIELDS) {
        const std::string expected = field == Field::Label4                               ? " 1"
                                     : field == Field::Label14 || field == Field::Label15 ? " 0"
                                                                                          : "";
        EXPECT_EQ(h.core.Text(field), expected) << FieldName(field);
    }
    EXPECT_FALSE(h.core.NavigationEnabled());
    EXPECT_EQ(h.core.Count(), 0);
    EXPECT_EQ(h.core.Current(), 0);
    EXPECT_EQ(h.core.Settings().Magnification, 1.0f);
    EXPECT_EQ(h.core.Color().ColorCode, 0);
    EXPECT_EQ(h.core.Color().TransparencyMarker, ' ');
}

TEST(ChooseFile, SetsThePathEmptiesTheFieldsInOrderDisablesAndErases) {
    TempDir dir;
    CoreHarness h;
    // Values other than the defaults, so that settings which survive the choice can be told from
    // settings put back to their start.
    h.core.StepMagnification();
    h.core.MoveCenterLeft();
    h.Load(dir.Write("a.mdl", TwoPolygons()));
    // Fills Text1 and selects a polygon, which gives the choice something to empty and reset.
    h.core.Show("2");
    ASSERT_EQ(h.core.Text(Field::Text1), "2");
    const ColorState color = h.core.Color();
    h.ResetLogs();

    // The test creates no file at this path. Choosing sets the path, empties the fields and
    // erases, but loads nothing; that is left to Scan.
    h.core.ChooseFile("/models/b.mdl");
    EXPECT_EQ(h.TakeJournal(),
              (std::vector<std::string>{"Label1 \"/models/b.mdl\"", "Label2 \"\"", "Label3 \"\"",
                                        "Label7 \"\"", "Label11 \"\"", "Text1 \"\"",
                                        "navigation off", "erase"}));
    EXPECT_EQ(h.core.Count(), 0);
    EXPECT_EQ(h.core.Current(), 0);
    EXPECT_FALSE(h.core.NavigationEnabled());
    // The color address, the view settings and the color state stay.
    EXPECT_EQ(h.core.Text(Field::Label13), " 20");
    EXPECT_EQ(h.core.Text(Field::Label4), " 2");
    EXPECT_EQ(h.core.Text(Field::Label14), "-1000");
    EXPECT_EQ(h.core.Text(Field::Label15), " 0");
    EXPECT_EQ(h.core.Settings().Magnification, 2.0f);
    EXPECT_EQ(h.core.Color().ColorCode, color.ColorCode);
    // Navigation stays off until a load ends; recalls do nothing meanwhile.
    h.core.Next();
    EXPECT_TRUE(h.journal.lines.empty());
}

// A separator goes in only where the directory does not already end with one, as "/" and
// "/models/" do. Case and blanks are kept as given.
TEST(ChooseFile, JoinsDirectoryAndNameWithOneSeparator) {
    const struct {
        const char* directory;
        const char* name;
        const char* path;
    } cases[] = {
        {"/models", "A.MDL", "/models/A.MDL"},
        {"/", "A.MDL", "/A.MDL"},
        {"/models/", "a.mdl", "/models/a.mdl"},
        {"/a b/c", "d e.mdl", "/a b/c/d e.mdl"},
    };
    for (const auto& c : cases) {
        CoreHarness h;
        h.core.ChooseFile(c.directory, c.name);
        EXPECT_EQ(h.core.Text(Field::Label1), c.path);
    }
}

TEST(ClearView, EmptiesTheFieldsInOrderErasesAndKeepsTheIndex) {
    TempDir dir;
    CoreHarness h;
    const std::string path = dir.Write("a.mdl", TwoPolygons());
    h.core.MoveCenterDown();
    h.Load(path);
    h.core.Show("2");
    h.ResetLogs();

    // Unlike choosing a file, Clear keeps the index, the path and navigation, so the loaded
    // polygons can still be recalled.
    h.core.ClearView();
    EXPECT_EQ(h.TakeJournal(),
              (std::vector<std::string>{"Label2 \"\"", "Label3 \"\"", "Label7 \"\"", "Label11 \"\"",
                                        "Text1 \"\"", "erase"}));
    // Clearing deselects the polygon. The Previous call below depends on this: from 0 it goes to
    // the last polygon, 2, whereas from 2 it would step back.
    EXPECT_EQ(h.core.Current(), 0);
    EXPECT_EQ(h.core.Count(), 2);
    EXPECT_TRUE(h.core.NavigationEnabled());
    EXPECT_EQ(h.core.Text(Field::Label1), path);
    EXPECT_EQ(h.core.Text(Field::Label13), " 20");
    EXPECT_EQ(h.core.Text(Field::Label4), " 1");
    EXPECT_EQ(h.core.Text(Field::Label15), "1000");
    // Over the blank canvas, "Prev. Poly" goes on with the last polygon.
    h.core.Previous();
    EXPECT_EQ(h.core.Text(Field::Label2), " 2");
}

TEST(ClearView, BeforeAnyLoadOnlyEmptiesAndErases) {
    CoreHarness h;
    h.core.ClearView();
    // The logs are not reset here, so the three start-up lines come first. Clear itself begins
    // with Label2.
    EXPECT_EQ(h.TakeJournal(),
              (std::vector<std::string>{"Label4 \" 1\"", "Label14 \" 0\"", "Label15 \" 0\"",
                                        "Label2 \"\"", "Label3 \"\"", "Label7 \"\"", "Label11 \"\"",
                                        "Text1 \"\"", "erase"}));
    EXPECT_FALSE(h.core.NavigationEnabled());
}

TEST(WindowStates, NavigationFollowsChoiceAndLoad) {
    TempDir dir;
    CoreHarness h;
    const std::string found = dir.Write("a.mdl", TwoPolygons());
    ModelBuilder none;
    // A point list with no record after it, so the load reads a list but enters no polygon.
    none.Points6({{1, 1, 1}}, -4096);
    const std::string empty = dir.Write("none.mdl", none);

    h.core.ChooseFile(found);
    EXPECT_FALSE(h.core.NavigationEnabled());
    h.core.Scan();
    EXPECT_TRUE(h.core.NavigationEnabled());
    h.core.ChooseFile(empty);
    EXPECT_FALSE(h.core.NavigationEnabled());
    EXPECT_EQ(h.core.Count(), 0);
    // A load that finds no polygon enables the buttons all the same.
    h.core.Scan();
    EXPECT_TRUE(h.core.NavigationEnabled());
    EXPECT_EQ(h.core.Count(), 0);
    // The log holds one change for each choice and each load, in order. Start-up adds none,
    // although navigation is off from the beginning.
    EXPECT_EQ(h.status.navigation, (std::vector<bool>{false, true, false, true}));
}

TEST(WindowStates, ViewSettingsSurviveChoiceClearAndLoad) {
    TempDir dir;
    CoreHarness h;
    // Changed before a file is chosen, so the settings must last through the choice, Clear and the
    // load.
    h.core.StepMagnification();
    h.core.MoveCenterLeft();
    h.core.MoveCenterDown();
    h.core.ChooseFile(dir.Write("a.mdl", TwoPolygons()));
    h.core.ClearView();
    h.ResetLogs();
    h.core.Scan();
    std::vector<std::string> journal = h.TakeJournal();
    const std::vector<std::string> expected =
        Concat({{"erase"}, OutlineJournal({{20, 0, 0}, {0, 20, 0}}, "red", -1000, 1000)});
    // Keeps the erase and the first outline; the second polygon's lines and the closing status are
    // not compared here.
    journal.resize(expected.size());
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(h.core.Text(Field::Label4), " 2");
    EXPECT_EQ(h.core.Text(Field::Label14), "-1000");
    EXPECT_EQ(h.core.Text(Field::Label15), "1000");
}

}  // namespace
}  // namespace quilmo::test
