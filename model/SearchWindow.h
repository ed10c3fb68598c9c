// SearchWindow.h: the bytes after a point list's tag that a load searches for
// polygon records, by whichever walk.
#pragma once

#include <algorithm>
#include <cstdint>

namespace quilmo {

inline constexpr int SCAN_WINDOW = 10000;  // bytes after a tag searched for records

// The first offset a point list's search for records examines: the first byte
// after its points. No record can start before offset 0 (its marker's first
// byte would be zero), so the search never starts there.
inline std::int64_t SearchStart(std::int64_t o, int stride, std::int16_t pointCount) {
    return std::max<std::int64_t>(o + 6 + static_cast<std::int64_t>(stride) * pointCount, 0);
}

// The last offset it examines: SCAN_WINDOW bytes after the tag. A record cannot
// start at the end of the file or past it either, for the same reason.
inline std::int64_t SearchEnd(std::int64_t o, std::int64_t length) {
    return std::min<std::int64_t>(o + SCAN_WINDOW, length - 1);
}

}  // namespace quilmo
