#include "model/PointRecords.h"

#include <algorithm>
#include <cstring>

#include "Lanes16.h"
#include "model/ColorNames.h"
#include "view/Projector.h"

namespace quilmo {

namespace {

#if QUILMO_LANES16
// The check of a record's `m` indices (1 to MAX_POLY_VERTICES) at `bytes`,
// eight at a time, every eight lying whole in the data: as the plain loop of
// ReadVertexList, the slots up to the first index that fails are written and
// the rest stay as they were. It takes no branch on each index, where the
// plain loop's, which depend on the data, are often mispredicted.
VertexListRead CheckIndicesInLanes(const std::uint8_t* bytes, std::int16_t m,
                                   VertexList& vertices) {
    using lanes::Int16x8;
    const Int16x8 lane = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int c = 0; c < m; c += 8) {
        Int16x8 indices;
        std::memcpy(&indices, bytes + 2 * c, sizeof indices);
        const auto count = static_cast<std::int16_t>(std::min(m - c, 8));
        const Int16x8 failing = ((indices > MAX_POLY_VERTICES) | (indices < 0)) & (lane < count);
        const std::uint32_t mask = lanes::MaskOf(failing);  // two bits a lane
        const auto written =
            static_cast<std::int16_t>(mask == 0 ? count : __builtin_ctz(mask) / 2 + 1);
        static_assert(MAX_POLY_VERTICES + 8 < POINT_SLOTS, "the eight slots lie in the list");
        std::int16_t* const slots = &vertices[static_cast<std::size_t>(c) + 1];
        Int16x8 kept;
        std::memcpy(&kept, slots, sizeof kept);
        const Int16x8 write = lane < written;
        const Int16x8 blended = (indices & write) | (kept & ~write);
        std::memcpy(slots, &blended, sizeof blended);
        if (mask != 0) {
            return {m, false, static_cast<std::int16_t>(c + written)};
        }
    }
    return {m, true, m};
}
#endif

}  // namespace

PointTables::PointTables(std::size_t slots)
    : rawX_(slots, 0),
      rawY_(slots, 0),
      rawZ_(slots, 0),
      scaledX_(slots, 0),
      scaledY_(slots, 0),
      scaledZ_(slots, 0) {}

void PointTables::EnsureSlots(std::size_t slots) {
    if (slots <= rawX_.size()) {
        return;
    }
    for (auto* table : {&rawX_, &rawY_, &rawZ_}) {
        table->resize(slots, 0);
    }
    for (auto* table : {&scaledX_, &scaledY_, &scaledZ_}) {
        table->resize(slots, 0);
    }
}

void PointTables::Set(std::size_t slot, std::int16_t x, std::int16_t y, std::int16_t z,
                      float magnification) {
    rawX_[slot] = x;
    rawY_[slot] = y;
    rawZ_[slot] = z;
    scaledX_[slot] = ScaleCoordinate(x, magnification);
    scaledY_[slot] = ScaleCoordinate(y, magnification);
    scaledZ_[slot] = ScaleCoordinate(z, magnification);
}

PointListInfo ReadPointList(const ModelReader& reader, std::int64_t h, float magnification,
                            PointTables& tables, ColorState& color, std::int64_t slotLimit) {
    PointListInfo info;
    color.TransparencyMarker = ' ';
    info.Stride = reader.TagStride(h);
    info.PointCount = reader.ReadInt16(h + 4);
    const std::int64_t n = info.PointCount;
    info.ColorAddress = ColorAddress(h, n);
    if (info.Stride == 6) {
        color.ColorCode = reader.ReadInt16(info.ColorAddress);
        color.TransparencyMarker = reader.ReadChar(info.ColorAddress + 1);
    } else if (info.Stride == 12) {
        color.ColorCode = COLOR_TEXTURED;
    }
    const std::int64_t points = std::min(n, slotLimit);
    if (points >= 1) {
        tables.EnsureSlots(static_cast<std::size_t>(points) + 1);
    }
    for (std::int64_t k = 1; k <= points; ++k) {
        const std::int64_t at = PointAddress(h, info.Stride, k);
        tables.Set(static_cast<std::size_t>(k), reader.ReadInt16(at), reader.ReadInt16(at + 2),
                   reader.ReadInt16(at + 4), magnification);
    }
    return info;
}

VertexListRead ReadVertexList(const ModelReader& reader, std::int64_t p, bool check,
                              VertexList& vertices) {
    VertexListRead result;
    result.VertexCount = reader.ReadInt16(p + 2);
    const std::int64_t m = result.VertexCount;
    if (check && (m < 1 || m > MAX_POLY_VERTICES)) {
        return result;
    }
    if (m >= 1) {
        vertices.EnsureSlots(static_cast<std::size_t>(m) + 1);
    }
    // A record whose indices lie whole in the file is read from its bytes at
    // once, with the same checks; one that reaches past the end (its indices
    // there read as zero), one index at a time.
    const std::int64_t first = p + 14;
    const ModelReader::ByteSpan span =
        m >= 1 ? reader.Span(first, first + 2 * m) : ModelReader::ByteSpan{};
    const bool whole = m >= 1 && first >= span.Begin && first + 2 * m <= span.Begin + span.Length;
    const std::uint8_t* const bytes = whole ? span.Data + (first - span.Begin) : nullptr;
#if QUILMO_LANES16
    if (check && whole && first + 2 * ((m + 7) / 8 * 8) <= span.Begin + span.Length) {
        return CheckIndicesInLanes(bytes, result.VertexCount, vertices);
    }
#endif
    for (std::int64_t k = 1; k <= m; ++k) {
        std::int16_t index = 0;
        if (whole) {
            std::memcpy(&index, bytes + 2 * (k - 1), sizeof index);  // little-endian, as the host
        } else {
            index = reader.ReadInt16(first + 2 * (k - 1));
        }
        vertices[static_cast<std::size_t>(k)] = index;
        result.IndicesRead = static_cast<std::int16_t>(k);
        if (check && (index > MAX_POLY_VERTICES || index < 0)) {
            return result;
        }
    }
    result.Passed = true;
    return result;
}

}  // namespace quilmo
