/*
 * Finds the palette color of a point list and fills a load's polygons with it. FilledPolygons
 * projects a polygon's vertices, fits them to the picture, fills the shape and passes the polygon
 * on, while PointListColors supplies the entry and releases file pages as the offsets advance.
 * LinearValue and PixelColorOf convert colors for output.
 */
#include "cli/ModelColors.h"

#include <cmath>

#include "view/OutlineDrawer.h"
#include "view/Projector.h"

namespace quilmo::cli {

namespace {

// The point lists read go back at most this far behind the one read last.
constexpr std::int64_t kReleaseStep = std::int64_t{4} << 20;

}  // namespace

int PointListColors::Of(std::int64_t offset) {
    if (offset != last_) {
        last_ = offset;
        entry_ = PointListPaletteIndex(reader_, offset);
        // At offset 8 MiB with nothing released yet, 0 to 4 MiB goes and released_ becomes 4 MiB;
        // the next release waits for 12 MiB.
        if (offset - released_ >= 2 * kReleaseStep) {
            reader_.Release(released_, offset - kReleaseStep);
            released_ = offset - kReleaseStep;
        }
    }
    return entry_;
}

double LinearValue(std::uint32_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

raster::Rgb PixelColorOf(const PaletteColor& color) {
    return (raster::Rgb{color.Alpha} << 24) | color.Srgb;
}

void FilledPolygons::PolygonAccepted(const AcceptedPolygon& polygon) {
    const PointTables& tables = *polygon.Tables;
    points_.clear();
    // Vertex indices run from 1 to VertexCount, so entry 0 is not read.
    for (std::int16_t k = 1; k <= polygon.VertexCount; ++k) {
        const std::size_t slot =
            PointSlot((*polygon.Vertices)[static_cast<std::size_t>(k)], tables.Slots());
        const std::int32_t sx = tables.ScaledX(slot), sy = tables.ScaledY(slot),
                           sz = tables.ScaledZ(slot);
        const CanvasPoint at = Project(sx, sy, sz, view_);
        points_.push_back(
            {{at.x * fit_.scale + fit_.dx, at.y * fit_.scale + fit_.dy}, NearnessOf(sx, sy, sz)});
    }
    const PaletteColor& color =
        Palette()[static_cast<std::size_t>(colors_.Of(polygon.PointListOffset))];
    fill_.Polygon(points_, PixelColorOf(color));
    if (next_ != nullptr) {
        next_->PolygonAccepted(polygon);
    }
}

}  // namespace quilmo::cli
