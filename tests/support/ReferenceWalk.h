// ReferenceWalk.h: the step-by-step walk of a load, kept for tests only as the
// reference that the viewer's fast walk is checked against: it tests every
// offset, and every offset of every search window, one by one, and reads every
// point of every point list. Both give the same polygons, fields, drawing and
// color state, and the same point-table slots 0 to 50. Uses model/ and the
// layers below.
#pragma once

#include <cstdint>

#include "model/PolygonScanner.h"

namespace quilmo::test {

// A PolygonScanner::WalkFunction; the division of the search and the
// deadline are not used.
WalkResult WalkStepByStep(const ModelReader& reader, const ViewSettings& view, ScanState state,
                          Canvas& canvas, PolygonListener& listener, FastWalkShape shape,
                          WalkStop stop);

enum class WalkMethod { Fast, StepByStep };

inline PolygonScanner::WalkFunction WalkOf(WalkMethod method) {
    return method == WalkMethod::Fast ? &PolygonScanner::Walk : &WalkStepByStep;
}

}  // namespace quilmo::test
