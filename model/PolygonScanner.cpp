#include "model/PolygonScanner.h"

#include <algorithm>

#include "view/OutlineDrawer.h"

namespace quilmo {

namespace {

bool IsMarker(std::int16_t word) { return word == 42 || word == 62; }

}  // namespace

WalkResult PolygonScanner::Walk(const ModelReader& reader, const ViewSettings& view,
                                ScanState state, Canvas& canvas, PolygonListener& listener) {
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
        result.ReadAnyPointList = true;
        result.LastColorAddress = info.ColorAddress;

        // No tag and no marker can start before offset 0 or at the end of the
        // file or past it (their first byte is never zero, and those bytes read
        // as zero), so the search is bounded to the file.
        const std::int64_t first =
            std::max<std::int64_t>(o + 6 + static_cast<std::int64_t>(stride) * info.PointCount, 0);
        const std::int64_t last = std::min<std::int64_t>(o + SCAN_WINDOW, length - 1);
        for (std::int64_t p = first; p <= last; ++p) {
            if (reader.TagStride(p) != 0) {
                break;
            }
            if (!IsMarker(reader.ReadInt16(p))) {
                continue;
            }
            const VertexListRead read = ReadVertexList(reader, p, true, state.Vertices);
            if (!read.Passed) {
                continue;
            }
            const std::int64_t number = ++state.Index.Current;
            state.Index.Enter(number, PolygonEntry{o, p});
            DrawOutline(canvas, SCAN_COLOR, state.Vertices.All(), read.VertexCount,
                        state.Tables.Scaled(), view);
            listener.PolygonAccepted(AcceptedPolygon{number, o, p, read.VertexCount,
                                                     &state.Tables, &state.Vertices});
        }
    }
    return result;
}

}  // namespace quilmo
