// The number texts of the status fields and the half-even rounding behind
// every conversion to an integer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ui/StatusFields.h"
#include "view/Numbers.h"

namespace quilmo {
namespace {

TEST(RoundHalfEven, RoundsToNearestAndHalvesToTheEvenNeighbour) {
    const struct {
        double value;
        double rounded;
    } cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {0.5, 0},
        {-0.5, 0},
        {1.5, 2},
        {2.4999, 2},
        {2.5001, 3},
        {-1.2, -1},
        {-1.7, -2},
        {7, 7},
        {-16383.5, -16384},
        {16383.5, 16384},
        {2147483647.5, 2147483648.0},
        {-2147483648.5, -2147483648.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
    }
}

TEST(NumberTexts, LeadingBlankAndPlainForms) {
    const struct {
        std::int64_t value;
        const char* leadingBlank;
        const char* plain;
    } cases[] = {
        {0, " 0", "0"},
        {28, " 28", "28"},
        {-1, "-1", "-1"},
        {1000, " 1000", "1000"},
        {-31000, "-31000", "-31000"},
        // Offsets past 2 GiB show as they are.
        {3000000000LL, " 3000000000", "3000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeadingBlankText(c.value), c.leadingBlank);
        EXPECT_EQ(PlainText(c.value), c.plain);
    }
}

TEST(NumberTexts, FractionsHaveNoLeadingZero) {
    const struct {
        float value;
        const char* text;
    } cases[] = {{0.5f, " .5"}, {1.0f, " 1"}, {10.0f, " 10"}, {-0.5f, "-.5"}, {2.25f, " 2.25"}};
    for (const auto& c : cases) {
        EXPECT_EQ(LeadingBlankText(c.value), c.text) << c.value;
    }
}

}  // namespace
}  // namespace quilmo

namespace quilmo::test {
namespace {

// A number field shows the leading-blank form of the number set last,
// whatever the steps between numbers, and a text set over it replaces it.
TEST(StatusFieldNumbers, EveryStepShowsTheLeadingBlankForm) {
    const std::vector<std::int64_t> sequences[] = {
        {0, 1, 2, 9, 10, 11, 99, 100, 101, 999, 1000},
        {28, 48, 66, 9990, 10010, 999'999, 1'000'000, 1'999'999, 2'999'998},
        {5, 5, 3, -1, 0, -42, 7, 4'294'967'296, 4'294'967'297, 5'294'967'297},
        {999'999'999, 1'000'000'000, 1'000'999'999, 2'000'000'000},
    };
    for (const auto& sequence : sequences) {
        StatusFields fields;
        for (const std::int64_t value : sequence) {
            fields.SetNumber(Field::Label3, value);
            ASSERT_EQ(fields.Text(Field::Label3), LeadingBlankText(value)) << value;
        }
        fields.Set(Field::Label3, "");
        fields.SetNumber(Field::Label3, sequence.back() + 1);
        EXPECT_EQ(fields.Text(Field::Label3), LeadingBlankText(sequence.back() + 1));

        // Numbers set in between and never read leave no digits behind.
        StatusFields seldom;
        for (std::size_t k = 0; k < sequence.size(); ++k) {
            seldom.SetNumber(Field::Label3, sequence[k]);
            if (k % 3 == 2 || k + 1 == sequence.size()) {
                ASSERT_EQ(seldom.Text(Field::Label3), LeadingBlankText(sequence[k])) << sequence[k];
            }
        }
        seldom.SetNumber(Field::Label3, 12);
        seldom.Set(Field::Label3, "typed");
        EXPECT_EQ(seldom.Text(Field::Label3), "typed");
    }
}

}  // namespace
}  // namespace quilmo::test
