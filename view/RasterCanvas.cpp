#include "view/RasterCanvas.h"

#include <algorithm>

namespace quilmo {

RasterCanvas::RasterCanvas(int width, int height, raster::Rgb background)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      background_(background),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), background) {}

raster::Band RasterCanvas::Whole() {
    return {pixels_.data(), width_, width_, 0, height_};
}

void RasterCanvas::SetPen(CanvasPoint point) {
    pen_ = point;
}

void RasterCanvas::LineTo(CanvasPoint point, OutlineColor color) {
    filter_.Forget();
    raster::DrawLine(Whole(), raster::PixelPointOf(pen_), raster::PixelPointOf(point),
                     raster::RgbOf(color));
    pen_ = point;
}

void RasterCanvas::Erase() {
    filter_.Forget();
    std::fill(pixels_.begin(), pixels_.end(), background_);
}

void RasterCanvas::ClosedOutline(std::span<const CanvasPoint> points, OutlineColor color) {
    pen_ = points.front();
    const raster::Rgb rgb = raster::RgbOf(color);
    const std::span<const CanvasPoint> kept = filter_.Filter(points, rgb);
    if (!kept.empty()) {
        raster::DrawRun(Whole(), kept.data(), kept.size(), true, rgb);
    }
}

}  // namespace quilmo
