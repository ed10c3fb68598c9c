#include "view/OutlineFilter.h"

#include <algorithm>

namespace quilmo {

std::span<const CanvasPoint> OutlineFilter::Filter(std::span<const CanvasPoint> points,
                                                   raster::Rgb rgb) {
    // The very points drawn last: found without a look at their pixels.
    if (lastStands_ && rgb == lastRgb_ &&
        std::equal(points.begin(), points.end(), lastPoints_.begin(), lastPoints_.end())) {
        return {};
    }
    lastPoints_.assign(points.begin(), points.end());
    // A point on the pixel of the point before it begins a line of zero
    // length; so does a last point on the pixel of the first.
    kept_.clear();
    keptPixels_.clear();
    for (const CanvasPoint& point : points) {
        const raster::PixelPoint pixel = raster::PixelPointOf(point);
        const std::size_t n = keptPixels_.size();
        if (n == 0 || keptPixels_[n - 2] != pixel.x || keptPixels_[n - 1] != pixel.y) {
            kept_.push_back(point);
            keptPixels_.push_back(pixel.x);
            keptPixels_.push_back(pixel.y);
        }
    }
    while (kept_.size() > 1 && keptPixels_[keptPixels_.size() - 2] == keptPixels_[0] &&
           keptPixels_.back() == keptPixels_[1]) {
        kept_.pop_back();
        keptPixels_.resize(keptPixels_.size() - 2);
    }
    if (lastStands_ && rgb == lastRgb_ && keptPixels_ == lastPixels_) {
        return {};  // every pixel it would set already has its color
    }
    lastPixels_.swap(keptPixels_);
    lastRgb_ = rgb;
    lastStands_ = true;
    return kept_;
}

}  // namespace quilmo
