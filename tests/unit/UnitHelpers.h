// Expected values the unit tests compare with: where a scaled model point must
// land on the canvas, worked out here on its own, and the journal lines of a
// closed outline through such points.
#pragma once

#include <string>
#include <vector>

#include "support/FakePorts.h"

namespace quilmo::test {

struct Scaled3 {
    double x = 0, y = 0, z = 0;
};

// The oblique projection: +X half a twip left, +Y half a twip up, +Z a quarter
// left and a quarter down, the origin at 3548 + offset.
inline CanvasPoint Where(Scaled3 p, int offsetX = 0, int offsetY = 0) {
    const double x = (3548.0 + offsetX) - (p.x + p.z / 2.0) / 2.0;
    const double y = (3548.0 + offsetY) - (p.y - p.z / 2.0) / 2.0;
    return CanvasPoint{static_cast<float>(x), static_cast<float>(y)};
}

// The journal of a closed outline through `points` in order: the pen to the
// first, a line to each further one, and the closing line back to the first.
inline std::vector<std::string> OutlineJournal(const std::vector<Scaled3>& points,
                                               const std::string& color, int offsetX = 0,
                                               int offsetY = 0) {
    std::vector<std::string> lines;
    lines.push_back("pen " + PointText(Where(points.front(), offsetX, offsetY)));
    for (std::size_t k = 1; k < points.size(); ++k) {
        lines.push_back("line " + PointText(Where(points[k], offsetX, offsetY)) + " " + color);
    }
    lines.push_back("line " + PointText(Where(points.front(), offsetX, offsetY)) + " " + color);
    return lines;
}

// Joins journal pieces in order.
inline std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

}  // namespace quilmo::test
