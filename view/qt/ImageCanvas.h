// view/qt/: the canvas drawn into an image, on Qt Gui only. The window shows
// this image in Picture1 and quilmo-cli writes it out as a picture file; both
// draw through the same class, so a picture looks the same in either.
//
// ImageCanvas.h: a Canvas that keeps its picture in a QImage of the canvas's
// pixel size. Needs no QGuiApplication and no widget.
#pragma once

#include <cstdint>

#include <QColor>
#include <QImage>
#include <QSize>

#include "view/Canvas.h"

namespace quilmo {

inline constexpr int TWIPS_PER_PIXEL = 15;  // 1440 twips to the inch at 96 dots per inch

// The pixel column (or row) that a canvas position in twips falls in: pixel p
// covers the twips from 15 p up to, but not including, 15 (p + 1). This is the
// one rule by which fractional twips become pixels, for line ends and points
// alike. Positions far off the canvas are held at a large magnitude, so that
// nothing overflows.
std::int64_t PixelOf(float twips);

class ImageCanvas : public Canvas {
  public:
    // A canvas of `size` pixels, blank in `background`.
    ImageCanvas(QSize size, QColor background);

    void SetPen(CanvasPoint point) override;
    // Sets the pixels of the line between the pixels of the pen and of the
    // point, both ends included, in exactly the given color; no smoothing, no
    // mixing with what was there. A line of zero length sets its one pixel.
    // Only the part on the canvas is drawn.
    void LineTo(CanvasPoint point, OutlineColor color) override;
    void Erase() override;
    // The same pixels as the single calls, without a call per line.
    void ClosedOutline(std::span<const CanvasPoint> points, OutlineColor color) override;

    const QImage& Image() const { return image_; }
    QColor Background() const { return QColor::fromRgb(background_); }
    CanvasPoint Pen() const { return pen_; }

  private:
    void DrawPixelLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                       QRgb rgb);

    QImage image_;
    QRgb background_;
    CanvasPoint pen_;
};

}  // namespace quilmo
