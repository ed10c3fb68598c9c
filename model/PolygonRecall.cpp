/*
 * Works out which polygon number a recall goes to and which color it uses. Stepping is plain
 * arithmetic on the current number and the count, while typed text is first parsed to a 32-bit
 * integer and then clamped to the count. No state is kept between calls except a locale created
 * once.
 */
#include "model/PolygonRecall.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/Numbers.h"

namespace quilmo {

OutlineColor RecallColor(RecallKind kind) {
    switch (kind) {
        case RecallKind::Next:
            return NEXT_COLOR;
        case RecallKind::Previous:
            return PREV_COLOR;
        case RecallKind::Show:
            break;
    }
    return SHOW_COLOR;
}

std::int64_t NextNumber(std::int64_t current, std::int64_t count) {
    const std::int64_t next = current + 1;
    return next > count ? 1 : next;
}

// From 0, none selected, this goes to the last polygon; with a count of 0 it gives 0.
std::int64_t PreviousNumber(std::int64_t current, std::int64_t count) {
    const std::int64_t previous = current - 1;
    return previous < 1 ? count : previous;
}

std::int64_t ShowNumber(std::string_view typed, std::int64_t count) {
    std::int64_t number = ParseTypedNumber(typed);
    if (number < 1) {
        number = 1;
    }
    // The upper bound comes last, so a count of 0 gives 0 and not 1.
    if (number > count) {
        number = count;
    }
    return number;
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::int32_t ParseTypedNumber(std::string_view typed) {
    std::size_t i = 0;
    while (i < typed.size() && (typed[i] == ' ' || typed[i] == '\t')) {
        ++i;
    }
    // Only characters accepted below are copied here, so strtod never sees forms such as hex or
    // "inf". "12.5.7" stops at the second point and leaves "12.5", which rounds to 12.
    std::string number;
    if (i < typed.size() && (typed[i] == '+' || typed[i] == '-')) {
        number += typed[i++];
    }
    bool digits = false;
    bool point = false;
    while (i < typed.size()) {
        if (IsDigit(typed[i])) {
            digits = true;
        } else if (typed[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
        number += typed[i++];
    }
    if (!digits) {
        return 0;
    }
    // The exponent is built apart and joined only once it has a digit: "3e+" stays 3, "3e2" gives
    // 300.
    if (i < typed.size() && (typed[i] == 'e' || typed[i] == 'E')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < typed.size() && (typed[j] == '+' || typed[j] == '-')) {
            exponent += typed[j++];
        }
        const std::size_t exponentDigits = j;
        while (j < typed.size() && IsDigit(typed[j])) {
            exponent += typed[j++];
        }
        if (j > exponentDigits) {
            number += exponent;
        }
    }

    // strtod in the "C" locale: the decimal point is always ".", whatever the
    // user's locale; a value too large for a double comes back as infinity.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const double value = strtod_l(number.c_str(), nullptr, cLocale);
    const double rounded = RoundHalfEven(value);
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    // The range is tested before the cast, since converting an out-of-range double or an infinity
    // to an integer is undefined.
    if (rounded <= kMin) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (rounded >= kMax) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(rounded);
}

}  // namespace quilmo
