#include "model/PolygonScanner.h"

#include <algorithm>
#include <utility>

#include "RecordSearch.h"

#include "view/OutlineDrawer.h"

namespace quilmo {

namespace {

// The points of the point lists read so far, read from the file only when a
// polygon names them. A point list of n points puts its points into slots 1 to
// n; a load needs only slots 1 to 50, so each slot is owned by the last point
// list that reached it. The owners form a stack whose point counts fall from
// bottom to top: a new list hides every list below it that reaches no further.
class LazyPoints {
  public:
    LazyPoints(const ModelReader& reader, float magnification, PointTables& tables)
        : reader_(reader), magnification_(magnification), tables_(tables) {}

    void PointListRead(std::int64_t o, int stride, std::int16_t pointCount) {
        const int reach = std::min<int>(pointCount, MAX_POLY_VERTICES);
        if (reach < 1) {
            return;
        }
        while (!owners_.empty() && owners_.back().reach <= reach) {
            owners_.pop_back();
        }
        owners_.push_back(Owner{o, stride, reach, ++serial_});
        ++lists_;
    }

    // Makes the slots that vertex slots 1..count name hold what a full read of
    // every point list would have left in them.
    void Fetch(const VertexList& vertices, std::int16_t count) {
        for (std::int16_t k = 1; k <= count; ++k) {
            FetchSlot(vertices[static_cast<std::size_t>(k)]);
        }
    }

    // Every slot a polygon can name, as the walk ends.
    void FetchAll() {
        for (int slot = 1; slot <= MAX_POLY_VERTICES; ++slot) {
            FetchSlot(slot);
        }
    }

  private:
    struct Owner {
        std::int64_t o;
        int stride;
        int reach;  // slots 1..reach
        std::uint64_t serial;
    };

    void FetchSlot(int slot) {
        if (slot < 1 || slot > MAX_POLY_VERTICES) {
            return;  // slot 0 is never written; the check lets no other index through
        }
        if (checked_[slot] == lists_) {
            return;  // already looked at since the last point list: polygons share points
        }
        checked_[slot] = lists_;
        auto owner = owners_.rbegin();
        while (owner != owners_.rend() && owner->reach < slot) {
            ++owner;
        }
        if (owner == owners_.rend() || held_[slot] == owner->serial) {
            return;  // no list of this load reached the slot, or it is read already
        }
        const std::int64_t at = PointAddress(owner->o, owner->stride, slot);
        tables_.Set(static_cast<std::size_t>(slot), reader_.ReadInt16(at),
                    reader_.ReadInt16(at + 2), reader_.ReadInt16(at + 4), magnification_);
        held_[slot] = owner->serial;
    }

    const ModelReader& reader_;
    float magnification_;
    PointTables& tables_;
    std::vector<Owner> owners_;
    std::uint64_t serial_ = 0;
    std::uint64_t held_[MAX_POLY_VERTICES + 1] = {};     // the owner whose point each slot holds
    std::uint64_t lists_ = 1;                            // point lists read so far, plus one
    std::uint64_t checked_[MAX_POLY_VERTICES + 1] = {};  // lists_ when each slot was last fetched
};

}  // namespace

void PolygonScanner::Accept(std::int64_t o, std::int64_t p, std::int16_t vertexCount,
                            const ViewSettings& view, ScanState& state, Canvas& canvas,
                            PolygonListener& listener) {
    const std::int64_t number = ++state.Index.Current;
    state.Index.Enter(PolygonEntry{o, p});
    DrawOutline(canvas, SCAN_COLOR, state.Vertices.All(), vertexCount, state.Tables.Scaled(), view);
    listener.PolygonAccepted(
        AcceptedPolygon{number, o, p, vertexCount, &state.Tables, &state.Vertices});
}

namespace {

// kShown: each polygon is drawn and told of as it is accepted; without it
// only numbered and entered.
template <bool kShown>
WalkResult WalkOf(const ModelReader& reader, const ViewSettings& view, ScanState state,
                  Canvas& canvas, PolygonListener& listener, FastWalkShape shape, WalkStop stop) {
    WalkResult result;
    const std::int64_t limit = stop.Polygons;
    const std::int64_t length = reader.Length();
    // The clock is read once every few polygons and once a stretch, and only
    // for a deadline or a progress port: a polygon of long lines costs far
    // more than reading it. False when the walk is to end here.
    using Clock = WalkStop::Clock;
    const bool timed = stop.Deadline != Clock::time_point::max() || stop.Progress != nullptr;
    constexpr int kPolygonsPerLook = 32;
    int untilLook = kPolygonsPerLook;
    Clock::time_point nextReport =
        timed ? Clock::now() + stop.ProgressInterval : Clock::time_point();
    const auto goOn = [&](std::int64_t walked) {
        const Clock::time_point now = Clock::now();
        if (now >= stop.Deadline) {
            result.DeadlinePassed = true;
            return false;
        }
        if (stop.Progress != nullptr && now >= nextReport) {
            if (!stop.Progress->Walked(walked, length)) {
                result.Cancelled = true;
                return false;
            }
            nextReport = Clock::now() + stop.ProgressInterval;
        }
        return true;
    };
    StretchSearch search(reader, shape, kShown);
    LazyPoints points(reader, view.Magnification, state.Tables);
    PointTables noPoints(0);  // for the color of the point list a stop at the limit is in
    bool first = true;        // the first stretch is always walked
    for (const StretchFinds* finds = search.Next(); finds != nullptr; finds = search.Next()) {
        if (!std::exchange(first, false) && timed && !goOn(search.WalkedTo())) {
            break;
        }
        auto record = finds->Records.begin();
        for (auto list = finds->Lists.begin(); list != finds->Lists.end(); ++list) {
            // The search touched these bytes on another core; ask for the next
            // list's points while this one's polygons are walked.
            // (Written out here: a function holding nothing but prefetches
            // counts as free of effects, and the compiler drops its calls.)
            if (const auto next = list + 1;
                kShown && next != finds->Lists.end() && next->Records > 0) {
                const std::int64_t from = next->Offset + 6;
                const std::int64_t to =
                    std::min(from + static_cast<std::int64_t>(next->Stride) *
                                        std::min<int>(next->PointCount, MAX_POLY_VERTICES),
                             length);
                const ModelReader::ByteSpan span = reader.Span(from, to);
                for (std::int64_t at = from; at < to; at += 64) {
                    __builtin_prefetch(span.Data + (at - span.Begin));
                }
            }
            // The counts now; the points when a polygon needs them.
            points.PointListRead(list->Offset, list->Stride, list->PointCount);
            for (const auto listEnd = record + list->Records; record != listEnd; ++record) {
                bool ended = false;
                if (timed && --untilLook == 0) {
                    untilLook = kPolygonsPerLook;
                    ended = !goOn(record->Offset);
                }
                if (state.Index.Current >= limit || ended) {
                    // Left as the step-by-step walk leaves it on stopping here.
                    ExamineUpTo(reader, *finds, list->Offset, record->Offset, state.Vertices);
                    const PointListInfo info =
                        ReadPointList(reader, list->Offset, 1.0f, noPoints, state.Color, 0);
                    result.LastColorAddress = info.ColorAddress;
                    result.LimitReached = !ended;
                    points.FetchAll();
                    return result;
                }
                if constexpr (kShown) {
                    const std::int16_t* indices = finds->Indices.data() + record->FirstIndex;
                    for (std::int16_t k = 1; k <= record->VertexCount; ++k) {
                        state.Vertices[static_cast<std::size_t>(k)] = indices[k - 1];
                    }
                    // Drawn now, from the points the polygon names; without
                    // drawing, the walk's end reads each slot's last point.
                    // Nor are the slots written then: the stretch's last
                    // writes below, or a stop's examining again, leave them
                    // as every record would have.
                    points.Fetch(state.Vertices, record->VertexCount);
                    PolygonScanner::Accept(list->Offset, record->Offset, record->VertexCount, view,
                                           state, canvas, listener);
                } else {
                    ++state.Index.Current;
                    state.Index.Enter(PolygonEntry{list->Offset, record->Offset});
                }
            }
        }
        if (!finds->Lists.empty()) {
            state.Color = finds->LastColor;
            result.LastColorAddress = finds->LastColorAddress;
        }
        // The records that failed the check wrote vertex slots too.
        for (int k = 1; k <= finds->Touched; ++k) {
            state.Vertices[static_cast<std::size_t>(k)] =
                finds->LastWritten[static_cast<std::size_t>(k)];
        }
    }
    points.FetchAll();
    // The walk blanks the marker at every offset; the last offset of a file
    // never holds a tag, so the walk always leaves it blank.
    if (length > 0) {
        state.Color.TransparencyMarker = ' ';
    }
    return result;
}

}  // namespace

WalkResult PolygonScanner::Walk(const ModelReader& reader, const ViewSettings& view,
                                ScanState state, Canvas& canvas, PolygonListener& listener,
                                FastWalkShape shape, WalkStop stop) {
    return WalkOf<true>(reader, view, state, canvas, listener, shape, stop);
}

WalkResult PolygonScanner::Count(const ModelReader& reader, const ViewSettings& view,
                                 ScanState state, Canvas& canvas, PolygonListener& listener,
                                 FastWalkShape shape, WalkStop stop) {
    return WalkOf<false>(reader, view, state, canvas, listener, shape, stop);
}

}  // namespace quilmo
