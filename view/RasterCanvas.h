// RasterCanvas.h: the canvas every picture of the viewer is drawn on, free of
// any toolkit: an image of its own in memory, drawn by the line rule. The
// window shows this image as Picture1 and quilmo-cli writes it as a picture
// file, so the two are the same pixels. A large load's lines are drawn on
// threads of its own (view/BandedOutlines.h); the pixels are the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "view/Canvas.h"
#include "view/OutlineFilter.h"
#include "view/RasterLines.h"

namespace quilmo {

class BandedOutlines;

// Points that the drawing threads are handed at a time: some 5000 outlines of
// a model file.
inline constexpr std::size_t DRAWING_BATCH_POINTS = 32768;

class RasterCanvas : public Canvas {
  public:
    // A canvas of `width` by `height` pixels, blank in `background`, drawn by
    // as many threads as DrawingThreads gives (base/Cores.h), none for a
    // canvas of fewer than 128 by 128 pixels.
    RasterCanvas(int width, int height, raster::Rgb background);
    // The same with `drawingThreads` threads, handed `batchPoints` points at a
    // time; 0 threads draws every line on the calling thread, at once. The
    // threads start only once a load has drawn enough to need them. With a
    // `scale` other than 1 the picture has that many times the pixels each
    // way (rounded), for a screen of that device pixel ratio: the same lines
    // at the finer grid, each one pixel wide (PixelOf).
    RasterCanvas(int width, int height, raster::Rgb background, int drawingThreads,
                 std::size_t batchPoints = DRAWING_BATCH_POINTS, double scale = 1.0);
    // The threads a canvas of `width` by `height` pixels takes by itself.
    static int DefaultDrawingThreads(int width, int height);
    ~RasterCanvas() override;
    RasterCanvas(const RasterCanvas&) = delete;
    RasterCanvas& operator=(const RasterCanvas&) = delete;

    void SetPen(CanvasPoint point) override;
    // Sets the pixels of the line between the pixels of the pen and of the
    // point, both ends included, in exactly the given color; no smoothing, no
    // mixing with what was there. A line of zero length sets its one pixel.
    // Only the part on the canvas is drawn.
    void LineTo(CanvasPoint point, OutlineColor color) override;
    // Everything drawn so far is replaced by the background.
    void Erase() override;
    // Pixels waits for the drawing threads and throws what one of them threw.
    void Finish() override { Pixels(); }
    // The same pixels as the single calls, without a call per line; what
    // would set no pixel costs nothing (view/OutlineFilter.h).
    void ClosedOutline(std::span<const CanvasPoint> points, OutlineColor color) override;

    // In the picture's own pixels.
    int Width() const { return width_; }
    int Height() const { return height_; }
    double Scale() const { return scale_; }
    raster::Rgb Background() const { return background_; }
    // Row after row, 0xffRRGGBB, with every line drawn so far; waits for the
    // drawing threads to finish them. They stay as they are until the next
    // drawing call.
    //
    // Where a drawing thread ran out of memory, this or the next drawing call
    // throws what it met (std::bad_alloc), once: the picture then holds what
    // was drawn before, the lines after are dropped, and the canvas draws on
    // as before. Erase drops such a failure, as it covers that picture.
    const std::vector<raster::Rgb>& Pixels() const;
    raster::Rgb Pixel(int x, int y) const {
        return Pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                        static_cast<std::size_t>(x)];
    }
    CanvasPoint Pen() const { return pen_; }
    // The picture's pixels to set directly, for drawings of their own
    // (view/PolygonFill.h), once the drawing threads have finished every
    // line noted down.
    raster::Band DrawingBand();

  private:
    raster::Band Whole();

    double scale_;
    int width_;
    int height_;
    raster::Rgb background_;
    std::vector<raster::Rgb> pixels_;
    CanvasPoint pen_;
    // Set while the pen is where the line noted down last ended, so that a
    // line from it in the same color goes on from that one.
    bool penEndsRun_ = false;
    OutlineFilter filter_;
    std::unique_ptr<BandedOutlines> banded_;  // null when the calling thread draws
    mutable bool pending_ = false;            // lines noted down since the threads last finished
};

}  // namespace quilmo
