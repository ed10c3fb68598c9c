// view/qt/: the canvas drawn into an image, on Qt Gui only. The window shows
// this image in Picture1 and quilmo-cli writes it out as a picture file; both
// draw through the same class, so a picture looks the same in either.
//
// ImageCanvas.h: a Canvas that keeps its picture in a QImage of the canvas's
// pixel size. Needs no QGuiApplication and no widget.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QColor>
#include <QImage>
#include <QSize>

#include "view/Canvas.h"
#include "view/OutlineFilter.h"
#include "view/RasterLines.h"

namespace quilmo {

// A load draws millions of outlines, so the canvas may draw on threads of its
// own: the calls only note the lines down, in batches, and the drawing threads
// set the pixels, each in a band of rows of its own, in the order of the
// calls, while the calling thread goes on. The pixels are those that drawing
// every line at once on the calling thread sets. All calls, Image()
// included, come from one thread.
class ImageCanvas : public Canvas {
  public:
    // A canvas of `size` pixels, blank in `background`, drawn by as many
    // threads as DefaultDrawingThreads gives.
    ImageCanvas(QSize size, QColor background);
    // The same with `drawingThreads` threads; 0 (or less) draws every line on
    // the calling thread, at once. At most one thread for each row of pixels.
    ImageCanvas(QSize size, QColor background, int drawingThreads);
    ~ImageCanvas() override;
    ImageCanvas(const ImageCanvas&) = delete;
    ImageCanvas& operator=(const ImageCanvas&) = delete;

    // None for a canvas of fewer than 128 by 128 pixels, where threads cost
    // more than they save; otherwise as many as the process's cores allow
    // (view/Cores.h), at most one for every 16 rows.
    static int DefaultDrawingThreads(QSize size);

    void SetPen(CanvasPoint point) override;
    // Sets the pixels of the line between the pixels of the pen and of the
    // point, both ends included, in exactly the given color; no smoothing, no
    // mixing with what was there. A line of zero length sets its one pixel.
    // Only the part on the canvas is drawn.
    void LineTo(CanvasPoint point, OutlineColor color) override;
    // Everything drawn so far is replaced by the background.
    void Erase() override;
    // The same pixels as the single calls, without a call per line. What
    // would set no pixel costs nothing: a line of zero length (its pixel ends
    // the line before it), and the outline drawn last drawn again in its color
    // with nothing drawn since.
    void ClosedOutline(std::span<const CanvasPoint> points, OutlineColor color) override;

    // The picture with every line drawn so far; waits for the drawing threads
    // to finish them. Its pixels stay as they are until the next drawing call;
    // a copy of it keeps them after that too.
    const QImage& Image() const;
    QColor Background() const { return QColor::fromRgb(background_); }
    CanvasPoint Pen() const { return pen_; }

  private:
    class Pipeline;

    QImage image_;
    QRgb background_;
    CanvasPoint pen_;
    // Set while the pen is the last point noted down and a LineTo in the same
    // color may go on from it; only with drawing threads.
    bool penEndsRun_ = false;
    std::unique_ptr<Pipeline> pipeline_;  // null when this thread draws

    OutlineFilter filter_;  // what of an outline sets pixels
};

}  // namespace quilmo
