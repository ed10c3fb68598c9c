#include "view/PolygonFill.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quilmo {

namespace {

// An outline's pixel is drawn over its own polygon's fill, which lies at the
// same nearness: it counts as this much nearer.
constexpr float kOutlineLead = 4.0f;

// Pictures are far smaller; points far off them are held here.
constexpr double kPixelLimit = 1 << 20;

double Held(double value) {
    return std::isfinite(value) ? std::clamp(value, -kPixelLimit, kPixelLimit) : -kPixelLimit;
}

raster::Rgb Mixed(raster::Rgb over, raster::Rgb under) {
    const std::uint32_t a = over >> 24;
    if (a == 255) {
        return over;
    }
    const std::uint32_t b = under >> 24;
    // Straight alpha: the result's opacity and each channel weighted by it.
    const std::uint32_t outA = a + b * (255 - a) / 255;
    if (outA == 0) {
        return 0;
    }
    raster::Rgb result = outA << 24;
    for (const int shift : {16, 8, 0}) {
        const std::uint32_t o = (over >> shift) & 0xff;
        const std::uint32_t u = (under >> shift) & 0xff;
        const std::uint32_t c = (o * a * 255 + u * b * (255 - a)) / (outA * 255);
        result |= std::min<std::uint32_t>(c, 255) << shift;
    }
    return result;
}

}  // namespace

raster::Rgb OutlineShadeOf(raster::Rgb fill) {
    raster::Rgb shade = 0xff000000u;
    for (const int shift : {16, 8, 0}) {
        shade |= (((fill >> shift) & 0xff) * 11 / 20) << shift;
    }
    return shade;
}

PolygonFill::PolygonFill(RasterCanvas& canvas)
    : band_(canvas.DrawingBand()),
      scale_(canvas.Scale()),
      nearest_(static_cast<std::size_t>(band_.width * band_.rowEnd),
               -std::numeric_limits<float>::infinity()),
      filledBy_(nearest_.size(), 0) {}

PolygonFill::PixelPoint PolygonFill::ToPixels(const FillPoint& point) const {
    const double perTwip = scale_ / TWIPS_PER_PIXEL;
    return {Held(point.at.x * perTwip), Held(point.at.y * perTwip), point.nearness};
}

void PolygonFill::Polygon(std::span<const FillPoint> points, raster::Rgb fill) {
    if (points.empty()) {
        return;
    }
    ++polygon_;
    pixelPoints_.clear();
    for (const FillPoint& point : points) {
        pixelPoints_.push_back(ToPixels(point));
    }
    const std::size_t n = pixelPoints_.size();
    if (n < 3) {
        Edge(pixelPoints_.front(), pixelPoints_.back(), fill | 0xff000000u);
        return;
    }
    for (std::size_t k = 1; k + 1 < n; ++k) {
        Triangle(pixelPoints_[0], pixelPoints_[k], pixelPoints_[k + 1], fill);
    }
    const raster::Rgb shade = OutlineShadeOf(fill);
    for (std::size_t k = 0; k < n; ++k) {
        Edge(pixelPoints_[k], pixelPoints_[(k + 1) % n], shade);
    }
}

// Where the row through py crosses the triangle, widened by two pixels each
// way: every pixel the inside test can accept there, rounding included. The
// crossing of each edge that reaches within a pixel of the row counts, taken
// at the edge's nearer end when the row misses it.
std::pair<double, double> PolygonFill::RowSpan(const PixelPoint* const (&corners)[3], double py) {
    double from = std::numeric_limits<double>::infinity();
    double to = -from;
    for (int k = 0; k < 3; ++k) {
        const PixelPoint& p = *corners[k];
        const PixelPoint& q = *corners[(k + 1) % 3];
        if (py < std::min(p.y, q.y) - 1.0 || py > std::max(p.y, q.y) + 1.0) {
            continue;
        }
        double x0 = p.x, x1 = q.x;
        if (p.y != q.y) {
            const double t = std::clamp((py - p.y) / (q.y - p.y), 0.0, 1.0);
            x0 = x1 = p.x + t * (q.x - p.x);
        }
        from = std::min({from, x0, x1});
        to = std::max({to, x0, x1});
    }
    return {std::floor(from) - 2.0, std::ceil(to) + 2.0};
}

// Every pixel whose middle lies inside the triangle or on its edge, at the
// nearness of the plane through its corners there.
void PolygonFill::Triangle(const PixelPoint& a, const PixelPoint& b, const PixelPoint& c,
                           raster::Rgb fill) {
    const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0.0) {
        return;  // no inside: the outline shows it
    }
    const auto column = [&](double v) {
        return static_cast<std::int64_t>(std::clamp(v, -1.0, static_cast<double>(band_.width)));
    };
    const auto row = [&](double v) {
        return static_cast<std::int64_t>(std::clamp(v, -1.0, static_cast<double>(band_.rowEnd)));
    };
    const std::int64_t x0 =
        std::max<std::int64_t>(column(std::floor(std::min({a.x, b.x, c.x}))), 0);
    const std::int64_t x1 =
        std::min<std::int64_t>(column(std::ceil(std::max({a.x, b.x, c.x}))), band_.width - 1);
    const std::int64_t y0 = std::max<std::int64_t>(row(std::floor(std::min({a.y, b.y, c.y}))), 0);
    const std::int64_t y1 =
        std::min<std::int64_t>(row(std::ceil(std::max({a.y, b.y, c.y}))), band_.rowEnd - 1);
    const PixelPoint* corners[] = {&a, &b, &c};
    // No pixel of the triangle is nearer than its nearest corner, give or take
    // the rounding of the weights, which the margin covers: where something
    // nearer than that is drawn, the pixel stays as it is without its weights
    // being worked out. Most of a model's pixels are hidden so.
    const float nearestCorner = std::max({a.nearness, b.nearness, c.nearness});
    const float hidden = nearestCorner + 1.0f + std::abs(nearestCorner) * 1e-5f;
    for (std::int64_t y = y0; y <= y1; ++y) {
        const double py = static_cast<double>(y) + 0.5;
        const float* const nearestInRow = nearest_.data() + y * band_.width;
        // Only the pixels near the row's crossing of the triangle are tested,
        // each as every pixel of the box would be, so the same pixels are set.
        const auto [from, to] = RowSpan(corners, py);
        for (std::int64_t x = std::max(x0, column(from)); x <= std::min(x1, column(to)); ++x) {
            if (nearestInRow[x] > hidden) {
                continue;
            }
            const double px = static_cast<double>(x) + 0.5;
            // The weights of the corners: each the share of the area opposite it.
            const double wa = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
            const double wb = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
            const double wc = 1.0 - wa - wb;
            if (wa < 0.0 || wb < 0.0 || wc < 0.0) {
                continue;
            }
            Set(x, y, static_cast<float>(wa * a.nearness + wb * b.nearness + wc * c.nearness), fill,
                false);
        }
    }
}

// The pixels from one end's to the other's, one a step along the longer axis.
void PolygonFill::Edge(const PixelPoint& a, const PixelPoint& b, raster::Rgb rgb) {
    const double ax = std::floor(a.x), ay = std::floor(a.y);
    const double bx = std::floor(b.x), by = std::floor(b.y);
    const double steps = std::max(std::abs(bx - ax), std::abs(by - ay));
    if (steps > 4 * kPixelLimit) {
        return;
    }
    const auto count = static_cast<std::int64_t>(steps);
    for (std::int64_t s = 0; s <= count; ++s) {
        const double t = count == 0 ? 0.0 : static_cast<double>(s) / steps;
        const auto x = static_cast<std::int64_t>(std::floor(ax + (bx - ax) * t + 0.5));
        const auto y = static_cast<std::int64_t>(std::floor(ay + (by - ay) * t + 0.5));
        Set(x, y, static_cast<float>(a.nearness + (b.nearness - a.nearness) * t), rgb, true);
    }
}

void PolygonFill::Set(std::int64_t x, std::int64_t y, float nearness, raster::Rgb rgb,
                      bool outline) {
    if (x < 0 || y < 0 || x >= band_.width || y >= band_.rowEnd) {
        return;
    }
    const std::size_t at = static_cast<std::size_t>(y * band_.width + x);
    float& nearest = nearest_[at];
    if (nearness + (outline ? kOutlineLead : 0.0f) < nearest) {
        return;  // something nearer is there
    }
    if (!outline) {
        if (filledBy_[at] == polygon_) {
            return;
        }
        filledBy_[at] = polygon_;
    }
    raster::Rgb& pixel = band_.bits[y * band_.stride + x];
    pixel = Mixed(rgb, pixel);
    // A see-through fill lets what lies behind it show when drawn later.
    if ((rgb >> 24) == 255) {
        nearest = std::max(nearest, nearness);
    }
}

}  // namespace quilmo
