// Point counts the tables cannot hold or that point backwards (-32768, -1, 0,
// 512, 513, 32767), in a point list at the start, in the middle and at the end
// of a file. Each load runs to its end, finds exactly the polygons the rules
// give, shows the color of the last point list read, and every polygon found
// can be recalled.
#include <gtest/gtest.h>

#include <map>

#include "base/Numbers.h"
#include "support/FakePorts.h"
#include "support/ModelBuilder.h"

namespace quilmo::test {
namespace {

enum class Where { Start, Middle, End };

constexpr std::int16_t kCounts[] = {-32768, -1, 0, 512, 513, 32767};

// The hostile point list is a bare header (tag and count) among good lists.
//
// Start:  the header at 0; a list at 16 ("Red", color word at 42) with a
//         record at 44. 64 bytes.
// Middle: an orphan record at 0; a list at 20 ("Green") with a record at 48;
//         the header at 68; a record at 78; a list at 98 ("Blue", color word
//         at 124) with a record at 126. 146 bytes. A count of 0 makes the
//         search of the header meet the record at 78; -32768 starts it before
//         offset 0, so it meets the orphan record at 0 before the tag at 20.
// End:    a list at 0 ("Red") with a record at 28; the header in the last six
//         bytes, 48 to 53. The header's color word is the one shown.
ModelBuilder FileWith(Where where, std::int16_t count) {
    ModelBuilder model;
    switch (where) {
        case Where::Start:
            model.PointHeader(6, count);
            model.At(16).Points6(kTrianglePoints, -4091).Polygon({1, 2, 3});
            break;
        case Where::Middle:
            model.Polygon({1, 2, 3});
            model.Points6(kTrianglePoints, -4090).Polygon({1, 2, 3});
            model.PointHeader(6, count).Zeros(4).Polygon({3, 2, 1});
            model.Points6(kTrianglePoints, -4089).Polygon({1, 2, 3});
            break;
        case Where::End:
            model.Points6(kTrianglePoints, -4091).Polygon({1, 2, 3});
            model.PointHeader(6, count);
            break;
    }
    return model;
}

struct Entry {
    std::int64_t pointList;
    std::int64_t polygon;
};

struct Expected {
    std::vector<Entry> entries;
    std::string colorName;     // Label11 after the load
    std::string colorAddress;  // Label13 after the load
};

Expected Expect(Where where, std::int16_t count) {
    switch (where) {
        case Where::Start:
            return {{{16, 44}}, "Red", " 42"};
        case Where::Middle:
            if (count == 0) {
                return {{{20, 48}, {68, 78}, {98, 126}}, "Blue", " 124"};
            }
            if (count == -32768) {
                return {{{20, 48}, {68, 0}, {98, 126}}, "Blue", " 124"};
            }
            return {{{20, 48}, {98, 126}}, "Blue", " 124"};
        case Where::End:
            break;
    }
    // The color word of the header at 48 stands at 56 + 6n: before the file
    // for -32768, on the tag's upper half (the code 1) for -1, past the end
    // otherwise. None of them is a named color.
    const std::map<std::int16_t, std::string> colorAddresses = {
        {-32768, "-196552"}, {-1, " 50"},    {0, " 56"},
        {512, " 3128"},      {513, " 3134"}, {32767, " 196658"}};
    return {{{0, 28}}, "Unknown", colorAddresses.at(count)};
}

// A non-negative number as the fields show it.
std::string Blank(std::int64_t number) {
    return " " + std::to_string(number);
}

struct Case {
    Where where;
    std::int16_t count;
};

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const Where where : {Where::Start, Where::Middle, Where::End}) {
        for (const std::int16_t count : kCounts) {
            cases.push_back({where, count});
        }
    }
    return cases;
}

std::string CaseName(const Case& c) {
    const char* where[] = {"Start", "Middle", "End"};
    return std::string(where[static_cast<int>(c.where)]) + "Count" +
           (c.count < 0 ? "Minus" + std::to_string(-static_cast<int>(c.count))
                        : std::to_string(c.count));
}

void PrintTo(const Case& c, std::ostream* out) {
    *out << CaseName(c);
}

class PointCount : public ::testing::TestWithParam<Case> {};

TEST_P(PointCount, LoadFindsWhatTheRulesGiveAndEveryPolygonRecalls) {
    const auto [where, count] = GetParam();
    const Expected expected = Expect(where, count);
    TempDir dir;
    const std::string path = dir.Write("model.mdl", FileWith(where, count));
    CoreHarness h;
    h.Load(path);

    EXPECT_TRUE(h.errors.errors.empty());
    EXPECT_EQ(h.beeper.count, 50);
    EXPECT_TRUE(h.core.NavigationEnabled());
    ASSERT_EQ(h.core.Count(), static_cast<std::int64_t>(expected.entries.size()));
    EXPECT_EQ(h.core.Text(Field::Label11), expected.colorName);
    EXPECT_EQ(h.core.Text(Field::Label13), expected.colorAddress);

    for (std::size_t k = 1; k <= expected.entries.size(); ++k) {
        SCOPED_TRACE("polygon " + std::to_string(k));
        h.ResetLogs();
        h.core.Show(std::to_string(k));
        EXPECT_EQ(h.core.Text(Field::Label2), Blank(static_cast<std::int64_t>(k)));
        EXPECT_EQ(h.core.Text(Field::Label3), Blank(expected.entries[k - 1].polygon));
        EXPECT_EQ(h.core.Text(Field::Label7), Blank(expected.entries[k - 1].pointList));
        EXPECT_EQ(h.beeper.count, 50);
        EXPECT_FALSE(h.canvas.calls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, PointCount, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return CaseName(info.param); });

}  // namespace
}  // namespace quilmo::test
