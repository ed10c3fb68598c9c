// BandPieces.h: a batch's lines cut into their pieces in the bands of rows,
// one band a drawing thread, and the pieces drawn band by band. Each thread
// cuts the lines of its share of the batch's runs and notes each piece down
// for its band; once all have, each draws the pieces of its own band, of
// every line of the batch, in order. So no two threads ever touch the same
// pixel, and each pixel ends as the last line over it left it. The pieces of
// two batches are kept, as a thread that has drawn its band goes on to cut
// its share of the next batch while others still draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "BatchRing.h"
#include "SolidRuns.h"
#include "view/RasterLines.h"

namespace quilmo {

class BandPieces {
  public:
    // `bands` bands of equal height, at least one row each; `scale` as in
    // PixelOf.
    BandPieces(raster::Band whole, std::size_t bands, double scale);

    // The rows of band k.
    raster::Band Rows(std::size_t k) const;
    // Thread k's share of batch n cut into pieces. The lines of the leading
    // runs in one color that lie inside the rectangles of `solid`, if any,
    // are passed over.
    void Cut(const OutlineBatch& batch, std::uint64_t n, std::size_t k, const SolidRuns& runs,
             const SolidRuns::Chunks* solid);
    // The pieces of band k of batch n, as every thread cut them, drawn; those
    // that would change no pixel are passed over.
    void Draw(std::uint64_t n, std::size_t k, SolidRuns& runs);

  private:
    // The pieces that a thread cut, for one band. Each list has a cache line
    // of its own, so that threads noting pieces down do not slow each other.
    struct alignas(64) Pieces {
        std::vector<raster::Piece> pieces;
    };
    class NoteDown;
    Pieces* From(std::uint64_t n, std::size_t cutter) {
        return pieces_.data() + ((n % 2) * bands_ + cutter) * bands_;
    }

    const raster::Band whole_;
    const std::size_t bands_;
    const double scale_;                  // pixels for each canvas pixel, each way
    std::vector<std::int64_t> bandEnds_;  // the row after each band
    std::vector<std::size_t> bandOfRow_;
    std::vector<Pieces> pieces_;  // for even and odd batches, by cutter, by band
};

}  // namespace quilmo
