#include "view/RasterLines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace quilmo {

namespace {

// Far beyond any canvas, yet small enough that the line arithmetic below stays
// well inside 64 bits.
constexpr std::int64_t PIXEL_LIMIT = 100'000'000;

}  // namespace

std::int64_t PixelOf(float twips, double scale) {
    if (std::isnan(twips)) {
        return -PIXEL_LIMIT;
    }
    const double pixel = std::floor(static_cast<double>(twips) * scale / TWIPS_PER_PIXEL);
    return static_cast<std::int64_t>(
        std::clamp(pixel, static_cast<double>(-PIXEL_LIMIT), static_cast<double>(PIXEL_LIMIT)));
}

namespace raster {

void CutLine(const Band& image, BandRows bands, PixelPoint from, PixelPoint to, Rgb rgb,
             PieceSink& sink) {
    const std::int64_t x0 = from.x, y0 = from.y, x1 = to.x, y1 = to.y;
    const std::int64_t* const bandEnds = bands.ends;
    const auto bandOf = [bands](std::int64_t row) {
        return bands.bandOfRow == nullptr ? std::size_t{0}
                                          : bands.bandOfRow[static_cast<std::size_t>(row)];
    };
    const std::int64_t width = image.width;
    const std::int64_t height = image.rowEnd;
    if (std::max(x0, x1) < 0 || std::min(x0, x1) >= width || std::max(y0, y1) < 0 ||
        std::min(y0, y1) >= height) {
        return;
    }
    const bool alongX = std::llabs(x1 - x0) >= std::llabs(y1 - y0);
    // Major (a) and minor (c) coordinates, ordered along the major axis.
    std::int64_t a0 = alongX ? x0 : y0, c0 = alongX ? y0 : x0;
    std::int64_t a1 = alongX ? x1 : y1, c1 = alongX ? y1 : x1;
    if (a0 > a1) {
        std::swap(a0, a1);
        std::swap(c0, c1);
    }
    const std::int64_t da = a1 - a0;
    const std::int64_t dc = c1 - c0;
    if (da == 0) {
        // One pixel, on the canvas by the test above.
        sink.Take(bandOf(y0),
                  Piece{static_cast<std::int32_t>(y0 * image.stride + x0), 0, 0, 1, 1, 0, 0, rgb});
        return;
    }
    // Step s (from a0) has the minor offset q(s) = floor((2 s dc + da) / (2 da))
    // from c0, which moves by at most one from step to step, and only one way.
    const std::int64_t denominator = 2 * da;
    const std::int64_t majorHi = (alongX ? width : height) - 1;
    const std::int64_t lo = -c0;
    const std::int64_t hi = (alongX ? height : width) - 1 - c0;
    std::int64_t first = std::max<std::int64_t>(a0, 0) - a0;
    std::int64_t last = std::min(a1, majorHi) - a0;
    // q at `first`, where it is known without a division: 0 at step 0, and
    // where the line enters the canvas on the minor axis, the edge it enters at.
    bool known = first == 0;
    std::int64_t quotient = 0;
    const auto enter = [&](std::int64_t step, std::int64_t edge) {
        if (step > first) {
            first = step;
            quotient = edge;
            known = true;
        }
    };
    // The steps whose q lies in [lo, hi]; each bound costs a division, so it
    // is worked out only where the line crosses it.
    if (dc > 0) {
        // q >= lo: 2 s dc + da >= lo 2da; q <= hi: 2 s dc + da < (hi + 1) 2da.
        if (lo > 0) {
            enter(CeilDivide(lo * denominator - da, 2 * dc), lo);
        }
        if (dc > hi) {
            last = std::min(last, FloorDivide((hi + 1) * denominator - da - 1, 2 * dc));
        }
    } else if (dc < 0) {
        if (hi < 0) {
            enter(CeilDivide(da - (hi + 1) * denominator + 1, -2 * dc), hi);
        }
        if (dc < lo) {
            last = std::min(last, FloorDivide(da - lo * denominator, -2 * dc));
        }
    }
    if (first > last) {
        return;
    }
    if (!known) {
        quotient = FloorDivide(2 * first * dc + da, denominator);
    }
    // Counted the other way round, a falling line carries just as a rising
    // one does: when the remainder reaches 2 da.
    const bool falling = dc < 0;
    const std::int64_t majorStep = alongX ? 1 : image.stride;
    const std::int64_t minorStep = alongX ? image.stride : 1;
    const auto piece = [&](std::int64_t s, std::int64_t q, std::int64_t count) {
        const std::int64_t remainder = 2 * s * dc + da - q * denominator;
        assert(remainder >= 0 && remainder < denominator);
        return Piece{static_cast<std::int32_t>((a0 + s) * majorStep + (c0 + q) * minorStep),
                     static_cast<std::int32_t>(falling ? denominator - 1 - remainder : remainder),
                     static_cast<std::int32_t>(falling ? -2 * dc : 2 * dc),
                     static_cast<std::int32_t>(denominator),
                     static_cast<std::int32_t>(count),
                     static_cast<std::int32_t>(majorStep),
                     static_cast<std::int32_t>(falling ? -minorStep : minorStep),
                     rgb};
    };
    // From band to band: one division where the line leaves each band.
    std::int64_t s = first;
    std::int64_t q = quotient;
    for (;;) {
        const std::size_t band = bandOf(alongX ? c0 + q : a0 + s);
        const std::int64_t bandBegin = band == 0 ? 0 : bandEnds[band - 1];
        const std::int64_t bandEnd = bandEnds[band];
        std::int64_t end = last;
        if (!alongX) {
            end = std::min(last, bandEnd - 1 - a0);
        } else if (dc > 0 && c1 >= bandEnd) {
            // The last step with q <= bandEnd - 1 - c0.
            end = std::min(last, FloorDivide((bandEnd - c0) * denominator - da - 1, 2 * dc));
        } else if (dc < 0 && c1 < bandBegin) {
            // The last step with q >= bandBegin - c0.
            end = std::min(last, FloorDivide(da - (bandBegin - c0) * denominator, -2 * dc));
        }
        sink.Take(band, piece(s, q, end - s + 1));
        if (end >= last) {
            return;
        }
        s = end + 1;
        if (!alongX) {
            q = FloorDivide(2 * s * dc + da, denominator);
        } else {
            // One row on, in the next band.
            q = (dc > 0 ? bandEnd : bandBegin - 1) - c0;
        }
    }
}

namespace {

class DrawInPlace final : public PieceSink {
  public:
    explicit DrawInPlace(const Band& image) : image_(image) {}
    void Take(std::size_t, const Piece& piece) override { DrawPiece(image_, piece); }

  private:
    const Band& image_;
};

}  // namespace

void DrawLine(const Band& image, PixelPoint from, PixelPoint to, Rgb rgb) {
    const std::int64_t bandEnds[] = {image.rowEnd};
    DrawInPlace draw(image);
    CutLine(image, {bandEnds, nullptr}, from, to, rgb, draw);
}

void DrawRun(const Band& image, const CanvasPoint* points, std::size_t count, bool closed, Rgb rgb,
             double scale) {
    PixelPoint from = PixelPointOf(points[0], scale);
    const PixelPoint first = from;
    for (std::size_t k = 1; k < count; ++k) {
        const PixelPoint to = PixelPointOf(points[k], scale);
        DrawLine(image, from, to, rgb);
        from = to;
    }
    if (closed) {
        DrawLine(image, from, first, rgb);
    }
}

}  // namespace raster
}  // namespace quilmo
