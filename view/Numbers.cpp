/*
 * Rounds halves to the even neighbor and turns numbers into text, with a blank where a minus sign
 * would stand in the LeadingBlankText forms.
 */
#include "view/Numbers.h"

#include <charconv>
#include <cmath>

namespace quilmo {

double RoundHalfEven(double value) {
    if (!std::isfinite(value)) {
        return value;
    }
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff < 0.5) {
        return floor;
    }
    if (diff > 0.5) {
        return floor + 1.0;
    }
    // Only an exact half gets here: 2.5 gives 2, 3.5 gives 4, and -2.5, with floor -3, gives -2.
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

std::string LeadingBlankText(std::int64_t value) {
    std::string text;
    AssignLeadingBlankText(text, value);
    return text;
}

std::string LeadingBlankText(float value) {
    if (value == std::trunc(value) && std::fabs(value) < 1e15f) {
        return LeadingBlankText(static_cast<std::int64_t>(value));
    }
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    std::string digits(buffer, result.ptr);
    // The zero before the point goes: 0.25 becomes " .25" and -0.5 becomes "-.5".
    if (digits.rfind("0.", 0) == 0) {
        digits.erase(0, 1);
    }
    return (value < 0 ? "-" : " ") + digits;
}

std::string PlainText(std::int64_t value) {
    return std::to_string(value);
}

void AssignLeadingBlankText(std::string& text, std::int64_t value) {
    char buffer[24];
    // One byte stays free in front for the blank; the longest value, 20 characters with its sign,
    // fits behind it.
    char* begin = buffer + 1;
    const auto result = std::to_chars(begin, buffer + sizeof buffer, value);
    if (value >= 0) {
        *--begin = ' ';
    }
    text.assign(begin, result.ptr);
}

}  // namespace quilmo
