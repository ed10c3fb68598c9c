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

class PolygonScanner {
  public:
    // A walk of every byte offset of the open file in order; polygons are
    // numbered on from state.Index.Current. A record that passes when `limit`
    // polygons are entered ends the walk there, before it is entered; the
    // state is left as it then stands.
    using WalkFunction = WalkResult (*)(const ModelReader& reader, const ViewSettings& view,
                                        ScanState state, Canvas& canvas, PolygonListener& listener,
                                        FastWalkShape shape, std::int64_t limit);

    // The viewer's walk: tags and markers found by bulk byte searches, on
    // threads ahead of the walk, and only the points a polygon can name read.
    // Tests hold it against a walk that tests every offset one by one.
    static WalkResult Walk(const ModelReader& reader, const ViewSettings& view, ScanState state,
                           Canvas& canvas, PolygonListener& listener, FastWalkShape shape = {},
                           std::int64_t limit = POLYGON_LIMIT);

    // What every walk does with a record that passed the check at `p` in the
    // window of the point list at `o`: enters it, draws it in red and reports it.
    static void Accept(std::int64_t o, std::int64_t p, std::int16_t vertexCount,
                       const ViewSettings& view, ScanState& state, Canvas& canvas,
                       PolygonListener& listener);
};

}  // namespace quilmo
