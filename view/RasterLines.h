// RasterLines.h: the one rule by which the viewer's outlines become pixels,
// free of any toolkit: which pixels a line from one canvas point to another
// sets, clipped to the image, and how a line is cut into the pieces that fall
// in bands of rows, for canvases that draw bands on threads of their own.
// The raster canvas, which the window shows and quilmo-cli writes, draws by it.
#pragma once

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

#include "view/Canvas.h"

namespace quilmo {

inline constexpr int TWIPS_PER_PIXEL = 15;  // 1440 twips to the inch at 96 dots per inch

// The pixel column (or row) that a canvas position in twips falls in: pixel p
// covers the twips from 15 p up to, but not including, 15 (p + 1). This is the
// one rule by which fractional twips become pixels, for line ends and points
// alike. On a picture of `scale` times as many pixels each way (a screen of
// that device pixel ratio), pixel p covers the twips from 15 p / scale on.
// Positions far off the canvas are held at a large magnitude, so that
// nothing overflows.
std::int64_t PixelOf(float twips, double scale = 1.0);

namespace raster {

// A pixel's color: 0xffRRGGBB.
using Rgb = std::uint32_t;

constexpr Rgb RgbOf(OutlineColor color) {
    return 0xff000000u | (Rgb{color.red} << 16) | (Rgb{color.green} << 8) | Rgb{color.blue};
}

// Floor and ceiling division for a positive divisor. The numbers of a line on
// or near the canvas fit in 32 bits, where a division is several times faster.
inline std::int64_t FloorDivide(std::int64_t numerator, std::int64_t divisor) {
    constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
    if (numerator >= low && numerator <= high && divisor <= high) {
        const auto n = static_cast<std::int32_t>(numerator);
        const auto d = static_cast<std::int32_t>(divisor);
        std::int32_t quotient = n / d;
        if (n % d != 0 && n < 0) {
            --quotient;
        }
        return quotient;
    }
    std::int64_t quotient = numerator / divisor;
    if (numerator % divisor != 0 && numerator < 0) {
        --quotient;
    }
    return quotient;
}

inline std::int64_t CeilDivide(std::int64_t numerator, std::int64_t divisor) {
    return -FloorDivide(-numerator, divisor);
}

// The rows from `rowBegin` up to, but not including, `rowEnd` of an image's
// pixels: what one drawing thread may touch, or the whole image.
struct Band {
    Rgb* bits = nullptr;
    std::int64_t stride = 0;  // pixels from one row to the next
    std::int64_t width = 0;
    std::int64_t rowBegin = 0;
    std::int64_t rowEnd = 0;

    bool Holds(std::int64_t index) const {
        return index >= rowBegin * stride && index < rowEnd * stride && index % stride < width;
    }
};

inline void FillBand(const Band& band, Rgb rgb) {
    for (std::int64_t row = band.rowBegin; row < band.rowEnd; ++row) {
        Rgb* const line = band.bits + row * band.stride;
        std::fill(line, line + band.width, rgb);
    }
}

// The part of a line that falls in one band of rows, ready to be drawn: the
// pixels of `count` steps from `index`, where each step moves `majorStep`
// along the longer axis, adds `step` (0 to `denominator`) to the remainder,
// and, when the remainder reaches `denominator`, moves `minorStep` along the
// shorter axis too. Pixel indices and all else fit in 32 bits, as the image
// does.
struct Piece {
    std::int32_t index = 0;
    std::int32_t remainder = 0;  // 0 <= remainder < denominator
    std::int32_t step = 0;
    std::int32_t denominator = 1;
    std::int32_t count = 0;
    std::int32_t majorStep = 0;
    std::int32_t minorStep = 0;
    Rgb rgb = 0;
};

// Sets the pixels of a piece. There are no branches, which a slanted line
// would mispredict at every other pixel; and the odd and the even steps go
// side by side, so that neither waits for the other.
inline void DrawPiece(const Band& band, const Piece& piece) {
    Rgb* const bits = band.bits;
    const Rgb rgb = piece.rgb;
    const std::int64_t denominator = piece.denominator;
    const std::int64_t minorStep = piece.minorStep;
    const std::int64_t majorStep = piece.majorStep;
    std::int64_t index = piece.index;
    std::int64_t remainder = piece.remainder;
    std::int64_t count = piece.count;
    // One step: `stay` is all ones for a step without the move on the minor
    // axis, zero for one with it.
    const std::int64_t less = piece.step - denominator;
    const auto advance = [denominator, minorStep](std::int64_t& at, std::int64_t& left,
                                                  std::int64_t add, std::int64_t jump) {
        left += add;
        const std::int64_t stay = left >> 63;
        left += denominator & stay;
        at += jump + minorStep - (minorStep & stay);
    };
    if (count >= 4) {
        // Two steps at once: 2 step = moves denominator + rest, 0 <= rest < denominator.
        const std::int64_t two = 2 * static_cast<std::int64_t>(piece.step);
        const std::int64_t moves = static_cast<std::int64_t>(two >= denominator) +
                                   static_cast<std::int64_t>(two >= 2 * denominator);
        const std::int64_t lessTwo = two - moves * denominator - denominator;
        const std::int64_t jump = 2 * majorStep + moves * minorStep;
        std::int64_t odd = index, oddLeft = remainder;
        advance(odd, oddLeft, less, majorStep);
        for (; count >= 2; count -= 2) {
            assert(band.Holds(index) && band.Holds(odd));
            bits[index] = rgb;
            bits[odd] = rgb;
            advance(index, remainder, lessTwo, jump);
            advance(odd, oddLeft, lessTwo, jump);
        }
    }
    for (; count > 0; --count) {
        assert(band.Holds(index));
        bits[index] = rgb;
        advance(index, remainder, less, majorStep);
    }
}

// The pixel of a point; PixelOf keeps it within 32 bits.
struct PixelPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

inline PixelPoint PixelPointOf(CanvasPoint point, double scale = 1.0) {
    return {static_cast<std::int32_t>(PixelOf(point.x, scale)),
            static_cast<std::int32_t>(PixelOf(point.y, scale))};
}

// Where the pieces of a line go: each piece with its band.
class PieceSink {
  public:
    virtual void Take(std::size_t band, const Piece& piece) = 0;

  protected:
    ~PieceSink() = default;
};

// Bands of rows: `ends[b]` is the row after band b, `bandOfRow[row]` the band
// of a row, or, when null, one band of all rows.
struct BandRows {
    const std::int64_t* ends = nullptr;
    const std::size_t* bandOfRow = nullptr;
};

// Steps along the longer axis, one pixel per column (or row), and takes on the
// shorter axis the pixel nearest to the exact line, halves going to the larger
// coordinate. The ends are ordered first, so a line and its reverse set the
// same pixels. Only the steps whose pixel lies on the canvas are kept, so a
// line that runs far off the canvas costs no more than one that crosses it.
// These steps are cut where the line passes from one band of rows to the
// next, and each piece is handed to `sink` with its band.
void CutLine(const Band& image, BandRows bands, PixelPoint from, PixelPoint to, Rgb rgb,
             PieceSink& sink);

// A line drawn at once, into a canvas that draws on the calling thread.
void DrawLine(const Band& image, PixelPoint from, PixelPoint to, Rgb rgb);

// The lines from point to point of `points`, and with `closed` the line from
// the last back to the first, drawn at once.
void DrawRun(const Band& image, const CanvasPoint* points, std::size_t count, bool closed, Rgb rgb,
             double scale = 1.0);

}  // namespace raster
}  // namespace quilmo
