// OutlineFilter.h: what of an outline sets pixels, so that a canvas spends
// nothing on what would set none: a line of zero length (its one pixel ends
// the line before it; lines include both ends), and the outline drawn last
// drawn again in its color with nothing drawn or erased since. A load of a
// file of overlapping records draws millions of such outlines.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "view/Canvas.h"
#include "view/RasterLines.h"

namespace quilmo {

class OutlineFilter {
  public:
    // The points of the closed outline that set pixels of their own, in
    // order; none when the outline would change no pixel at all.
    std::span<const CanvasPoint> Filter(std::span<const CanvasPoint> points, raster::Rgb rgb);
    // Something else was drawn or erased: the outline drawn last may no
    // longer stand as it was.
    void Forget() { lastStands_ = false; }

  private:
    std::vector<CanvasPoint> lastPoints_;
    std::vector<std::int32_t> lastPixels_;  // x, y, ... of the outline drawn last
    raster::Rgb lastRgb_ = 0;
    bool lastStands_ = false;
    std::vector<CanvasPoint> kept_;
    std::vector<std::int32_t> keptPixels_;
};

}  // namespace quilmo
