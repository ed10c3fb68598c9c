// The load of a model file: where it finds polygon records, what it enters in
// the polygon index, what it draws, and what the status fields, the beeps and
// the navigation buttons show, in the order the user sees them. Every test
// runs with both walks of the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "UnitHelpers.h"
#include "support/FakePorts.h"
#include "support/ModelBuilder.h"
#include "support/ReferenceWalk.h"

namespace quilmo::test {
namespace {

using Entries = std::vector<std::pair<std::int64_t, std::int64_t>>;  // point list, polygon

// Entries are numbered from 1 to Count(). The pairs keep that order, so comparing the result
// checks the order in which records were found as well as their offsets.
Entries EntriesOf(const ViewerCore& core) {
    Entries entries;
    for (std::int64_t k = 1; k <= core.Count(); ++k) {
        const PolygonEntry& entry = core.Index().Entry(k);
        entries.emplace_back(entry.PointListOffset, entry.PolygonOffset);
    }
    return entries;
}

// A harness of its own for one case of a table, with the test's walk, that
// has chosen and loaded `model` from a file of its own.
struct CaseRun : CoreHarness {
    // The walk is set before Load because Load runs the scan. The logs are not cleared afterwards,
    // so the 50 beeps a case expects also mean that start-up and choosing the file do not beep.
    CaseRun(WalkMethod walk, const ModelBuilder& model) {
        core.SetWalk(WalkOf(walk));
        file = dir.Write("m.mdl", model);
        Load(file);
    }
    TempDir dir;
    // Kept after construction for the test that replaces the file and scans it again.
    std::string file;
};

// The expectations never branch on GetParam(), so the two walks are held to the same entries,
// texts and order of calls.
class ScanTest : public ::testing::TestWithParam<WalkMethod> {
  protected:
    ScanTest() { h.core.SetWalk(WalkOf(GetParam())); }

    // Chooses the file holding `model`, forgets the ports' logs, then loads it.
    void Load(const ModelBuilder& model) {
        path = dir.Write("m.mdl", model);
        h.core.ChooseFile(path);
        h.ResetLogs();
        h.core.Scan();
    }

    TempDir dir;
    CoreHarness h;
    // Kept so that a test can rewrite the chosen file in place or expect its name in a message.
    std::string path;
};

TEST_P(ScanTest, DrawsEachPolygonInRedThenShowsItsNumberAndOffsets) {
    // The points fill bytes 6 to 23, after a 4-byte tag and a count word. A gap word follows at
    // 24, the color word at 26 and the record at 28, which gives the 26 in Label13 and the 28 in
    // Label3.
    ModelBuilder model = Triangle(-4091);
    Load(model);
    // Red here is the pen of a load, not the list's color: the black lists in later tests are
    // outlined in red too, and a recall draws in blue.
    const std::vector<std::string> expected =
        Concat({{"erase"},
                OutlineJournal({{100, 0, 0}, {0, 100, 0}, {0, 0, 100}}, "red"),
                {"Label2 \" 1\"", "Label3 \" 28\"", "Label7 \" 0\"", "Label11 \"Red\"",
                 "Label13 \" 26\"", "beep x50", "navigation on"}});
    EXPECT_EQ(h.TakeJournal(), expected);
    EXPECT_EQ(EntriesOf(h.core), (Entries{{0, 28}}));
    EXPECT_EQ(h.core.Count(), 1);
    // A load selects no polygon: Current() is 0 until a recall, although Label2 already shows a
    // number.
    EXPECT_EQ(h.core.Current(), 0);
    EXPECT_TRUE(h.core.NavigationEnabled());
    EXPECT_TRUE(h.errors.errors.empty());
}

// A record is a marker word, a vertex count word, ten more bytes and then its indices, so n
// indices make it 14 + 2n bytes long. The search starts at tag + 6 + count × point size, with
// points of 6 or 12 bytes, and examines offsets up to 10000 bytes past the tag.
TEST_P(ScanTest, FindsRecordsOnlyWithinTheSearchOfTheNearestPointListBefore) {
    const struct {
        const char* what;
        std::function<void(ModelBuilder&)> build;
        Entries entries;
    } cases[] = {
        {"a record 10000 bytes after its tag is accepted",
         [](ModelBuilder& m) { m.Zeros(3).PointHeader(6, 0).At(10003).Polygon({0}); },
         {{3, 10003}}},
        {"one 10001 bytes after it is not examined",
         [](ModelBuilder& m) { m.Zeros(3).PointHeader(6, 0).At(10004).Polygon({0}); },
         {}},
        {"a second tag ends the search; the records after it go under it",
         [](ModelBuilder& m) {
             // The first record fills 16 to 31, which puts the second tag at 32 and its record at
             // 48. Offset 48 is also within 10000 bytes of the first tag, so without the stop at
             // 32 that record would be entered twice.
             m.Points6({{1, 1, 1}}, -4096).Polygon({1});
             m.Points6({{2, 2, 2}}, -4096).Polygon({1});
         },
         {{0, 16}, {32, 48}}},
        {"the search starts at the first byte after the points, the gap word",
         [](ModelBuilder& m) {
             // The one point ends at 6 + 6 = 12, so this record lies over the gap and color words,
             // just where the search begins.
             m.Points6({{5, 5, 5}}, 0).At(12).Polygon({1});
         },
         {{0, 12}}},
        {"a record among the points is not examined",
         [](ModelBuilder& m) {
             // These points spell a well-formed record at 6: marker 42, count 1 and, at 6 + 14 =
             // 20, index 1. It stays out because the search begins at 6 + 3 × 6 = 24.
             m.Points6({{42, 1, 0}, {0, 0, 0}, {0, 1, 0}}, -4096);
         },
         {}},
        {"a 12-byte list's search starts after its 12-byte points",
         [](ModelBuilder& m) {
             // The second half of the point spells a record at 12 whose index is at 26. Taking the
             // point for 6 bytes would start the search at 12 and enter it; the 12-byte size moves
             // the start to 18.
             m.PointHeader(12, 1).Words({0, 0, 0}).Words({42, 1, 0}).At(26).Int16(1);
         },
         {}},
        {"and finds a record right after them",
         [](ModelBuilder& m) {
             m.PointHeader(12, 1).Words({1, 2, 3}).Zeros(6).Polygon({1});
         },
         {{0, 18}}},
        {"count -1: the search starts at its own tag and ends there",
         [](ModelBuilder& m) { m.PointHeader(6, -1).Polygon({0}); },
         {}},
        {"a negative count starts the search before the tag",
         [](ModelBuilder& m) { m.Polygon({0}).PointHeader(12, -2); },
         {{16, 0}}},
        {"a search starting before its tag ends at an earlier tag it meets",
         [](ModelBuilder& m) {
             // The last list starts its search at 44 + 6 - 4 × 12 = 2, finds the record there and
             // ends at the tag at 20, so the record at 26 is entered under list 20 alone. In the
             // case before, the start is 16 + 6 - 2 × 12 = -2, ahead of the first byte, and the
             // record at 0 is still found.
             m.Zeros(2).Polygon({0}).At(20).PointHeader(6, 0).Polygon({0});
             m.At(44).PointHeader(12, -4);
         },
         {{20, 26}, {44, 2}}},
        {"a record before every tag is not found",
         [](ModelBuilder& m) { m.Polygon({0}).At(40).PointHeader(6, 0); },
         {}},
        {"a tag spelled by a record's indices starts a point list and ends the search",
         [](ModelBuilder& m) {
             // The indices 26, 1, 1 stand at 36, 38 and 40. The first two read as a 6-byte tag and
             // the third as its count, so this list's point ends at 48, the gap and color words
             // follow, and its record is at 52.
             m.Points6({{1, 0, 0}, {0, 1, 0}}, -4096).Polygon({26, 1, 1});
             m.At(52).Polygon({1});
         },
         {{0, 22}, {36, 52}}},
        {"an index of 42 in an accepted record is a marker the search reaches later",
         [](ModelBuilder& m) {
             // Accepting the record at 28 does not carry the search past its bytes. At 42 its
             // indices 42 and 2 read as a marker and a vertex count, and the words written at 42 +
             // 14 = 56 supply the indices 3 and 1.
             m.Points6({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, -4096).Polygon({42, 2, 1}, 62);
             m.At(56).Words({3, 1});
         },
         {{0, 28}, {0, 42}}},
        {"fifty vertices at index 50 pass",
         [](ModelBuilder& m) {
             // Both upper bounds are inclusive; the next test shows 51 failing as a count and as
             // an index.
             m.Points6({{1, 0, 0}}, -4096).Polygon(std::vector<std::int16_t>(50, 50), 50);
         },
         {{0, 16}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelBuilder model;
        c.build(model);
        // A harness for each case keeps the beeps, the color state and the point tables of one
        // case out of the next.
        const CaseRun run(GetParam(), model);
        EXPECT_EQ(EntriesOf(run.core), c.entries);
        EXPECT_EQ(run.beeper.count, 50);
        EXPECT_TRUE(run.core.NavigationEnabled());
    }
}

// Each bad record breaks one rule: a count from 1 to 50, indices from 0 to 50, or a known marker.
// A failing case therefore points to a single check.
TEST_P(ScanTest, PassesOverFailingRecordsAndSearchesOn) {
    const struct {
        const char* what;
        std::vector<std::int16_t> indices;
        std::int16_t count;
        std::int16_t marker;
    } cases[] = {
        {"vertex count 0", {1}, 0, 42},
        {"vertex count 51", std::vector<std::int16_t>(51, 1), 51, 42},
        {"negative vertex count", {1}, -2, 62},
        {"an index of 51", {1, 51, 1}, 3, 42},
        {"an index of 32767", {32767}, 1, 62},
        {"a negative index", {1, -1}, 2, 42},
        {"no marker word", {1}, 1, 43},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelBuilder model;
        // The bad record starts at 16. Even the longest, with 51 indices, ends at 16 + 14 + 102 =
        // 132, so it does not touch the good record at 200 that shows the search went on.
        model.Points6({{1, 2, 3}}, -4096).Polygon(c.indices, c.count, c.marker);
        model.At(200).Polygon({1});
        const CaseRun run(GetParam(), model);
        EXPECT_EQ(EntriesOf(run.core), (Entries{{0, 200}}));
        EXPECT_EQ(run.core.Text(Field::Label3), " 200");
    }
}

TEST_P(ScanTest, NoPolygonFieldCountsUpWhileTheLoadRunsAndKeepsTheCount) {
    ModelBuilder model;
    // Two points end at 18, so the first record is at 22 after the gap and color words. A record
    // with one index takes 16 bytes, which puts the others at 38 and 54.
    model.Points6({{1, 0, 0}, {0, 1, 0}}, -4096).Polygon({1}).Polygon({2}).Polygon({1, 2});
    Load(model);
    std::vector<std::string> numbers;
    // The writes are logged in call order, so the triples prove that the fields are updated for
    // each polygon as it is found, not once at the end.
    for (const auto& [field, text] : h.status.writes) {
        if (field == Field::Label2 || field == Field::Label3 || field == Field::Label7) {
            numbers.push_back(std::string(FieldName(field)) + "=" + text);
        }
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"Label2= 1", "Label3= 22", "Label7= 0",
                                                 "Label2= 2", "Label3= 38", "Label7= 0",
                                                 "Label2= 3", "Label3= 54", "Label7= 0"}));
    EXPECT_EQ(h.core.Count(), 3);
    EXPECT_EQ(h.core.Current(), 0);
    EXPECT_EQ(h.core.Text(Field::Label2), " 3");
}

TEST_P(ScanTest, DrawsWithTheMagnificationAndOffsetsInForceThroughSlotZeroForIndexZero) {
    for (int press = 0; press < 2; ++press) {
        h.core.StepMagnification();  // 3
    }
    h.core.MoveCenterRight();
    h.core.MoveCenterUp();
    h.core.MoveCenterUp();
    ModelBuilder model;
    // A list fills the slots from 1 upward, so index 0 draws slot 0, which is the origin here and
    // is moved by the offsets like the other points. Point 1 is (3, -5, 7) and times 3 becomes (9,
    // -15, 21).
    model.Points6({{3, -5, 7}, {-100, 20, 0}}, -4096).Polygon({1, 0, 2});
    Load(model);
    const std::vector<std::string> expected = Concat(
        {{"erase"}, OutlineJournal({{9, -15, 21}, {0, 0, 0}, {-300, 60, 0}}, "red", 1000, -2000)});
    std::vector<std::string> journal = h.TakeJournal();
    // Cuts the journal to the part compared. Were it shorter, resize would pad it with empty
    // strings and the comparison would fail instead of reading past the end.
    journal.resize(expected.size());
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(h.core.Tables().RawX(1), 3);
    EXPECT_EQ(h.core.Tables().ScaledX(1), 9);
}

TEST_P(ScanTest, AnIndexPastItsListsCountDrawsWhatAnEarlierListLeftThere) {
    ModelBuilder model;
    // This list leaves (0, 0, 3) in slot 3. The next one has a single point and overwrites slot 1
    // alone, so index 3 of its record still reaches the old point.
    model.Points6({{1, 0, 0}, {0, 2, 0}, {0, 0, 3}}, -4096);
    model.Points6({{7, 7, 7}}, -4096).Polygon({1, 3});  // list at 28, record at 44
    Load(model);
    ASSERT_EQ(EntriesOf(h.core), (Entries{{28, 44}}));
    const std::vector<std::string> outline = OutlineJournal({{7, 7, 7}, {0, 0, 3}}, "red");
    std::vector<std::string> journal = h.TakeJournal();
    journal.resize(1 + outline.size());
    EXPECT_EQ(journal, Concat({{"erase"}, outline}));
    // The recall reads the one-point list again; slot 3 still holds the first list's point.
    h.core.Next();
    journal = h.TakeJournal();
    journal.resize(outline.size());
    EXPECT_EQ(journal, OutlineJournal({{7, 7, 7}, {0, 0, 3}}, "blue"));
}

TEST_P(ScanTest, KeepsEveryPolygonPastTheFirst2048) {
    // A run of words 42: every even offset of it starts a record of 42
    // vertices, all index 42, until the indices meet the closing words 51.
    ModelBuilder model;
    // The record at word k takes its indices from words k + 7 to k + 48. The last 42 is word 2099,
    // so k runs from 0 to 2051: 2052 records, the last at 10 + 2 × 2051 = 4112. All of them lie
    // within the 10000 bytes of one search.
    model.PointHeader(6, 0).At(10).Repeat16(2100, 42).Repeat16(49, 51);
    Load(model);
    EXPECT_EQ(h.core.Count(), 2052);
    // " 1" up to " 2052", through " 9", " 10", " 99", " 100", " 999", " 1000".
    std::vector<std::string> shown, expected;
    for (const auto& [field, text] : h.status.writes) {
        if (field == Field::Label2) {
            shown.push_back(text);
        }
    }
    for (int k = 1; k <= 2052; ++k) {
        expected.push_back(" " + std::to_string(k));
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(h.core.Text(Field::Label2), " 2052");
    EXPECT_EQ(h.core.Text(Field::Label3), " 4112");
    // Entry 2050 is at 10 + 2 × 2049 = 4108, so entries past the 2048th can be recalled by number
    // too.
    h.core.Show("2050");
    EXPECT_EQ(h.core.Text(Field::Label2), " 2050");
    EXPECT_EQ(h.core.Text(Field::Label3), " 4108");
    EXPECT_EQ(h.core.Text(Field::Text1), "2050");
}

TEST_P(ScanTest, ShowsTheColorOfTheLastPointListTheWalkRead) {
    const struct {
        const char* what;
        std::function<void(ModelBuilder&)> build;
        std::int64_t count;
        const char* label11;
        const char* label13;  // "END+5": five bytes past the end of the file
    } cases[] = {
        {"an empty file", [](ModelBuilder&) {}, 0, "Unknown", "-1"},
        {"no tag at all",
         [](ModelBuilder& m) {
             m.Polygon({0}).Words({0x2A, 0x3E});
         },
         0, "Unknown", "-1"},
        {"the last of two lists is named",
         [](ModelBuilder& m) {
             // The color word of a 6-byte list is at tag + 6 + count × 6 + 2. The second list
             // starts at 16 and has no points, so the address is 16 + 6 + 0 + 2 = 24.
             m.Points6({{1, 1, 1}}, -4096).Points6({}, -4093);
         },
         0, "Light Gray", " 24"},
        {"a transparent last list shows its code's name, not Transparent",
         [](ModelBuilder& m) {
             // A load names the color code alone. The name Transparent appears after a recall, as
             // AnEmptyFileShowsTheMarkerThatARecallLeft shows with this same code.
             m.Points6({{1, 1, 1}}, 0x6805).Polygon({1});
         },
         1, "Unknown", " 14"},
        {"a 12-byte last list is textured, without an address",
         [](ModelBuilder& m) { m.Points6({}, -4096).PointHeader(12, 1).Zeros(12).Polygon({1}); }, 1,
         "Textured", ""},
        {"count -1: the color word is the upper half of the tag",
         [](ModelBuilder& m) { m.Zeros(4).PointHeader(6, -1); }, 0, "Unknown", " 6"},
        {"a file of three bytes that start a 6-byte tag",
         [](ModelBuilder& m) {
             // The count lies past the end of the file and is taken as 0, so the color address is
             // 0 + 6 + 0 + 2 = 8, also past the end.
             m.Bytes({0x1A, 0, 1});
         },
         0, "Unknown", " 8"},
        {"a file of three bytes that start a 12-byte tag",
         [](ModelBuilder& m) {
             m.Bytes({0x29, 0, 1});
         },
         0, "Textured", ""},
        {"a tag whose last byte lies past the end still starts a list",
         [](ModelBuilder& m) {
             // The record ends at 32 and the tag starts there, so the file is 35 bytes long and
             // the color address is 32 + 8 = 40, five past the end.
             m.Points6({{1, 1, 1}}, -4096).Polygon({1}).Bytes({0x1A, 0, 1});
         },
         1, "Unknown", "END+5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelBuilder model;
        c.build(model);
        const CaseRun run(GetParam(), model);
        EXPECT_EQ(run.core.Count(), c.count);
        EXPECT_EQ(run.core.Text(Field::Label11), c.label11);
        // Worked out from the finished builder, so the expected address follows the file's length
        // if the case is changed.
        const std::string label13 =
            std::string(c.label13) == "END+5" ? " " + std::to_string(model.Here() + 5) : c.label13;
        EXPECT_EQ(run.core.Text(Field::Label13), label13);
        EXPECT_EQ(run.core.Color().TransparencyMarker, ' ');
        EXPECT_EQ(run.beeper.count, 50);
        EXPECT_TRUE(run.core.NavigationEnabled());
    }
}

TEST_P(ScanTest, ALoadThatFindsNothingLeavesTheNumberFieldsAsTheyWere) {
    ModelBuilder model;
    model.Points6({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, -4096).Polygon({1, 2, 3});
    Load(model);
    // The file changes on disk; Enter in the file list loads it again.
    ModelBuilder nothing;
    // With no tag in the file no list is read: Label11 keeps Black from the first load, while the
    // address falls back to -1. ChooseFile is not called in between, since it would empty the
    // number fields this test watches.
    nothing.Zeros(100);
    nothing.WriteTo(path);
    h.ResetLogs();
    h.core.Scan();
    EXPECT_EQ(h.TakeJournal(),
              (std::vector<std::string>{"erase", "Label11 \"Black\"", "Label13 \"-1\"", "beep x50",
                                        "navigation on"}));
    EXPECT_EQ(h.core.Count(), 0);
    EXPECT_EQ(h.core.Text(Field::Label2), " 1");
    EXPECT_EQ(h.core.Text(Field::Label3), " 28");
    EXPECT_EQ(h.core.Text(Field::Label7), " 0");
}

TEST_P(ScanTest, AnEmptyFileShowsTheMarkerThatARecallLeft) {
    ModelBuilder transparent;
    transparent.Points6({{1, 1, 1}}, 0x6805).Polygon({1});
    Load(transparent);
    // The recall sets the marker. Neither choosing another file nor loading one without a point
    // list resets it, so the name outlives the model it came from.
    h.core.Next();
    EXPECT_EQ(h.core.Text(Field::Label11), "Transparent");
    h.core.ChooseFile(dir.Write("empty.mdl", ModelBuilder()));
    h.core.Scan();
    EXPECT_EQ(h.core.Text(Field::Label11), "Transparent");
    EXPECT_EQ(h.core.Text(Field::Label13), "-1");
    EXPECT_EQ(h.core.Count(), 0);
}

TEST_P(ScanTest, AFileThatCannotBeOpenedChangesNothing) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> spoil;
        std::string reason;
    } cases[] = {
        {"missing", [](const std::string& p) { std::filesystem::remove(p); },
         "No such file or directory"},
        {"a directory",
         [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         },
         "Is a directory"},
        {"a FIFO, which must not block",
         [](const std::string& p) {
             // A blocking open of a FIFO for reading waits for a writer. None comes here, so a
             // scan that opened it that way would hang the test.
             std::filesystem::remove(p);
             ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelBuilder model;
        model.Points6({{1, 1, 1}}, -4096).Polygon({1});
        CaseRun run(GetParam(), model);
        // Selecting a polygon first gives the failed load something to disturb: Current() is 1 and
        // the fields hold the texts of a recall.
        run.core.Next();
        const StatusFields before = run.core.Fields();
        c.spoil(run.file);
        run.ResetLogs();
        run.core.Scan();
        EXPECT_TRUE(run.journal.lines.empty());
        ASSERT_EQ(run.errors.errors.size(), 1u);
        EXPECT_EQ(run.errors.errors[0].path, run.file);
        // The FIFO case has an empty reason in the table, which leaves the wording of its error
        // open.
        if (!c.reason.empty()) {
            EXPECT_EQ(run.errors.errors[0].reason, c.reason);
        }
        EXPECT_EQ(run.core.Count(), 1);
        EXPECT_EQ(run.core.Current(), 1);
        EXPECT_TRUE(run.core.NavigationEnabled());
        for (Field field : ALL_FIELDS) {
            EXPECT_EQ(run.core.Text(field), before.Text(field)) << FieldName(field);
        }
    }
}

TEST_P(ScanTest, ALoadBeforeAnyFileIsChosenReportsTheEmptyPath) {
    h.ResetLogs();
    h.core.Scan();
    EXPECT_TRUE(h.journal.lines.empty());
    ASSERT_EQ(h.errors.errors.size(), 1u);
    EXPECT_EQ(h.errors.errors[0].path, "");
    EXPECT_FALSE(h.errors.errors[0].reason.empty());
    EXPECT_FALSE(h.core.NavigationEnabled());
}

// A load that finds more polygons than the limit enters the first ones, ends
// as every load ends, then reports the limit; the polygons it entered recall
// as usual.
TEST_P(ScanTest, StopsAtThePolygonLimitAndSaysSo) {
    ModelBuilder model;
    // Records with two indices take 18 bytes, so they stand at 22 and 40 and the second list at
    // 58, with its color word at 72 and its first record at 74. That record reaches the limit of
    // 3, and those at 90 and 106 are not entered.
    model.Points6({{100, 0, 0}, {0, 100, 0}}, -4096).Polygon({1, 2}).Polygon({2, 1});
    model.Points6({{5, 5, 5}}, -4095).Polygon({1}).Polygon({1}).Polygon({1});
    h.core.SetPolygonLimit(3);
    Load(model);
    ASSERT_EQ(h.errors.limits.size(), 1u);
    EXPECT_EQ(h.errors.limits[0].Message(),
              "\"" + path + "\": more polygons than the viewer can index; the first 3 are shown");
    EXPECT_TRUE(h.errors.errors.empty());
    // The third polygon, the first of the second point list, is the last one.
    const std::vector<std::string> journal = h.TakeJournal();
    // Guards the end() - 7 below, which would be undefined on a shorter journal.
    ASSERT_GE(journal.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(journal.end() - 7, journal.end()),
              (std::vector<std::string>{"Label2 \" 3\"", "Label3 \" 74\"", "Label7 \" 58\"",
                                        "Label11 \"Dark Gray\"", "Label13 \" 72\"", "beep x50",
                                        "navigation on"}));
    EXPECT_EQ(h.core.Count(), 3);
    EXPECT_EQ(h.core.Current(), 0);

    // With nothing selected, Previous goes to the last polygon entered, 3, and Next then wraps
    // round to 1.
    h.core.Previous();
    EXPECT_EQ(h.core.Current(), 3);
    EXPECT_EQ(h.core.Text(Field::Label3), " 74");
    h.core.Next();
    EXPECT_EQ(h.core.Current(), 1);

    // With the usual limit the same file loads whole.
    h.core.SetPolygonLimit(POLYGON_LIMIT);
    Load(model);
    EXPECT_EQ(h.core.Count(), 5);
    EXPECT_TRUE(h.errors.limits.empty());
}

TEST(PolygonLimit, FormatsTheCountInGroupsOfThree) {
    EXPECT_EQ((LimitNotice{"m.mdl", POLYGON_LIMIT}).Message(),
              "\"m.mdl\": more polygons than the viewer can index; the first 67,108,864 are shown");
    // 1000 is the smallest count that needs a separator.
    EXPECT_EQ((LimitNotice{"m.mdl", 1000}).Message(),
              "\"m.mdl\": more polygons than the viewer can index; the first 1,000 are shown");
}

INSTANTIATE_TEST_SUITE_P(Walks, ScanTest,
                         ::testing::Values(WalkMethod::Fast, WalkMethod::StepByStep),
                         [](const ::testing::TestParamInfo<WalkMethod>& info) {
                             // GoogleTest needs a distinct name for each parameter, so a further
                             // walk must get its own name here as well as a place in Values.
                             return info.param == WalkMethod::Fast ? "Fast" : "StepByStep";
                         });

}  // namespace
}  // namespace quilmo::test
