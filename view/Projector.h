// Projector.h: scaling of raw model coordinates by the magnification, and the
// fixed oblique parallel projection from scaled coordinates to canvas twips.
#pragma once

#include <cstdint>

#include "base/Numbers.h"
#include "view/Canvas.h"
#include "view/ViewSettings.h"

namespace quilmo {

// Where the model origin lands (x and y) with both center offsets at 0: half of
// the canvas's 7095 twips, rounded up.
inline constexpr int CANVAS_CENTER = 3548;

// The canvas's width and height in twips.
inline constexpr int CANVAS_SIZE = 7095;

// raw * magnification in single precision, rounded half-even. Inline: a load
// scales every point a polygon names.
inline std::int32_t ScaleCoordinate(std::int16_t raw, float magnification) {
    const float product = static_cast<float>(raw) * magnification;
    // Whole magnifications give whole products; only halves need rounding.
    const auto whole = static_cast<std::int32_t>(product);
    if (static_cast<float>(whole) == product) {
        return whole;
    }
    return static_cast<std::int32_t>(RoundHalfEven(product));
}

// x = (CANVAS_CENTER + Xo) - (SX + SZ/2)/2,  y = (CANVAS_CENTER + Yo) - (SY - SZ/2)/2.
// +X runs half a twip left, +Y half a twip up, +Z a quarter left and down.
// Every result is a whole number of quarter twips, so it is worked out exactly
// in quarter twips (the same value the real divisions give in double
// precision) and handed on in single precision, which holds it exactly: its
// magnitude stays below 300000 twips.
inline CanvasPoint Project(std::int32_t sx, std::int32_t sy, std::int32_t sz,
                           const ViewSettings& view) {
    const std::int64_t centerX = CANVAS_CENTER + static_cast<std::int64_t>(view.CenterOffsetX);
    const std::int64_t centerY = CANVAS_CENTER + static_cast<std::int64_t>(view.CenterOffsetY);
    const std::int64_t quarterX = 4 * centerX - 2 * static_cast<std::int64_t>(sx) - sz;
    const std::int64_t quarterY = 4 * centerY - 2 * static_cast<std::int64_t>(sy) + sz;
    return CanvasPoint{static_cast<float>(quarterX) * 0.25f, static_cast<float>(quarterY) * 0.25f};
}

}  // namespace quilmo
