/*
 * Cuts a batch's lines into pieces sorted by band, then draws them one band at a time. Cut writes
 * only the lists of its own cutter, through NoteDown, while Draw reads the lists of every cutter
 * for its band. All threads must therefore have finished cutting a batch before any of them draws
 * it.
 */
#include "BandPieces.h"

namespace quilmo {

using namespace raster;

// Each piece noted down for its band.
class BandPieces::NoteDown final : public PieceSink {
  public:
    explicit NoteDown(Pieces* byBand) : byBand_(byBand) {}
    void Take(std::size_t band, const Piece& piece) override {
        byBand_[band].pieces.push_back(piece);
    }

  private:
    Pieces* byBand_;
};

BandPieces::BandPieces(Band whole, std::size_t bands, double scale)
    : whole_(whole),
      bands_(bands),
      scale_(scale),
      bandEnds_(bands),
      bandOfRow_(static_cast<std::size_t>(whole.rowEnd)),
      pieces_(2 * bands * bands) {
    for (std::size_t k = 0; k < bands_; ++k) {
        // Multiplying before dividing spreads the remainder and makes the last end exactly rowEnd:
        // 10 rows in 3 bands end at 3, 6 and 10. The search below relies on this to stop at the
        // last band.
        bandEnds_[k] =
            whole_.rowEnd * static_cast<std::int64_t>(k + 1) / static_cast<std::int64_t>(bands_);
    }
    std::size_t band = 0;
    for (std::size_t row = 0; row < bandOfRow_.size(); ++row) {
        while (static_cast<std::int64_t>(row) >= bandEnds_[band]) {
            ++band;
        }
        bandOfRow_[row] = band;
    }
}

Band BandPieces::Rows(std::size_t k) const {
    Band band = whole_;
    band.rowBegin = k == 0 ? 0 : bandEnds_[k - 1];
    band.rowEnd = bandEnds_[k];
    return band;
}

void BandPieces::Cut(const OutlineBatch& batch, std::uint64_t n, std::size_t k,
                     const SolidRuns& runs, const SolidRuns::Chunks* solid) {
    Pieces* const byBand = From(n, k);
    for (std::size_t b = 0; b < bands_; ++b) {
        // These lists last held batch n - 2, which must be fully drawn by now. Clearing keeps
        // their memory for reuse.
        byBand[b].pieces.clear();
    }
    NoteDown note(byBand);
    const BandRows rows{bandEnds_.data(), bandOfRow_.data()};
    bool skip = false;
    const auto cut = [&](PixelPoint a, PixelPoint b, Rgb rgb) {
        // `solid` may be null, but `skip` is set only when it is not.
        if (skip && runs.Inside(*solid, a, b)) {
            return;
        }
        CutLine(whole_, rows, a, b, rgb, note);
    };
    const std::size_t count = batch.runs.size();
    // Neighbouring shares meet without gap or overlap: 10 runs among 4 threads split at 2, 5 and
    // 7.
    const std::size_t to = count * (k + 1) / bands_;
    for (std::size_t r = count * k / bands_; r < to; ++r) {
        const OutlineRun& run = batch.runs[r];
        skip = solid != nullptr && r < batch.oneColorRuns;
        const CanvasPoint* const points = batch.points.data() + run.first;
        const PixelPoint first = PixelPointOf(points[0], scale_);
        PixelPoint last = first;
        for (std::uint32_t p = 1; p < run.count; ++p) {
            const PixelPoint next = PixelPointOf(points[p], scale_);
            cut(last, next, run.rgb);
            last = next;
        }
        if (run.closed) {
            cut(last, first, run.rgb);
        }
    }
}

void BandPieces::Draw(std::uint64_t n, std::size_t k, SolidRuns& runs) {
    const Band band = Rows(k);
    if (band.width <= 0) {
        return;
    }
    SolidRectangle solid = runs.Rectangle(band);
    bool drew = false;
    // Cutters hold consecutive shares of the runs, so going through them in order keeps the order
    // of the lines, and later ones cover earlier ones.
    for (std::size_t cutter = 0; cutter < bands_; ++cutter) {
        for (const Piece& piece : From(n, cutter)[k].pieces) {
            if (!solid.PassOver(piece, band.stride)) {
                DrawPiece(band, piece);
                drew = true;
            }
        }
    }
    // Without a drawn piece the band's pixels are unchanged, and the search can be spared.
    if (drew) {
        runs.FindAgain(band);
    }
}

}  // namespace quilmo
