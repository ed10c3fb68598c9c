// view/: view settings, scaling, the oblique projection, outline drawing, the
// canvas interface and the raster canvas. Uses base/ only.
//
// Canvas.h: the canvas that every outline is drawn on and erased through, and
// the four outline colors. The window draws on Picture1; the command line
// records or renders the same calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quilmo {

// A canvas position in twips; origin top left, y grows downwards.
struct CanvasPoint {
    float x = 0.0f;
    float y = 0.0f;
    friend bool operator==(const CanvasPoint&, const CanvasPoint&) = default;
};

struct OutlineColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const OutlineColor&, const OutlineColor&) = default;
};

inline constexpr OutlineColor SCAN_COLOR{255, 0, 0};  // every polygon a load accepts
inline constexpr OutlineColor NEXT_COLOR{0, 0, 255};  // "Next Poly"
inline constexpr OutlineColor PREV_COLOR{0, 255, 0};  // "Prev. Poly"
inline constexpr OutlineColor SHOW_COLOR{0, 0, 0};    // "< Show"

class Canvas {
  public:
    virtual ~Canvas() = default;
    // Moves the pen without drawing.
    virtual void SetPen(CanvasPoint point) = 0;
    // Draws a solid one-pixel line from the pen to the point; the pen stays there.
    virtual void LineTo(CanvasPoint point, OutlineColor color) = 0;
    // Returns the whole canvas to its background.
    virtual void Erase() = 0;
    // Waits for what was handed to other threads to draw; a failure of theirs
    // (memory running out) is thrown here, to the operation that drew.
    virtual void Finish() {}

    // A closed outline through `points` (at least one): the pen to the first,
    // a line to each further point, and a line back to the first. A canvas may
    // draw it in one go; the pixels and the pen afterwards are those of the
    // single calls.
    virtual void ClosedOutline(std::span<const CanvasPoint> points, OutlineColor color) {
        SetPen(points.front());
        for (std::size_t k = 1; k < points.size(); ++k) {
            LineTo(points[k], color);
        }
        LineTo(points.front(), color);
    }
};

}  // namespace quilmo
