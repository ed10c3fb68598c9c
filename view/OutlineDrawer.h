// OutlineDrawer.h: draws the polygon of a vertex list as a closed outline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "view/Canvas.h"
#include "view/ViewSettings.h"

namespace quilmo {

// The scaled coordinate tables, slot 0 first. All three spans have one length.
struct ScaledPoints {
    std::span<const std::int32_t> x;
    std::span<const std::int32_t> y;
    std::span<const std::int32_t> z;
};

// Draws the closed outline through the points that vertex slots 1..vertexCount
// name: the pen goes to P(1), a line runs to each further point, and a closing
// line back to P(1) is always drawn, so m vertices give m lines. A count below 1
// draws like a count of 1. An index that names no slot of the tables (negative,
// or past every slot ever written) draws as slot 0, the point (0, 0, 0).
// `vertexSlots` holds slot 0 first and at least vertexCount + 1 slots (and at
// least 2).
// The point slot that a vertex index names in a table of `slots` slots: the
// index itself, or slot 0 for one outside the table (negative or past its
// end). Drawing and export both take a polygon's points by this rule.
inline std::size_t PointSlot(std::int64_t index, std::size_t slots) {
    return (index >= 0 && static_cast<std::size_t>(index) < slots) ? static_cast<std::size_t>(index)
                                                                   : 0;
}

void DrawOutline(Canvas& canvas, OutlineColor color, std::span<const std::int16_t> vertexSlots,
                 std::int64_t vertexCount, const ScaledPoints& points, const ViewSettings& view);

}  // namespace quilmo
