#include "SolidRuns.h"

#include <utility>

namespace quilmo {

using namespace raster;

SolidRuns::SolidRuns(Band whole)
    : whole_(whole), rows_(static_cast<std::size_t>(std::max<std::int64_t>(whole.rowEnd, 0))) {
    for (Chunks& chunks : chunks_) {
        chunks.spans.resize(static_cast<std::size_t>(
            (std::max<std::int64_t>(whole.rowEnd, 0) + CHUNK_ROWS - 1) / CHUNK_ROWS));
    }
}

void SolidRuns::Fill(const Band& band, Rgb rgb) {
    for (std::int64_t row = band.rowBegin; row < band.rowEnd; ++row) {
        rows_[static_cast<std::size_t>(row)] = Run{0, band.width - 1, rgb, false};
    }
}

// The longest run of one color through the middle of the old run, or of the
// row.
void SolidRuns::Find(const Band& band, std::int64_t row) {
    Run& run = rows_[static_cast<std::size_t>(row)];
    const Rgb* const line = band.bits + row * band.stride;
    const std::int64_t middle = run.left <= run.right ? (run.left + run.right) / 2 : band.width / 2;
    const Rgb rgb = line[middle];
    std::int64_t left = middle, right = middle;
    while (left > 0 && line[left - 1] == rgb) {
        --left;
    }
    while (right + 1 < band.width && line[right + 1] == rgb) {
        ++right;
    }
    run = Run{left, right, rgb, false};
}

SolidRectangle SolidRuns::Rectangle(const Band& band) {
    SolidRectangle rectangle{0, band.width - 1, 0};
    for (std::int64_t row = band.rowBegin; row < band.rowEnd; ++row) {
        if (rows_[static_cast<std::size_t>(row)].stale) {
            Find(band, row);
        }
        const Run& run = rows_[static_cast<std::size_t>(row)];
        if (row == band.rowBegin) {
            rectangle.rgb = run.rgb;
        }
        if (run.rgb != rectangle.rgb) {
            rectangle.right = -1;
        }
        rectangle.left = std::max(rectangle.left, run.left);
        rectangle.right = std::min(rectangle.right, run.right);
    }
    return rectangle;
}

void SolidRuns::FindAgain(const Band& band) {
    for (std::int64_t row = band.rowBegin; row < band.rowEnd; ++row) {
        Find(band, row);
    }
}

void SolidRuns::Gather(std::uint64_t n, const OutlineBatch& batch) {
    Chunks& into = chunks_[n % 2];
    into.usable =
        !batch.eraseFirst && !batch.runs.empty() && batch.oneColorRuns == batch.runs.size();
    if (!into.usable) {
        return;
    }
    into.rgb = batch.firstRgb;
    const std::int64_t rows = whole_.rowEnd;
    for (std::size_t c = 0; c < into.spans.size(); ++c) {
        Run chunk{0, whole_.width - 1, into.rgb, false};
        const std::int64_t begin = static_cast<std::int64_t>(c) * CHUNK_ROWS;
        for (std::int64_t row = begin; row < std::min(rows, begin + CHUNK_ROWS); ++row) {
            const Run& run = rows_[static_cast<std::size_t>(row)];
            if (run.stale || run.rgb != into.rgb) {
                chunk.right = -1;
            }
            chunk.left = std::max(chunk.left, run.left);
            chunk.right = std::min(chunk.right, run.right);
        }
        into.spans[c] = {static_cast<double>(chunk.left), static_cast<double>(chunk.right)};
    }
}

const SolidRuns::Chunks* SolidRuns::ForCutting(std::uint64_t n, const OutlineBatch& batch) const {
    // Those of the meeting before, for batch n - 1.
    if (n == 0) {
        return nullptr;
    }
    const Chunks& chunks = chunks_[(n - 1) % 2];
    if (!chunks.usable || batch.eraseFirst || batch.firstRgb != chunks.rgb) {
        return nullptr;
    }
    return &chunks;
}

// A pixel of a line lies on the exact line on the longer axis and within half
// a pixel of it on the shorter one. So where a pixel in a chunk's rows lies
// beyond a column, the exact line does so too, somewhere from the row before
// the chunk to the row after it; and no pixel lies beyond the columns of the
// line's ends.
bool SolidRuns::Inside(const Chunks& chunks, PixelPoint a, PixelPoint b) const {
    const std::int64_t width = whole_.width, height = whole_.rowEnd;
    if (std::min(a.x, b.x) < 0 || std::max(a.x, b.x) >= width || std::min(a.y, b.y) < 0 ||
        std::max(a.y, b.y) >= height) {
        return false;
    }
    if (a.y > b.y) {
        std::swap(a, b);
    }
    const double xMin = std::min(a.x, b.x), xMax = std::max(a.x, b.x);
    const std::int64_t first = a.y / CHUNK_ROWS, last = b.y / CHUNK_ROWS;
    const Chunks::Span* const spans = chunks.spans.data();
    if (a.y == b.y) {
        return spans[first].left <= xMin && xMax <= spans[first].right;
    }
    const double slope = static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y);
    // The columns at the rows before and after the first chunk.
    const double before = a.x + slope * static_cast<double>(first * CHUNK_ROWS - 1 - a.y);
    const double after = before + slope * (CHUNK_ROWS + 1);
    double low = std::min(before, after);
    double high = std::max(before, after);
    const double step = slope * CHUNK_ROWS;
    for (std::int64_t c = first; c <= last; ++c, low += step, high += step) {
        if (std::max(low, xMin) < spans[c].left || std::min(high, xMax) > spans[c].right) {
            return false;
        }
    }
    return true;
}

void SolidRuns::Forget() {
    for (Run& run : rows_) {
        run.stale = true;
    }
    for (Chunks& chunks : chunks_) {
        chunks.usable = false;
    }
}

}  // namespace quilmo
