#include "view/qt/ImageCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace quilmo {

namespace {

// Far beyond any canvas, yet small enough that the line arithmetic below stays
// well inside 64 bits.
constexpr std::int64_t PIXEL_LIMIT = 100'000'000;

// Floor division for a positive divisor.
std::int64_t FloorDivide(std::int64_t numerator, std::int64_t divisor) {
    std::int64_t quotient = numerator / divisor;
    if (numerator % divisor != 0 && numerator < 0) {
        --quotient;
    }
    return quotient;
}

}  // namespace

std::int64_t PixelOf(float twips) {
    if (std::isnan(twips)) {
        return -PIXEL_LIMIT;
    }
    const double pixel = std::floor(static_cast<double>(twips) / TWIPS_PER_PIXEL);
    return static_cast<std::int64_t>(
        std::clamp(pixel, static_cast<double>(-PIXEL_LIMIT), static_cast<double>(PIXEL_LIMIT)));
}

ImageCanvas::ImageCanvas(QSize size, QColor background)
    : image_(size, QImage::Format_RGB32), background_(background.rgb()) {
    image_.fill(background_);
}

void ImageCanvas::SetPen(CanvasPoint point) {
    pen_ = point;
}

void ImageCanvas::LineTo(CanvasPoint point, OutlineColor color) {
    DrawPixelLine(PixelOf(pen_.x), PixelOf(pen_.y), PixelOf(point.x), PixelOf(point.y),
                  qRgb(color.red, color.green, color.blue));
    pen_ = point;
}

void ImageCanvas::ClosedOutline(std::span<const CanvasPoint> points, OutlineColor color) {
    const QRgb rgb = qRgb(color.red, color.green, color.blue);
    std::int64_t x = PixelOf(points.front().x);
    std::int64_t y = PixelOf(points.front().y);
    const std::int64_t firstX = x, firstY = y;
    for (std::size_t k = 1; k < points.size(); ++k) {
        const std::int64_t nextX = PixelOf(points[k].x);
        const std::int64_t nextY = PixelOf(points[k].y);
        DrawPixelLine(x, y, nextX, nextY, rgb);
        x = nextX;
        y = nextY;
    }
    DrawPixelLine(x, y, firstX, firstY, rgb);
    pen_ = points.front();
}

void ImageCanvas::Erase() {
    image_.fill(background_);
}

// Steps along the longer axis, one pixel per column (or row), and takes on the
// shorter axis the pixel nearest to the exact line, halves going to the larger
// coordinate. The ends are ordered first, so a line and its reverse set the
// same pixels. Only the steps that fall on the canvas are visited, so a line
// that runs far off the canvas costs no more than one that crosses it.
void ImageCanvas::DrawPixelLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                                QRgb rgb) {
    const std::int64_t width = image_.width();
    const std::int64_t height = image_.height();
    if (std::max(x0, x1) < 0 || std::min(x0, x1) >= width || std::max(y0, y1) < 0 ||
        std::min(y0, y1) >= height) {
        return;
    }
    auto* const bits = reinterpret_cast<QRgb*>(image_.bits());
    const std::int64_t stride = image_.bytesPerLine() / static_cast<std::int64_t>(sizeof(QRgb));
    auto set = [&](std::int64_t x, std::int64_t y) {
        if (x >= 0 && x < width && y >= 0 && y < height) {
            bits[y * stride + x] = rgb;
        }
    };

    const bool alongX = std::llabs(x1 - x0) >= std::llabs(y1 - y0);
    if (!alongX) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const std::int64_t major = alongX ? width : height;
    const std::int64_t dx = x1 - x0;
    const std::int64_t dy = y1 - y0;
    const std::int64_t first = std::max<std::int64_t>(x0, 0);
    const std::int64_t last = std::min<std::int64_t>(x1, major - 1);
    if (dx == 0) {
        alongX ? set(x0, y0) : set(y0, x0);
        return;
    }
    // y = y0 + floor((2 (x - x0) dy + dx) / (2 dx)), carried from step to step
    // as a quotient and a remainder: one division per line, not per pixel.
    const std::int64_t denominator = 2 * dx;
    const std::int64_t numerator = 2 * (first - x0) * dy + dx;
    std::int64_t quotient = FloorDivide(numerator, denominator);
    std::int64_t remainder = numerator - quotient * denominator;  // 0 <= remainder < 2 dx
    const std::int64_t step = 2 * dy;                             // |step| <= 2 dx
    for (std::int64_t x = first; x <= last; ++x) {
        if (alongX) {
            set(x, y0 + quotient);
        } else {
            set(y0 + quotient, x);
        }
        // Without branches: a slanted line moves on its minor axis at no
        // predictable rhythm.
        remainder += step;
        const std::int64_t carry = static_cast<std::int64_t>(remainder >= denominator) -
                                   static_cast<std::int64_t>(remainder < 0);
        quotient += carry;
        remainder -= carry * denominator;
    }
}

}  // namespace quilmo
