// ui/: the viewer core, free of any toolkit: all window state, every operation,
// the status fields and ports. Uses model/, view/ and base/.
//
// ViewerCore.h: the viewer window's state and every one of its operations,
// without any toolkit. The Qt window and quilmo-cli are thin adapters that
// forward events here and show what comes back through the ports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/ColorNames.h"
#include "model/ModelReader.h"
#include "model/PointRecords.h"
#include "model/PolygonRecall.h"
#include "model/PolygonScanner.h"
#include "ui/Ports.h"
#include "ui/StatusFields.h"
#include "view/Canvas.h"
#include "view/ViewSettings.h"

namespace quilmo {

// Joins a directory and a file name with one "/", never two.
std::string JoinPath(std::string_view directory, std::string_view name);

class ViewerCore {
  public:
    ViewerCore(Canvas& canvas, StatusView& status, Beeper& beeper, ErrorReport& errors);
    ViewerCore(const ViewerCore&) = delete;
    ViewerCore& operator=(const ViewerCore&) = delete;

    // Start-up, before the window first shows: view settings and their fields,
    // then the color names.
    void InitWindow();

    // A click on a file name: the path field, reset counters and fields,
    // navigation disabled, canvas erased.
    void ChooseFile(std::string fullPath);
    void ChooseFile(std::string_view directory, std::string_view name);

    // The load of the file that the path field names.
    void Scan();
    // The same load of a file the caller has opened already, on `fd`, which
    // the load takes: the file the path field names is opened only once.
    // (Not in the browser, where no file has a descriptor.)
    void Scan(int fd);

    // The recalls. Show takes the text of the polygon number box.
    void Next();
    void Previous();
    void Show(std::string_view typedText);

    // "Clear": Current to 0, the four fields and the number box emptied, canvas
    // erased. The index and the navigation buttons stay.
    void ClearView();

    // The six view buttons.
    void StepMagnification();
    void MoveCenterRight();
    void MoveCenterLeft();
    void MoveCenterUp();
    void MoveCenterDown();
    void ResetCenter();

    // How a load walks the file: the fast walk, its search divided as the
    // machine suits, unless a test asks for another division or puts the
    // walk it compares with in its place.
    void SetWalk(PolygonScanner::WalkFunction walk, FastWalkShape shape = {}) {
        walk_ = walk;
        walkShape_ = shape;
    }

    // The most polygons a load enters; tests set a small one.
    void SetPolygonLimit(std::int64_t limit) { polygonLimit_ = limit; }

    // A time past which a load ends at its next polygon, as if the file ended
    // there; none unless a caller with a budget of time sets one.
    void SetLoadDeadline(WalkStop::Clock::time_point deadline) { loadDeadline_ = deadline; }
    // Whether the last load ended at that deadline.
    bool LoadEndedAtDeadline() const { return loadEndedAtDeadline_; }

    // Told how far each load has come, at least every `interval` of its work;
    // when it answers false the load stops where it is and nothing else of
    // the operation runs (the window is being closed). Null for none.
    void SetLoadProgress(WalkProgress* progress,
                         WalkStop::Clock::duration interval = std::chrono::milliseconds(100)) {
        loadProgress_ = progress;
        loadProgressInterval_ = interval;
    }

    // Whether anyone looks at the canvas and at the polygon fields while a
    // load runs. With nobody (a scan that reports only the fields at the
    // end) and no polygon listener, the walk neither projects nor writes the
    // fields of each polygon, and shows the last one's fields as it ends:
    // the same fields, counts and state as the load that draws.
    void SetWatched(bool watched) { watched_ = watched; }

    // Whether a polygon may be recalled after a load (Next, Previous, Show).
    // Without (a scan that reports the count and the last polygon's fields),
    // a load that only counts keeps no index of its polygons, and a recall
    // does nothing.
    void SetRecallsFollow(bool follow) { recallsFollow_ = follow; }

    // Told of every polygon a load accepts, after it is drawn (for listings and
    // exports); null for none.
    void SetPolygonListener(PolygonListener* listener) { polygonListener_ = listener; }

    const StatusFields& Fields() const { return fields_; }
    std::string Text(Field field) const { return fields_.Text(field); }
    bool NavigationEnabled() const { return navigationEnabled_; }
    std::int64_t Count() const { return index_.Count; }
    std::int64_t Current() const { return index_.Current; }
    const PolygonIndex& Index() const { return index_; }
    const ViewSettings& Settings() const { return settings_; }
    const PointTables& Tables() const { return tables_; }
    const VertexList& Vertices() const { return vertices_; }
    const ColorState& Color() const { return color_; }

  private:
    class WalkListener;

    // The load of the file the reader has open.
    void Load();
    void SetField(Field field, std::string text);
    // The leading-blank form of a number, without a new string per write.
    void SetNumberField(Field field, std::int64_t value);
    void SetNavigationEnabled(bool enabled);
    void EmptyPolygonFields();
    void ShowColorFields(std::int64_t colorAddress);
    void Recall(RecallKind kind);
    // The recalled polygon read, drawn and shown, the file already open.
    void Redraw(RecallKind kind);
    void BeepAtEnd();

    Canvas& canvas_;
    StatusView& status_;
    Beeper& beeper_;
    ErrorReport& errors_;
    PolygonListener* polygonListener_ = nullptr;
    PolygonScanner::WalkFunction walk_ = &PolygonScanner::Walk;
    FastWalkShape walkShape_;
    std::int64_t polygonLimit_ = POLYGON_LIMIT;
    WalkStop::Clock::time_point loadDeadline_ = WalkStop::Clock::time_point::max();
    bool loadEndedAtDeadline_ = false;
    bool watched_ = true;
    bool recallsFollow_ = true;
    WalkProgress* loadProgress_ = nullptr;
    WalkStop::Clock::duration loadProgressInterval_{};

    ModelReader reader_;
    ViewSettings settings_;
    PointTables tables_;
    VertexList vertices_;
    ColorState color_;
    ColorNameTable colorNames_;
    PolygonIndex index_;
    StatusFields fields_;
    bool navigationEnabled_ = false;
};

}  // namespace quilmo
