#include "base/Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quilmo {

namespace {

// The decimal text one unit of its last digit up ("0.19" -> "0.20", "9.9" ->
// "10.0").
std::string OneUnitUp(std::string digits) {
    for (std::size_t k = digits.size(); k-- > 0;) {
        if (digits[k] == '.') {
            continue;
        }
        if (digits[k] != '9') {
            ++digits[k];
            return digits;
        }
        digits[k] = '0';
    }
    return "1" + digits;
}

// The shortest fixed-notation text of a finite value >= 0 that reads back as
// the same float, the nearest to it of that length: the text std::to_chars
// gives for chars_format::fixed, made from printf's correctly rounded digits
// and strtof, which every C library has (some C++ libraries lack the
// floating-point to_chars).
std::string ShortestFixed(float value) {
    char buffer[128];
    const auto fixed = [&](int decimals) {
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(value));
        return std::string(buffer);
    };
    const auto readsBack = [&](const std::string& text) {
        return std::strtof(text.c_str(), nullptr) == value;
    };
    if (value == std::trunc(value)) {
        return fixed(0);  // every digit of an integer counts, so its exact value is shortest
    }
    for (int decimals = 1;; ++decimals) {
        std::string nearest = fixed(decimals);
        if (readsBack(nearest)) {
            return nearest;
        }
        // Just above a power of two the floats lie twice as close below as
        // above, so the text one unit up may read back where the nearest
        // does not.
        if (std::strtod(nearest.c_str(), nullptr) < value) {
            if (std::string up = OneUnitUp(nearest); readsBack(up)) {
                return up;
            }
        }
    }
}

}  // namespace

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
    std::string digits = ShortestFixed(std::fabs(value));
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
    char* begin = buffer + 1;
    const auto result = std::to_chars(begin, buffer + sizeof buffer, value);
    if (value >= 0) {
        *--begin = ' ';
    }
    text.assign(begin, result.ptr);
}

}  // namespace quilmo
