// RasterCanvas.h: a canvas that keeps its picture in memory of its own, free
// of any toolkit, drawn by the line rule on the calling thread: the picture
// that quilmo-cli writes, pixel for pixel the one the window shows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "view/Canvas.h"
#include "view/OutlineFilter.h"
#include "view/RasterLines.h"

namespace quilmo {

class RasterCanvas : public Canvas {
  public:
    // A canvas of `width` by `height` pixels, blank in `background`.
    RasterCanvas(int width, int height, raster::Rgb background);

    void SetPen(CanvasPoint point) override;
    void LineTo(CanvasPoint point, OutlineColor color) override;
    void Erase() override;
    void ClosedOutline(std::span<const CanvasPoint> points, OutlineColor color) override;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Row after row, 0xffRRGGBB.
    const std::vector<raster::Rgb>& Pixels() const { return pixels_; }
    raster::Rgb Pixel(int x, int y) const {
        return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                       static_cast<std::size_t>(x)];
    }
    CanvasPoint Pen() const { return pen_; }

  private:
    raster::Band Whole();

    int width_;
    int height_;
    raster::Rgb background_;
    std::vector<raster::Rgb> pixels_;
    CanvasPoint pen_;
    OutlineFilter filter_;
};

}  // namespace quilmo
