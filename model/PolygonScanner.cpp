#include "model/PolygonScanner.h"

#include <algorithm>
#include <deque>

#include "model/ByteSearch.h"
#include "view/OutlineDrawer.h"

namespace quilmo {

namespace {

bool IsMarker(std::int16_t word) {
    return word == 42 || word == 62;
}

// The first offset a point list's search for records examines: the first byte
// after its points. No record can start before offset 0 (its marker's first
// byte would be zero), so the search never starts there.
std::int64_t SearchStart(std::int64_t o, int stride, std::int16_t pointCount) {
    return std::max<std::int64_t>(o + 6 + static_cast<std::int64_t>(stride) * pointCount, 0);
}

// The last offset it examines. A record cannot start at the end of the file or
// past it either, for the same reason.
std::int64_t SearchEnd(std::int64_t o, std::int64_t length) {
    return std::min<std::int64_t>(o + SCAN_WINDOW, length - 1);
}

// Enters, draws and reports one record that passed the check.
void Accept(std::int64_t o, std::int64_t p, const VertexListRead& read, const ViewSettings& view,
            ScanState& state, Canvas& canvas, PolygonListener& listener) {
    const std::int64_t number = ++state.Index.Current;
    state.Index.Enter(number, PolygonEntry{o, p});
    DrawOutline(canvas, SCAN_COLOR, state.Vertices.All(), read.VertexCount, state.Tables.Scaled(),
                view);
    listener.PolygonAccepted(
        AcceptedPolygon{number, o, p, read.VertexCount, &state.Tables, &state.Vertices});
}

// The point-list tags of a file in order, found a block at a time ahead of the
// walk. The tags found ahead also tell where a search window meets the next
// tag. Only the tags of one block and one search window are held at a time.
class TagQueue {
  public:
    TagQueue(const std::uint8_t* data, std::int64_t length) : data_(data), length_(length) {}

    // The next tag after the one taken last, or -1 when there is none.
    std::int64_t Take() {
        while (ahead_.empty() && frontier_ < length_) {
            Extend();
        }
        if (ahead_.empty()) {
            return -1;
        }
        const std::int64_t o = ahead_.front();
        ahead_.pop_front();
        return o;
    }

    // The first tag at or after `from` (which lies after the tag taken last),
    // or limit + 1 when there is none up to `limit`.
    std::int64_t FirstFrom(std::int64_t from, std::int64_t limit) {
        for (;;) {
            const auto found = std::lower_bound(ahead_.begin(), ahead_.end(), from);
            if (found != ahead_.end()) {
                return *found <= limit ? *found : limit + 1;
            }
            if (frontier_ >= length_ || frontier_ > limit) {
                return limit + 1;
            }
            Extend();
        }
    }

  private:
    static constexpr std::int64_t kBlock = 64 * 1024;

    void Extend() {
        const std::int64_t to = std::min(frontier_ + kBlock, length_);
        for (std::int64_t o = FindPointTag(data_, length_, frontier_, to); o < to;
             o = FindPointTag(data_, length_, o + 1, to)) {
            ahead_.push_back(o);
        }
        frontier_ = to;
    }

    const std::uint8_t* data_;
    std::int64_t length_;
    std::int64_t frontier_ = 0;  // every tag before it is in ahead_ or taken
    std::deque<std::int64_t> ahead_;
};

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
        const std::int64_t at =
            owner->o + 6 + static_cast<std::int64_t>(owner->stride) * (slot - 1);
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

WalkResult PolygonScanner::Walk(const ModelReader& reader, const ViewSettings& view,
                                ScanState state, Canvas& canvas, PolygonListener& listener,
                                WalkMethod method) {
    return method == WalkMethod::Fast ? WalkFast(reader, view, state, canvas, listener)
                                      : WalkStepByStep(reader, view, state, canvas, listener);
}

WalkResult PolygonScanner::WalkFast(const ModelReader& reader, const ViewSettings& view,
                                    ScanState state, Canvas& canvas, PolygonListener& listener) {
    WalkResult result;
    const std::int64_t length = reader.Length();
    const std::uint8_t* data = reader.Bytes().data();
    TagQueue tags(data, length);
    LazyPoints points(reader, view.Magnification, state.Tables);
    for (std::int64_t o = tags.Take(); o >= 0; o = tags.Take()) {
        // The color state and the counts now; the points when a polygon needs them.
        const PointListInfo info =
            ReadPointList(reader, o, view.Magnification, state.Tables, state.Color, 0);
        points.PointListRead(o, info.Stride, info.PointCount);
        result.LastColorAddress = info.ColorAddress;

        const std::int64_t first = SearchStart(o, info.Stride, info.PointCount);
        const std::int64_t last = SearchEnd(o, length);
        if (first > last) {
            continue;
        }
        // The search ends at the first tag at or after its start: ahead of this
        // point list, or, with a negative point count, at or before its own tag.
        const std::int64_t tag =
            first <= o ? FindPointTag(data, length, first, o + 1) : tags.FirstFrom(first, last);
        const std::int64_t end = std::min(tag, last + 1);
        for (std::int64_t p = FindPolygonMarker(data, length, first, end); p < end;
             p = FindPolygonMarker(data, length, p + 1, end)) {
            const VertexListRead read = ReadVertexList(reader, p, true, state.Vertices);
            if (read.Passed) {
                points.Fetch(state.Vertices, read.VertexCount);
                Accept(o, p, read, view, state, canvas, listener);
            }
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

WalkResult PolygonScanner::WalkStepByStep(const ModelReader& reader, const ViewSettings& view,
                                          ScanState state, Canvas& canvas,
                                          PolygonListener& listener) {
    WalkResult result;
    const std::int64_t length = reader.Length();
    for (std::int64_t o = 0; o < length; ++o) {
        state.Color.TransparencyMarker = ' ';
        const int stride = reader.TagStride(o);
        if (stride == 0) {
            continue;
        }
        const PointListInfo info =
            ReadPointList(reader, o, view.Magnification, state.Tables, state.Color);
        result.LastColorAddress = info.ColorAddress;

        const std::int64_t last = SearchEnd(o, length);
        for (std::int64_t p = SearchStart(o, stride, info.PointCount); p <= last; ++p) {
            if (reader.TagStride(p) != 0) {
                break;
            }
            if (!IsMarker(reader.ReadInt16(p))) {
                continue;
            }
            const VertexListRead read = ReadVertexList(reader, p, true, state.Vertices);
            if (read.Passed) {
                Accept(o, p, read, view, state, canvas, listener);
            }
        }
    }
    return result;
}

}  // namespace quilmo
