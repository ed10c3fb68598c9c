#include "view/OutlineDrawer.h"

#include <algorithm>

#include "view/Projector.h"

namespace quilmo {

namespace {

CanvasPoint ProjectSlot(std::int16_t index, const ScaledPoints& points, const ViewSettings& view) {
    const std::size_t slot =
        (index >= 0 && static_cast<std::size_t>(index) < points.x.size()) ? index : 0;
    return Project(points.x[slot], points.y[slot], points.z[slot], view);
}

}  // namespace

void DrawOutline(Canvas& canvas, OutlineColor color, std::span<const std::int16_t> vertexSlots,
                 std::int64_t vertexCount, const ScaledPoints& points, const ViewSettings& view) {
    const std::int64_t count = std::max<std::int64_t>(vertexCount, 1);
    const CanvasPoint first = ProjectSlot(vertexSlots[1], points, view);
    canvas.SetPen(first);
    for (std::int64_t k = 2; k <= count; ++k) {
        canvas.LineTo(ProjectSlot(vertexSlots[static_cast<std::size_t>(k)], points, view), color);
    }
    canvas.LineTo(first, color);
}

}  // namespace quilmo
