// SolidRuns.h: where the picture is known to hold one color, so that lines
// that would change no pixel there are passed over. Once the middle of a
// picture is full, nearly every line of a load runs over pixels that already
// hold its color.
//
// Each row keeps a run of columns known to hold one color. A band's rows
// together give a rectangle of that color, and a piece inside it in that
// color is passed over when the band is drawn. Only the thread that draws a
// row looks at its run, but at the meeting, while no thread draws.
//
// Lines are also passed over before they are cut, so that they cost neither
// the cutting nor the noting down: at each meeting the runs of the rows, as
// the batch before left them, are gathered into one rectangle for every
// CHUNK_ROWS rows. If that batch, the one just cut, has lines in one color
// only, those pixels still hold that color once it is drawn. The batch cut
// next may then pass over each line of its leading runs in that color whose
// pixels all lie inside the rectangles, as it would change no pixel. Written
// at a meeting, read by the cutters of the batch after it, two meetings apart.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "BatchRing.h"
#include "view/RasterLines.h"

namespace quilmo {

// Columns that every row of a band holds in one color.
struct SolidRectangle {
    std::int64_t left = 0;
    std::int64_t right = -1;  // none when right < left
    raster::Rgb rgb = 0;

    // Whether the piece lies inside in the rectangle's color, and so would
    // change no pixel. A piece in another color ends the rectangle for the
    // rest of the batch, as it may no longer hold one color.
    bool PassOver(const raster::Piece& piece, std::int64_t stride) {
        if (piece.rgb != rgb) {
            right = -1;
            return false;
        }
        if (left > right) {
            return false;
        }
        // The columns of the piece: its first, and the last one that the
        // steps reach.
        const std::int64_t first = piece.index % stride;
        std::int64_t last = first;
        if (piece.majorStep == 1) {
            last = first + piece.count - 1;
        } else {
            const std::int64_t moves =
                (piece.remainder + static_cast<std::int64_t>(piece.count - 1) * piece.step) /
                piece.denominator;
            last = first + (piece.minorStep > 0 ? moves : -moves);
        }
        return std::min(first, last) >= left && std::max(first, last) <= right;
    }
};

class SolidRuns {
  public:
    static constexpr std::int64_t CHUNK_ROWS = 8;

    // The rectangles of a meeting, one every CHUNK_ROWS rows.
    struct Chunks {
        struct Span {
            double left = 0;
            double right = -1;  // none when right < left
        };
        std::vector<Span> spans;
        bool usable = false;  // the batch just cut is in `rgb` only
        raster::Rgb rgb = 0;
    };

    explicit SolidRuns(raster::Band whole);

    // The band was filled with `rgb`.
    void Fill(const raster::Band& band, raster::Rgb rgb);
    // The rectangle that the runs of the band's rows give, with the runs of
    // rows drawn over since found afresh.
    SolidRectangle Rectangle(const raster::Band& band);
    // Once the band is drawn over: found again now rather than before its
    // next batch, so that the meeting before that knows every row's run.
    void FindAgain(const raster::Band& band);

    // At meeting n, with every band of batch n - 1 drawn: the rectangles of
    // the rows for the cutters of batch n + 1, if batch n is in one color.
    void Gather(std::uint64_t n, const OutlineBatch& batch);
    // The rectangles by which the lines of the leading runs of batch n in
    // one color (its oneColorRuns) may be passed over; null when none may.
    const Chunks* ForCutting(std::uint64_t n, const OutlineBatch& batch) const;
    // Whether every pixel of the line from `a` to `b` lies inside the
    // rectangles of `chunks`.
    bool Inside(const Chunks& chunks, raster::PixelPoint a, raster::PixelPoint b) const;

    // After a failure, which may have come between drawing a band and
    // finding its runs: every run is found afresh and no rectangle used.
    void Forget();

  private:
    struct Run {
        std::int64_t left = 0;
        std::int64_t right = -1;  // none when right < left
        raster::Rgb rgb = 0;
        bool stale = true;  // drawn over since the run was found
    };

    void Find(const raster::Band& band, std::int64_t row);

    const raster::Band whole_;
    std::vector<Run> rows_;
    Chunks chunks_[2];  // gathered at even and odd meetings
};

}  // namespace quilmo
