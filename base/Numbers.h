// Numbers.h: the two number texts that status fields use, and the half-even
// rounding that every conversion to an integer goes through.
#pragma once

#include <cstdint>
#include <string>

namespace quilmo {

// Rounds to the nearest integer; a half goes to the even neighbour
// (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). Independent of the FPU rounding mode.
double RoundHalfEven(double value);

// The leading-blank form: " 28", " 0", "-1".
std::string LeadingBlankText(std::int64_t value);

// The leading-blank form of a fraction, without a leading zero: 0.5 -> " .5",
// 10 -> " 10", -0.5 -> "-.5".
std::string LeadingBlankText(float value);

// The plain form: "1000", "-1000", "0".
std::string PlainText(std::int64_t value);

// The leading-blank form written into `text`, reusing its storage: for fields
// that a load rewrites once per polygon.
void AssignLeadingBlankText(std::string& text, std::int64_t value);

}  // namespace quilmo
