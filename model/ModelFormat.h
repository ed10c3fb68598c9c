// ModelFormat.h: the two records of a model file that the viewer reads, as
// constants and the small rules of where their parts stand. The search, both
// walks and the point-list read all take them from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quilmo {

// A point list opens with one of two 32-bit tags: 6-byte points followed by a
// color word, or 12-byte points and no color word read.
inline constexpr std::int32_t POINTS6_TAG = 0x0001001A;
inline constexpr std::int32_t POINTS12_TAG = 0x00010029;

// The tags' bytes in file order: the first byte tells them apart, the three
// after it are the same.
inline constexpr std::uint8_t POINTS6_TAG_FIRST = POINTS6_TAG & 0xFF;
inline constexpr std::uint8_t POINTS12_TAG_FIRST = POINTS12_TAG & 0xFF;
inline constexpr std::uint8_t TAG_REST[3] = {0x00, 0x01, 0x00};

// A polygon record opens with the marker word 42 or 62.
inline constexpr std::int16_t MARKER_42 = 42;
inline constexpr std::int16_t MARKER_62 = 62;

constexpr bool IsPolygonMarker(std::int16_t word) {
    return word == MARKER_42 || word == MARKER_62;
}

// A marker's low byte, the first in the file; its high byte is zero.
constexpr bool IsMarkerLowByte(std::uint8_t byte) {
    return byte == MARKER_42 || byte == MARKER_62;
}

constexpr bool IsTagFirstByte(std::uint8_t byte) {
    return byte == POINTS6_TAG_FIRST || byte == POINTS12_TAG_FIRST;
}

// 6 for POINTS6_TAG, 12 for POINTS12_TAG, 0 for any other value.
constexpr int TagStrideOf(std::int32_t value) {
    return value == POINTS6_TAG ? 6 : value == POINTS12_TAG ? 12 : 0;
}

// Where point k (from 1) of the point list whose tag is at `o` stands: after
// the tag and the 16-bit point count, `stride` bytes a point.
constexpr std::int64_t PointAddress(std::int64_t o, int stride, std::int64_t k) {
    return o + 6 + static_cast<std::int64_t>(stride) * (k - 1);
}

// Where the color word of a point list of `count` points stands: two bytes
// past its 6-byte points, whatever kind the list is.
constexpr std::int64_t ColorAddress(std::int64_t o, std::int64_t count) {
    return o + 8 + 6 * count;
}

// The names of model files: "*.mdl", matched without regard to letter case.
inline constexpr std::string_view MODEL_FILE_PATTERN = "*.mdl";

constexpr bool MatchesModelPattern(std::string_view name) {
    constexpr std::string_view suffix = MODEL_FILE_PATTERN.substr(1);  // ".mdl"
    if (name.size() < suffix.size()) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - suffix.size());
    for (std::size_t k = 0; k < suffix.size(); ++k) {
        const char c = tail[k];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != suffix[k]) {
            return false;
        }
    }
    return true;
}

}  // namespace quilmo
