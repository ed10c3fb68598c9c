#include "view/RasterLines.h"

namespace quilmo {

namespace {

// Far beyond any canvas, yet small enough that the line arithmetic below stays
// well inside 64 bits.
constexpr std::int64_t PIXEL_LIMIT = 100'000'000;

}  // namespace

std::int64_t PixelOf(float twips, double scale) {
    if (std::isnan(twips)) {
        return -PIXEL_LIMIT;
    }
    const double pixel = std::floor(static_cast<double>(twips) * scale / TWIPS_PER_PIXEL);
    return static_cast<std::int64_t>(
        std::clamp(pixel, static_cast<double>(-PIXEL_LIMIT), static_cast<double>(PIXEL_LIMIT)));
}

}  // namespace quilmo
