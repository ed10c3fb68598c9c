/*
 * Rounds a raw coordinate times the magnification to a whole number, and places three such numbers
 * on the canvas.
 */
#include "view/Projector.h"

#include "view/Numbers.h"

namespace quilmo {

std::int32_t ScaleCoordinate(std::int16_t raw, float magnification) {
    const float product = static_cast<float>(raw) * magnification;
    return static_cast<std::int32_t>(RoundHalfEven(product));
}

CanvasPoint Project(std::int32_t sx, std::int32_t sy, std::int32_t sz, const ViewSettings& view) {
    const double centerX = CANVAS_CENTER + static_cast<int>(view.CenterOffsetX);
    const double centerY = CANVAS_CENTER + static_cast<int>(view.CenterOffsetY);
    // Halves stay exact in double: with both offsets 0, (100, 0, 1) lands at x = 3548 - 50.25 =
    // 3497.75, y = 3548.25.
    const double halfZ = static_cast<double>(sz) / 2.0;
    const double x = centerX - (static_cast<double>(sx) + halfZ) / 2.0;
    const double y = centerY - (static_cast<double>(sy) - halfZ) / 2.0;
    return CanvasPoint{static_cast<float>(x), static_cast<float>(y)};
}

}  // namespace quilmo
