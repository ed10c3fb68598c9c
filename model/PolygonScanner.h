// PolygonScanner.h: the polygon index and the walk of a load, which takes
// every point-list tag in the file as a point list, searches the bytes after
// it for polygon records, enters each record that passes the check and draws
// it in red at once.
#pragma once

#include <chrono>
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

// Told, as a walk goes, how far it has come through the file, so that a
// window stays painted and a progress line moves also where the file holds no
// polygons (zeros, noise, holes).
class WalkProgress {
  public:
    virtual ~WalkProgress() = default;
    // Every byte before `walked` of the file's `length` is searched and
    // walked. False ends the walk there (the window is being closed).
    virtual bool Walked(std::int64_t walked, std::int64_t length) = 0;
};

// When a walk stops before the file's end: after `Polygons` polygons, or
// once the clock passes `Deadline`, so that a caller with a budget of time
// (a thumbnailer that a file manager runs on every file it shows) gets what
// the load found by then.
struct WalkStop {
    using Clock = std::chrono::steady_clock;
    WalkStop(std::int64_t polygons = POLYGON_LIMIT,
             Clock::time_point deadline = Clock::time_point::max())
        : Polygons(polygons), Deadline(deadline) {}
    std::int64_t Polygons;
    Clock::time_point Deadline;
    // Told at least once an interval of the walk's work; null for none.
    WalkProgress* Progress = nullptr;
    Clock::duration ProgressInterval = std::chrono::milliseconds(100);
};

struct WalkResult {
    std::int64_t LastColorAddress = -1;  // -1 while no point list was read
    // The walk stopped before entering one more polygon than the limit.
    bool LimitReached = false;
    // The walk stopped at the deadline, before the end of the file.
    bool DeadlinePassed = false;
    // The progress port ended the walk.
    bool Cancelled = false;
};

class PolygonScanner {
  public:
    // A walk of every byte offset of the open file in order; polygons are
    // numbered on from state.Index.Current. A record that passes when
    // `stop.Polygons` polygons are entered ends the walk there, before it is
    // entered; the state is left as it then stands. Past `stop.Deadline`, or
    // when `stop.Progress` says so, the walk ends too, at its next polygon or
    // stretch of the file.
    using WalkFunction = WalkResult (*)(const ModelReader& reader, const ViewSettings& view,
                                        ScanState state, Canvas& canvas, PolygonListener& listener,
                                        FastWalkShape shape, WalkStop stop);

    // The viewer's walk: tags and markers found by bulk byte searches, on
    // threads ahead of the walk, and only the points a polygon can name read.
    // Tests hold it against a walk that tests every offset one by one.
    static WalkResult Walk(const ModelReader& reader, const ViewSettings& view, ScanState state,
                           Canvas& canvas, PolygonListener& listener, FastWalkShape shape = {},
                           WalkStop stop = {});

    // The same walk for a load that nobody looks at while it runs: every
    // polygon is entered and numbered, and the state is left as Walk leaves
    // it, but nothing is drawn on `canvas` and `listener` is told of no
    // polygon; the caller shows the last polygon's fields once it ends.
    static WalkResult Count(const ModelReader& reader, const ViewSettings& view, ScanState state,
                            Canvas& canvas, PolygonListener& listener, FastWalkShape shape = {},
                            WalkStop stop = {});

    // What every walk does with a record that passed the check at `p` in the
    // window of the point list at `o`: enters it, draws it in red and reports it.
    static void Accept(std::int64_t o, std::int64_t p, std::int16_t vertexCount,
                       const ViewSettings& view, ScanState& state, Canvas& canvas,
                       PolygonListener& listener);
};

}  // namespace quilmo
