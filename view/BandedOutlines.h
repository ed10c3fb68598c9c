// BandedOutlines.h: the lines of a raster canvas drawn on threads of their
// own, each thread in a band of rows, for a large load. The calls only note
// the lines down, in batches; the threads start only once a few thousand
// points are noted down, so that a small file never starts one, and until
// then the calling thread draws them when the picture is looked at. The pixels are those
// that drawing every line at once on the calling thread sets.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "view/Canvas.h"
#include "view/RasterLines.h"

namespace quilmo {

class BandedOutlines {
  public:
    // Draws into `whole` (which outlives this) with `threads` threads, at
    // most one for each row, handing them batches of `batchPoints` points;
    // `scale` as in PixelOf.
    BandedOutlines(raster::Band whole, raster::Rgb background, int threads, std::size_t batchPoints,
                   double scale);
    // Ends the threads; what they have not drawn yet is left undrawn.
    ~BandedOutlines();
    BandedOutlines(const BandedOutlines&) = delete;
    BandedOutlines& operator=(const BandedOutlines&) = delete;

    // The line from the pen to `point`; `goesOn` when the pen is where the
    // line noted down last ended.
    void LineTo(CanvasPoint pen, CanvasPoint point, raster::Rgb rgb, bool goesOn);
    void ClosedOutline(std::span<const CanvasPoint> points, raster::Rgb rgb);
    // Also lets go of a failure of the threads not yet thrown.
    void Erase();
    // Returns when every line noted down is in the picture.
    //
    // A thread that fails (runs out of memory) stops the drawing; this, or
    // the next call that hands a batch over, throws what it met once the
    // threads are through with what they were handed, and the lines noted
    // down since are dropped. Then the threads draw on.
    void Finish();
    // Whether every line noted down is in the picture.
    bool Idle() const;

  private:
    class Pipeline;
    std::unique_ptr<Pipeline> pipeline_;
};

}  // namespace quilmo
