// Projector.h: scaling of raw model coordinates by the magnification, and the
// fixed oblique parallel projection from scaled coordinates to canvas twips.
#pragma once

#include <cstdint>

#include "view/Canvas.h"
#include "view/ViewSettings.h"

namespace quilmo {

// Where the model origin lands (x and y) with both center offsets at 0: half of
// the canvas's 7095 twips, rounded up.
inline constexpr int CANVAS_CENTER = 3548;

// raw * magnification in single precision, rounded half-even.
std::int32_t ScaleCoordinate(std::int16_t raw, float magnification);

// x = (CANVAS_CENTER + Xo) - (SX + SZ/2)/2,  y = (CANVAS_CENTER + Yo) - (SY - SZ/2)/2.
// +X runs half a twip left, +Y half a twip up, +Z a quarter left and down.
CanvasPoint Project(std::int32_t sx, std::int32_t sy, std::int32_t sz, const ViewSettings& view);

}  // namespace quilmo
