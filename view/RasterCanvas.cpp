/*
 * Keeps one image and sends lines down one of two paths: drawn into it at once, or, when banded_
 * exists, handed over for threads to draw later. The second path sets pending_, and Pixels waits
 * for the threads before the image is read. LineTo, Erase and DrawingBand make the filter forget,
 * since they change pixels without passing through it.
 */
#include "view/RasterCanvas.h"

#include <algorithm>
#include <cmath>

#include "BandedOutlines.h"
#include "base/Cores.h"

namespace quilmo {

namespace {

// Below this many pixels a canvas draws on the calling thread.
constexpr std::int64_t MIN_THREADED_PIXELS = 128 * 128;
// The fewest rows of pixels each drawing thread draws.
constexpr int MIN_BAND_ROWS = 16;

// A negative size counts as 0, and halves round up: 3 pixels at scale 1.5 give 5.
int Scaled(int pixels, double scale) {
    return static_cast<int>(std::lround(std::max(pixels, 0) * scale));
}

}  // namespace

int RasterCanvas::DefaultDrawingThreads(int width, int height) {
    if (static_cast<std::int64_t>(width) * height < MIN_THREADED_PIXELS) {
        return 0;
    }
    // A height of 100 allows at most 6 threads; below 16 rows this is 0, so the calling thread
    // draws.
    return std::min(DrawingThreads(), height / MIN_BAND_ROWS);
}

RasterCanvas::RasterCanvas(int width, int height, raster::Rgb background)
    : RasterCanvas(width, height, background, DefaultDrawingThreads(width, height)) {}

RasterCanvas::RasterCanvas(int width, int height, raster::Rgb background, int drawingThreads,
                           std::size_t batchPoints, double scale)
    : scale_(scale > 0 ? scale : 1.0),
      width_(Scaled(width, scale_)),
      height_(Scaled(height, scale_)),
      background_(background),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), background) {
    // The band points into pixels_, which must therefore keep its size from here on.
    if (drawingThreads > 0 && !pixels_.empty()) {
        banded_ = std::make_unique<BandedOutlines>(Whole(), background_, drawingThreads,
                                                   batchPoints, scale_);
    }
}

// Defined here because unique_ptr needs the complete BandedOutlines to delete it.
RasterCanvas::~RasterCanvas() = default;

raster::Band RasterCanvas::Whole() {
    return {pixels_.data(), width_, width_, 0, height_};
}

const std::vector<raster::Rgb>& RasterCanvas::Pixels() const {
    if (pending_) {
        banded_->Finish();  // if it throws, the next look waits again
        pending_ = false;
    }
    return pixels_;
}

raster::Band RasterCanvas::DrawingBand() {
    Pixels();
    filter_.Forget();
    return Whole();
}

void RasterCanvas::SetPen(CanvasPoint point) {
    pen_ = point;
    penEndsRun_ = false;
}

void RasterCanvas::LineTo(CanvasPoint point, OutlineColor color) {
    const raster::Rgb rgb = raster::RgbOf(color);
    filter_.Forget();
    if (banded_) {
        // Pending before the call: one that throws may have handed lines over.
        pending_ = true;
        banded_->LineTo(pen_, point, rgb, penEndsRun_);
        // Set only after the call returns, so a throw leaves pen and flag as they were.
        penEndsRun_ = true;
    } else {
        raster::DrawLine(Whole(), raster::PixelPointOf(pen_, scale_),
                         raster::PixelPointOf(point, scale_), rgb);
    }
    pen_ = point;
}

void RasterCanvas::Erase() {
    penEndsRun_ = false;
    filter_.Forget();
    if (banded_) {
        banded_->Erase();
        // The blanking too may still be outstanding, so readers must wait for it.
        pending_ = true;
    } else {
        std::fill(pixels_.begin(), pixels_.end(), background_);
    }
}

void RasterCanvas::ClosedOutline(std::span<const CanvasPoint> points, OutlineColor color) {
    // Needs at least one point. The closed outline ends where it began, so the pen rests there
    // even if the filter keeps nothing.
    pen_ = points.front();
    penEndsRun_ = false;
    const raster::Rgb rgb = raster::RgbOf(color);
    const std::span<const CanvasPoint> kept = filter_.Filter(points, rgb);
    if (kept.empty()) {
        return;
    }
    if (banded_) {
        pending_ = true;
        try {
            banded_->ClosedOutline(kept, rgb);
        } catch (...) {
            filter_.Forget();  // the outline was not drawn after all
            throw;
        }
    } else {
        raster::DrawRun(Whole(), kept.data(), kept.size(), true, rgb, scale_);
    }
}

}  // namespace quilmo
