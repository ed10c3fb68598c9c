// PointNumbers.h: how the exports take the points a load's polygons name:
// each point once for the point list it belongs to, and again only where the
// load has since put other coordinates in its slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/PolygonScanner.h"
#include "view/OutlineDrawer.h"

namespace quilmo::cli {

// `Number` is what an export knows a point by once it has taken it: an OBJ
// file's "v" line, a glTF mesh's vertex index.
template <typename Number>
class PointNumbers {
  public:
    // Sets numbers[k] for each vertex k, 1 to VertexCount, of `polygon`,
    // whose point list is the `list`th (counted from 1) with polygons.
    // `take(x, y, z)` is called, in the order of the vertices, for each point
    // not yet taken, and gives its number.
    template <typename Take>
    void Of(const AcceptedPolygon& polygon, std::uint64_t list, Number* numbers, Take&& take) {
        const PointTables& tables = *polygon.Tables;
        if (slots_.size() < tables.Slots()) {
            slots_.resize(tables.Slots());
        }
        for (std::int16_t k = 1; k <= polygon.VertexCount; ++k) {
            const std::size_t slot =
                PointSlot((*polygon.Vertices)[static_cast<std::size_t>(k)], tables.Slots());
            Taken& taken = slots_[slot];
            const std::int16_t x = tables.RawX(slot), y = tables.RawY(slot), z = tables.RawZ(slot);
            if (taken.list != list || taken.x != x || taken.y != y || taken.z != z) {
                taken = {list, x, y, z, take(x, y, z)};
            }
            numbers[k] = taken.number;
        }
    }

  private:
    struct Taken {
        std::uint64_t list = 0;  // the point list it was taken for
        std::int16_t x = 0, y = 0, z = 0;
        Number number{};
    };
    std::vector<Taken> slots_;
};

}  // namespace quilmo::cli
