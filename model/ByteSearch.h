// ByteSearch.h: bulk searches over a mapped model file for the two byte
// patterns a load looks for: a point-list tag (1A 00 01 00 or 29 00 01 00) and
// a polygon marker word (2A 00 or 3E 00). They give the same answers as
// testing every offset with ModelReader's reads, bytes past the end reading as
// zero, many offsets at a time.
#pragma once

#include <cstdint>
#include <vector>

namespace quilmo {

// The first offset in [from, to) where a point-list tag stands, or `to`.
// 0 <= from; `to` may lie past the end of the data.
std::int64_t FindPointTag(const std::uint8_t* data, std::int64_t length, std::int64_t from,
                          std::int64_t to);

// The first offset in [from, to) whose 16-bit word is 42 or 62, or `to`.
std::int64_t FindPolygonMarker(const std::uint8_t* data, std::int64_t length, std::int64_t from,
                               std::int64_t to);

// Both searches at once, in one pass over the bytes: of the offsets in
// [from, to), marks those where a polygon marker starts in `markers`, bit k
// of word w standing for offset base + 64 * w + k (base <= from; the bits are
// added to those the words hold), and appends those where a point-list tag
// starts to `tags`, in order, as origin + the offset. 0 <= from; `to` may lie
// past the end of the data.
void MapPatterns(const std::uint8_t* data, std::int64_t length, std::int64_t from, std::int64_t to,
                 std::int64_t base, std::uint64_t* markers, std::int64_t origin,
                 std::vector<std::int64_t>& tags);

}  // namespace quilmo
