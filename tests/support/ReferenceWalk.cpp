/*
 * Walks a model by brute force in two nested loops: each point-list tag opens a search for polygon
 * records, and those that pass go to PolygonScanner::Accept.
 */
#include "support/ReferenceWalk.h"

#include "model/ModelFormat.h"
#include "model/PointRecords.h"
#include "model/SearchWindow.h"

namespace quilmo::test {

WalkResult WalkStepByStep(const ModelReader& reader, const ViewSettings& view, ScanState state,
                          Canvas& canvas, PolygonListener& listener, FastWalkShape, WalkStop stop) {
    WalkResult result;
    const std::int64_t limit = stop.Polygons;
    const std::int64_t length = reader.Length();
    for (std::int64_t o = 0; o < length; ++o) {
        // Reset before the tag test, so offsets without a tag clear it too.
        state.Color.TransparencyMarker = ' ';
        const int stride = reader.TagStride(o);
        if (stride == 0) {
            continue;
        }
        const PointListInfo info =
            ReadPointList(reader, o, view.Magnification, state.Tables, state.Color);
        result.LastColorAddress = info.ColorAddress;

        const std::int64_t last = SearchEnd(o, length);
        // A passed record does not move p beyond the next byte, so overlapping records are found
        // too.
        for (std::int64_t p = SearchStart(o, stride, info.PointCount); p <= last; ++p) {
            if (reader.TagStride(p) != 0) {
                break;
            }
            if (!IsPolygonMarker(reader.ReadInt16(p))) {
                continue;
            }
            const VertexListRead read = ReadVertexList(reader, p, true, state.Vertices);
            if (read.Passed) {
                // Tested only once a further valid record turns up, so a file holding exactly as
                // many polygons as the limit allows ends without LimitReached.
                if (state.Index.Current >= limit) {
                    result.LimitReached = true;
                    return result;
                }
                PolygonScanner::Accept(o, p, read.VertexCount, view, state, canvas, listener);
            }
        }
    }
    return result;
}

}  // namespace quilmo::test
