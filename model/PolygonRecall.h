// PolygonRecall.h: how "Next Poly", "Prev. Poly" and "< Show" choose the
// polygon to recall, and the number syntax of the polygon number box.
#pragma once

#include <cstdint>
#include <string_view>

#include "view/Canvas.h"

namespace quilmo {

enum class RecallKind { Next, Previous, Show };

// The highlight color each recall draws in.
OutlineColor RecallColor(RecallKind kind);

// Current + 1, wrapping past Count to 1.
std::int64_t NextNumber(std::int64_t current, std::int64_t count);
// Current - 1, wrapping below 1 to Count.
std::int64_t PreviousNumber(std::int64_t current, std::int64_t count);
// The typed number, rounded, then at least 1 and at most Count.
std::int64_t ShowNumber(std::string_view typed, std::int64_t count);

// The number at the start of the typed text, as a signed 32-bit integer:
// blanks (space, tab) skipped; an optional sign; digits with at most one ".";
// an optional exponent (e or E, optional sign, digits; an e without digits ends
// the number before it). Anything after the number is ignored; no number gives
// 0. Rounded half-even; a value beyond the 32-bit range becomes its nearest end.
std::int32_t ParseTypedNumber(std::string_view typed);

}  // namespace quilmo
