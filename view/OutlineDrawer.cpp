#include "view/OutlineDrawer.h"

#include <algorithm>
#include <vector>

#include "view/Projector.h"

namespace quilmo {

namespace {

CanvasPoint ProjectSlot(std::int16_t index, const ScaledPoints& points, const ViewSettings& view) {
    const std::size_t slot = PointSlot(index, points.x.size());
    return Project(points.x[slot], points.y[slot], points.z[slot], view);
}

}  // namespace

void DrawOutline(Canvas& canvas, OutlineColor color, std::span<const std::int16_t> vertexSlots,
                 std::int64_t vertexCount, const ScaledPoints& points, const ViewSettings& view) {
    const std::int64_t count = std::max<std::int64_t>(vertexCount, 1);
    // Kept from outline to outline: a load draws millions, and a fresh array of
    // points for each would cost more than projecting them.
    thread_local std::vector<CanvasPoint> projected;
    if (projected.size() < static_cast<std::size_t>(count)) {
        projected.resize(static_cast<std::size_t>(count));
    }
    for (std::int64_t k = 1; k <= count; ++k) {
        projected[static_cast<std::size_t>(k - 1)] =
            ProjectSlot(vertexSlots[static_cast<std::size_t>(k)], points, view);
    }
    canvas.ClosedOutline(
        std::span<const CanvasPoint>(projected.data(), static_cast<std::size_t>(count)), color);
}

}  // namespace quilmo
