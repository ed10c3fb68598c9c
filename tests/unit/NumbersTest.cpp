// The number texts of the status fields and the half-even rounding behind
// every conversion to an integer.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Numbers.h"
#include "ui/StatusFields.h"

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

// The text of any float is that of the shortest fixed digits that read back
// as it (std::to_chars), also where the floats lie closer below than above
// (just over a power of two), for integers too large for the integer form,
// and for the largest and smallest floats.
TEST(NumberTexts, FractionsAreTheShortestDigitsThatReadBack) {
    std::vector<float> values = {
        0.1f, 0.3f, 1.1f, 2.675f, 1e15f, 1e20f, 3.4028235e38f, 1.17549435e-38f, 1.4e-45f, 7.0e-10f};
    std::uint32_t noise = 12345;
    for (std::uint32_t exponent = 1; exponent < 255; ++exponent) {
        for (const std::uint32_t mantissa : {0u, 1u, 2u, 0x7fffffu, 0x400000u}) {
            values.push_back(std::bit_cast<float>(exponent << 23 | mantissa));
        }
        for (int k = 0; k < 40; ++k) {
            noise = noise * 1664525u + 1013904223u;
            values.push_back(std::bit_cast<float>(exponent << 23 | (noise >> 9)));
        }
    }
    for (const float value : values) {
        char buffer[128];
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
        std::string digits(buffer, end);
        if (value != std::trunc(value) || value >= 1e15f) {
            if (digits.rfind("0.", 0) == 0) {
                digits.erase(0, 1);
            }
            ASSERT_EQ(LeadingBlankText(value), " " + digits) << digits;
            ASSERT_EQ(LeadingBlankText(-value), "-" + digits) << digits;
        }
    }
}

}  // namespace
}  // namespace quilmo

namespace quilmo::test {
namespace {

// A number field shows the leading-blank text of the number set last, as the
// user reads it, as it grows, shrinks, turns negative or passes 2^32, and
// whether or not the numbers between were ever shown; the window's fields
// write the same text into the storage they keep. A text set over a number
// replaces it, and a number over a text.
TEST(StatusFieldNumbers, ShowTheNumberSetLast) {
    const struct {
        std::int64_t value;
        const char* shown;
    } steps[] = {
        {0, " 0"},
        {9, " 9"},
        {10, " 10"},
        {28, " 28"},
        {5, " 5"},
        {-1, "-1"},
        {-42, "-42"},
        {999'999, " 999999"},
        {1'000'000, " 1000000"},
        {7, " 7"},
        {4'294'967'296, " 4294967296"},
        {5'294'967'297, " 5294967297"},
        {-31000, "-31000"},
        {0, " 0"},
    };
    StatusFields fields;
    StatusFields seldom;
    std::string kept = "old text";
    for (std::size_t k = 0; k < std::size(steps); ++k) {
        SCOPED_TRACE(steps[k].value);
        fields.SetNumber(Field::Label3, steps[k].value);
        EXPECT_EQ(fields.Text(Field::Label3), steps[k].shown);
        AssignLeadingBlankText(kept, steps[k].value);
        EXPECT_EQ(kept, steps[k].shown);
        seldom.SetNumber(Field::Label3, steps[k].value);
        if (k % 3 == 2) {
            EXPECT_EQ(seldom.Text(Field::Label3), steps[k].shown);
        }
    }
    EXPECT_EQ(seldom.Text(Field::Label3), " 0");
    fields.Set(Field::Label3, "typed");
    EXPECT_EQ(fields.Text(Field::Label3), "typed");
    fields.SetNumber(Field::Label3, 12);
    EXPECT_EQ(fields.Text(Field::Label3), " 12");
}

}  // namespace
}  // namespace quilmo::test
