// The number texts of the status fields and the half-even rounding behind
// every conversion to an integer.
#include <gtest/gtest.h>

#include <cstdint>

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
