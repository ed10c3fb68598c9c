// PolygonScanner.h: the polygon index and the walk of a load, which takes
// every point-list tag in the file as a point list, searches the bytes after
// it for polygon records, enters each record that passes the check and draws
// it in red at once.
#pragma once

#include <cstdint>
#include <vector>

#include "model/ModelReader.h"
#include "model/PointRecords.h"
#include "model/PolygonIndex.h"
#include "model/WalkShape.h"
#include "view/Canvas.h"
#include "view/ViewSettings.h"

namespace quilmo {

// What the walk knows of a polygon the moment it accepts it.
struct AcceptedPolygon {
    std::int64_t Number = 0;
    std::int64_t PointListOffset = 0;
    std::int64_t PolygonOffset = 0;
    std::int16_t VertexCount = 0;
    // As they stand at that moment: the slots the polygon names hold what the
    // point lists read so far put there.
    const PointTables* Tables = nullptr;
    const VertexList* Vertices = nullptr;
};

class PolygonListener {
  public:
    virtual ~PolygonListener() = default;
    // Called after the polygon is entered and drawn.
    virtual void PolygonAccepted(const AcceptedPolygon& polygon) = 0;
};

// The window state a walk reads and writes.
struct ScanState {
    PointTables& Tables;
    VertexList& Vertices;
    ColorState& Color;
    PolygonIndex& Index;
};

// The most polygons a load enters. A file can hold far more than its size in
// bytes (every second byte of a run of valid records starts one, in every
// window that covers the run); past this the load stops, as if the file ended.
inline constexpr std::int64_t POLYGON_LIMIT = std::int64_t{1} << 26;

struct WalkResult {
    std::int64_t LastColorAddress = -1;  // -1 while no point list was read
    // The walk stopped before entering one more polygon than the limit.
    bool LimitReached = false;
};

// How a load walks the file. Both give the same polygons, fields, drawing and
// color state, and the same point-table slots 0 to 50.
enum class WalkMethod {
    // Finds tags and markers with bulk byte searches, on threads ahead of the
    // walk, and reads only the points a polygon can name. What the viewer uses.
    Fast,
    // Tests every offset, and every offset of every search window, one by one,
    // and reads every point of every point list. Kept as the reference that the
    // fast walk is checked against.
    StepByStep,
};

class PolygonScanner {
  public:
    // Walks every byte offset of the open file in order; polygons are numbered
    // on from state.Index.Current. A record that passes when `limit` polygons
    // are entered ends the walk there, before it is entered; the state is left
    // as it then stands.
    static WalkResult Walk(const ModelReader& reader, const ViewSettings& view, ScanState state,
                           Canvas& canvas, PolygonListener& listener,
                           WalkMethod method = WalkMethod::Fast, FastWalkShape shape = {},
                           std::int64_t limit = POLYGON_LIMIT);

  private:
    static WalkResult WalkFast(const ModelReader& reader, const ViewSettings& view, ScanState state,
                               Canvas& canvas, PolygonListener& listener, FastWalkShape shape,
                               std::int64_t limit);
    static WalkResult WalkStepByStep(const ModelReader& reader, const ViewSettings& view,
                                     ScanState state, Canvas& canvas, PolygonListener& listener,
                                     std::int64_t limit);
};

}  // namespace quilmo
