// PolygonFill.h: pictures of a model in its colors: each polygon filled in
// its own color with a thin darker outline, nearer polygons over farther
// ones. One depth value a pixel decides what is nearer, so the memory is the
// picture's whatever the number of polygons.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "view/Canvas.h"
#include "view/RasterCanvas.h"

namespace quilmo {

// How near a point of scaled model coordinates lies to the viewer of the
// window's projection; larger is nearer. The projection draws every point of
// a line along (-1, 1, 2) at one place on the canvas, so that direction is
// the one the viewer looks along, and its sign is set by how the axes are
// drawn: +X runs left, +Y up and +Z down and to the left, the way an oblique
// drawing draws the axis that comes out of the page. So +Z, and (-1, 1, 2),
// point toward the viewer.
inline float NearnessOf(std::int32_t sx, std::int32_t sy, std::int32_t sz) {
    return static_cast<float>(-static_cast<double>(sx) + sy + 2.0 * sz);
}

struct FillPoint {
    CanvasPoint at;  // in canvas twips
    float nearness = 0.0f;
};

// The darker color of a polygon's outline.
raster::Rgb OutlineShadeOf(raster::Rgb fill);

// What takes filled polygons: a picture, or a store of them to draw later.
class FillSink {
  public:
    virtual ~FillSink() = default;
    virtual void Polygon(std::span<const FillPoint> points, raster::Rgb fill) = 0;
};

class PolygonFill : public FillSink {
  public:
    // Draws into `canvas`, over what it holds; the canvas's own lines are
    // finished first.
    explicit PolygonFill(RasterCanvas& canvas);

    // A polygon through `points` in order, closed: three or more points are
    // filled in `fill` (0xAARRGGBB; an alpha below 255 is mixed with what is
    // beneath) as a fan from the first point, with their outline in the
    // darker shade; two are a line and one a pixel, in `fill` itself. Only
    // pixels where nothing nearer has been drawn are set.
    void Polygon(std::span<const FillPoint> points, raster::Rgb fill) override;

  private:
    struct PixelPoint {
        double x, y;  // in pixels, the picture's scale taken in
        float nearness;
    };
    PixelPoint ToPixels(const FillPoint& point) const;
    static std::pair<double, double> RowSpan(const PixelPoint* const (&corners)[3], double py);
    void Triangle(const PixelPoint& a, const PixelPoint& b, const PixelPoint& c, raster::Rgb fill);
    void Edge(const PixelPoint& a, const PixelPoint& b, raster::Rgb rgb);
    void Set(std::int64_t x, std::int64_t y, float nearness, raster::Rgb rgb, bool outline);

    raster::Band band_;
    double scale_;
    std::vector<float> nearest_;  // by pixel: the nearness drawn there, or -infinity
    // By pixel: the polygon that filled it last, so that a see-through
    // polygon mixes into a pixel once, also where its fan's triangles meet.
    std::vector<std::uint32_t> filledBy_;
    std::uint32_t polygon_ = 0;
    std::vector<PixelPoint> pixelPoints_;
};

}  // namespace quilmo
