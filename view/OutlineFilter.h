// OutlineFilter.h: what of an outline sets pixels, so that a canvas spends
// nothing on what would set none: a line of zero length between two equal
// points (its one pixel ends the line before it; lines include both ends),
// and the outline drawn last drawn again in its color with nothing drawn or
// erased since. A load of a file of overlapping records draws millions of
// such outlines. Points count as equal when their bits are: a window load
// runs this for every outline on its own thread, so it only compares memory.
#pragma once

#include <cstring>
#include <span>
#include <vector>

#include "view/Canvas.h"
#include "view/RasterLines.h"

namespace quilmo {

class OutlineFilter {
  public:
    // The points of the closed outline that set pixels of their own, in
    // order; none when the outline would change no pixel at all.
    std::span<const CanvasPoint> Filter(std::span<const CanvasPoint> points, raster::Rgb rgb) {
        const std::size_t bytes = points.size() * sizeof(CanvasPoint);
        if (lastStands_ && rgb == lastRgb_ && points.size() == last_.size() &&
            std::memcmp(points.data(), last_.data(), bytes) == 0) {
            return {};
        }
        last_.resize(points.size());
        std::memcpy(last_.data(), points.data(), bytes);
        lastRgb_ = rgb;
        lastStands_ = true;
        for (std::size_t k = 1; k < points.size(); ++k) {
            if (Same(points[k], points[k - 1])) {
                return WithoutRepeats(points);
            }
        }
        if (points.size() > 1 && Same(points.back(), points.front())) {
            return WithoutRepeats(points);
        }
        return points;  // the usual outline: every line sets pixels
    }
    // Something else was drawn or erased: the outline drawn last may no
    // longer stand as it was.
    void Forget() { lastStands_ = false; }

  private:
    static bool Same(const CanvasPoint& a, const CanvasPoint& b) {
        // Equal bits, on purpose: see the top of this file.
        return std::memcmp(&a, &b, sizeof a) == 0;  // NOLINT(bugprone-suspicious-memory-comparison)
    }
    std::span<const CanvasPoint> WithoutRepeats(std::span<const CanvasPoint> points);

    std::vector<CanvasPoint> last_;  // the outline drawn last
    raster::Rgb lastRgb_ = 0;
    bool lastStands_ = false;
    std::vector<CanvasPoint> kept_;
};

}  // namespace quilmo
