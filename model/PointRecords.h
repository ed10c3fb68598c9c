// PointRecords.h: the point tables and vertex list that hold the point list and
// polygon record read last, the color state, and the two reads that fill them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/ModelReader.h"
#include "view/OutlineDrawer.h"

namespace quilmo {

inline constexpr int POINT_SLOTS = 513;  // slots 0..512 at the least
inline constexpr int MAX_POLY_VERTICES = 50;

// Raw and scaled X, Y, Z of the point list read last; point k in slot k. Slot 0
// is never written and holds 0. Slots above the last point count keep what an
// earlier list left there. The tables grow when a point list holds more than
// 512 points, so no point is ever dropped.
class PointTables {
  public:
    PointTables() : PointTables(POINT_SLOTS) {}
    // Tables of `slots` slots, 0 for those into which no point is read: a
    // search that reads only a list's count and color passes them.
    explicit PointTables(std::size_t slots);
    std::size_t Slots() const { return rawX_.size(); }
    void EnsureSlots(std::size_t slots);

    void Set(std::size_t slot, std::int16_t x, std::int16_t y, std::int16_t z, float magnification);

    std::int16_t RawX(std::size_t slot) const { return rawX_[slot]; }
    std::int16_t RawY(std::size_t slot) const { return rawY_[slot]; }
    std::int16_t RawZ(std::size_t slot) const { return rawZ_[slot]; }
    std::int32_t ScaledX(std::size_t slot) const { return scaledX_[slot]; }
    std::int32_t ScaledY(std::size_t slot) const { return scaledY_[slot]; }
    std::int32_t ScaledZ(std::size_t slot) const { return scaledZ_[slot]; }

    ScaledPoints Scaled() const { return {scaledX_, scaledY_, scaledZ_}; }

  private:
    std::vector<std::int16_t> rawX_, rawY_, rawZ_;
    std::vector<std::int32_t> scaledX_, scaledY_, scaledZ_;
};

// Vertex indices of the polygon record read last; index k in slot k, slot 0
// unused. Slots above the vertex count keep earlier values. Grows past 512
// slots when a record (read without the check) claims more vertices.
class VertexList {
  public:
    VertexList() : slots_(POINT_SLOTS, 0) {}
    std::size_t Slots() const { return slots_.size(); }
    void EnsureSlots(std::size_t slots) {
        if (slots > slots_.size()) {
            slots_.resize(slots, 0);
        }
    }
    std::int16_t& operator[](std::size_t slot) { return slots_[slot]; }
    std::int16_t operator[](std::size_t slot) const { return slots_[slot]; }
    std::span<const std::int16_t> All() const { return slots_; }

  private:
    std::vector<std::int16_t> slots_;
};

// The window's color state: the color word of the point list read last, and
// the high byte of that word taken as a one-character marker.
struct ColorState {
    std::int16_t ColorCode = 0;
    char TransparencyMarker = ' ';
};

struct PointListInfo {
    int Stride = 0;                 // 0, 6 or 12
    std::int16_t PointCount = 0;    // as read, may be negative
    std::int64_t ColorAddress = 0;  // h + 8 + 6n, with 6 whatever the stride
};

// Eight bytes, aligned: so it comes back in one register put together there.
// At six bytes the compiler builds it on the stack, and the caller's load of
// it waits for the stores of its parts, on every record a search checks.
struct alignas(8) VertexListRead {
    std::int16_t VertexCount = 0;
    bool Passed = false;  // the record passed the check (always true without it)
    // The vertex slots 1..IndicesRead now hold what the read put there; the
    // check stops at the index that fails it, which stays in place.
    std::int16_t IndicesRead = 0;
};

// Reads the point list whose tag stands at `h` into the tables, scaling every
// coordinate with `magnification`, and sets the color state. Reads at an offset
// without a tag too (stride 0: every point is the one at h+6). With a
// `slotLimit`, only points 1 to slotLimit are read (a load needs no point that
// a polygon record cannot name); everything else is as without it.
PointListInfo ReadPointList(const ModelReader& reader, std::int64_t h, float magnification,
                            PointTables& tables, ColorState& color,
                            std::int64_t slotLimit = INT64_MAX);

// Reads the polygon record at `p` into the vertex list. With the check, a vertex
// count outside 1..50 fails before any index is read, and an index above 50 or
// below 0 fails the record at once, the indices read so far staying in place.
VertexListRead ReadVertexList(const ModelReader& reader, std::int64_t p, bool check,
                              VertexList& vertices);

}  // namespace quilmo
