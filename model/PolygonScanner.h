// PolygonScanner.h: the polygon index and the walk of a load, which takes
// every point-list tag in the file as a point list, searches the bytes after
// it for polygon records, enters each record that passes the check and draws
// it in red at once.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "model/ModelReader.h"
#include "model/PointRecords.h"
#include "model/RecordSearch.h"
#include "view/Canvas.h"
#include "view/ViewSettings.h"

namespace quilmo {

struct PolygonEntry {
    std::int64_t PointListOffset = 0;  // the tag of the point list before the record
    std::int64_t PolygonOffset = 0;    // the record's marker word
};

// The polygons the last load found, numbered from 1. It has no fixed
// capacity: a load never drops a polygon. Held in blocks, so that a load of
// millions of polygons never copies the entries it already has.
class PolygonIndex {
  public:
    std::int64_t Count = 0;    // polygons the last load entered
    std::int64_t Current = 0;  // 0: none selected; during a load, accepted so far

    // Count and Current to 0; entries above Count no longer count.
    void Empty() {
        Count = 0;
        Current = 0;
        entries_.clear();
    }
    // Empty, and the memory of the entries given back.
    void Release() {
        Empty();
        std::deque<PolygonEntry>().swap(entries_);
    }
    // Entry number `number`, which is always one more than the entries held.
    void Enter(std::int64_t number, PolygonEntry entry) {
        entries_.resize(static_cast<std::size_t>(number - 1));
        entries_.push_back(entry);
    }
    const PolygonEntry& Entry(std::int64_t number) const {
        return entries_[static_cast<std::size_t>(number - 1)];
    }

  private:
    std::deque<PolygonEntry> entries_;
};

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

struct WalkResult {
    std::int64_t LastColorAddress = -1;  // -1 while no point list was read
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
    // on from state.Index.Current.
    static WalkResult Walk(const ModelReader& reader, const ViewSettings& view, ScanState state,
                           Canvas& canvas, PolygonListener& listener,
                           WalkMethod method = WalkMethod::Fast, FastWalkShape shape = {});

  private:
    static WalkResult WalkFast(const ModelReader& reader, const ViewSettings& view, ScanState state,
                               Canvas& canvas, PolygonListener& listener, FastWalkShape shape);
    static WalkResult WalkStepByStep(const ModelReader& reader, const ViewSettings& view,
                                     ScanState state, Canvas& canvas, PolygonListener& listener);
};

}  // namespace quilmo
