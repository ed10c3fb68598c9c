/*
 * Carries out the viewer's operations: choosing a file, loading it, recalling one polygon and
 * changing the view. A load walks the open file and fills the index, tables, vertices and colors;
 * a recall opens the same path again and reads only what one index entry points to. Both depend on
 * index_: Count is how many polygons can be recalled, Current the one shown, or 0 for none. The
 * field setters store a value before they tell the view, so the core's copy is current when the
 * view hears of it.
 */
#include "ui/ViewerCore.h"

#include <new>

#include "base/Numbers.h"
#include "view/OutlineDrawer.h"

namespace quilmo {

std::string MemoryError::Message() const {
    return "out of memory while " + operation + " \"" + path + "\"";
}

std::string LimitNotice::Message() const {
    // The count in groups of three digits, as a person reads it.
    const std::string plain = std::to_string(limit);
    std::string digits;
    for (std::size_t k = 0; k < plain.size(); ++k) {
        // A comma goes wherever a multiple of three digits is left: 67108864 has eight, so commas
        // come before k = 2 and k = 5, giving 67,108,864. Without k > 0, a six-digit number would
        // begin with one.
        if (k > 0 && (plain.size() - k) % 3 == 0) {
            digits += ',';
        }
        digits += plain[k];
    }
    return "\"" + path + "\": more polygons than the viewer can index; the first " + digits +
           " are shown";
}

std::string JoinPath(std::string_view directory, std::string_view name) {
    std::string path(directory);
    // An empty directory counts as the root, so "a.mdl" becomes "/a.mdl"; one that ends in a slash
    // gets no second.
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

// Writes the fields of every accepted polygon as the walk goes, so that the
// window can show "No. Poly =" counting up during a load.
class ViewerCore::WalkListener : public PolygonListener {
  public:
    explicit WalkListener(ViewerCore& core) : core_(core) {}
    void PolygonAccepted(const AcceptedPolygon& polygon) override {
        core_.SetNumberField(Field::Label2, polygon.Number);
        core_.SetNumberField(Field::Label3, polygon.PolygonOffset);
        core_.SetNumberField(Field::Label7, polygon.PointListOffset);
        // Called after the fields are set, so a listener that reads them finds this polygon's
        // values.
        if (core_.polygonListener_ != nullptr) {
            core_.polygonListener_->PolygonAccepted(polygon);
        }
    }

  private:
    ViewerCore& core_;
};

ViewerCore::ViewerCore(Canvas& canvas, StatusView& status, Beeper& beeper, ErrorReport& errors)
    : canvas_(canvas), status_(status), beeper_(beeper), errors_(errors) {}

void ViewerCore::SetField(Field field, std::string text) {
    fields_.Set(field, std::move(text));
    // The argument has been moved from, so the text is read back. Text returns a temporary: the
    // view's string_view is good only during the call.
    status_.TextChanged(field, fields_.Text(field));
}

void ViewerCore::SetNumberField(Field field, std::int64_t value) {
    fields_.SetNumber(field, value);
    status_.NumberChanged(field, value);
}

void ViewerCore::SetNavigationEnabled(bool enabled) {
    navigationEnabled_ = enabled;
    status_.NavigationEnabledChanged(enabled);
}

// Label13 is not among them: the color address stays until ShowColorFields next writes it.
void ViewerCore::EmptyPolygonFields() {
    SetField(Field::Label2, "");
    SetField(Field::Label3, "");
    SetField(Field::Label7, "");
    SetField(Field::Label11, "");
    SetField(Field::Text1, "");
}

void ViewerCore::ShowColorFields(std::int64_t colorAddress) {
    ColorTexts texts = ShowColor(color_, colorNames_, colorAddress);
    SetField(Field::Label11, std::move(texts.Label11));
    SetField(Field::Label13, std::move(texts.Label13));
}

void ViewerCore::BeepAtEnd() {
    for (int i = 0; i < BEEPS_PER_OPERATION; ++i) {
        beeper_.Beep();
    }
}

void ViewerCore::InitWindow() {
    settings_.InitViewSettings();
    SetField(Field::Label4, LeadingBlankText(settings_.Magnification));
    SetField(Field::Label14, " 0");
    SetField(Field::Label15, " 0");
    colorNames_.Fill();
}

void ViewerCore::ChooseFile(std::string fullPath) {
    SetField(Field::Label1, std::move(fullPath));
    // With Count at 0, Recall returns at once until a load has set it again. The file itself is
    // not opened before Scan.
    index_.Count = 0;
    index_.Current = 0;
    EmptyPolygonFields();
    SetNavigationEnabled(false);
    canvas_.Erase();
}

void ViewerCore::ChooseFile(std::string_view directory, std::string_view name) {
    ChooseFile(JoinPath(directory, name));
}

void ViewerCore::Scan() {
    // A failed open returns before Load erases anything, so the canvas, index and fields stay as
    // they were.
    if (auto error = reader_.Open(fields_.Text(Field::Label1))) {
        errors_.CannotOpen(*error);
        return;
    }
    Load();
}

#ifndef __EMSCRIPTEN__
// Loads from a descriptor instead of opening the path. A later recall still opens the path field's
// text, so that must name the same file if recalls are to follow.
void ViewerCore::Scan(int fd) {
    if (auto error = reader_.Open(fd, fields_.Text(Field::Label1))) {
        errors_.CannotOpen(*error);
        return;
    }
    Load();
}
#endif

// Needs reader_ open, and closes it both when the walk returns and when memory runs out.
void ViewerCore::Load() {
    canvas_.Erase();
    index_.Empty();

    WalkListener listener(*this);
    WalkResult walk;
    // Cleared before the walk, so that a load that is cancelled or runs out of memory does not
    // report an earlier load's deadline.
    loadEndedAtDeadline_ = false;
    WalkStop stop(polygonLimit_, loadDeadline_);
    stop.Progress = loadProgress_;
    stop.ProgressInterval = loadProgressInterval_;
    // Unwatched, the viewer's walk only counts; a walk a test puts in its
    // place runs as it is.
    const bool counted = !watched_ && polygonListener_ == nullptr && walk_ == &PolygonScanner::Walk;
    const PolygonScanner::WalkFunction walkFunction = counted ? &PolygonScanner::Count : walk_;
    // Set on every load, false included, so that one load's choice does not carry over to the
    // next. Dropping the other entries is possible only because Recall does nothing when no
    // recalls follow.
    index_.KeepOnlyTheLast(counted && !recallsFollow_);
    try {
        walk = walkFunction(reader_, settings_, ScanState{tables_, vertices_, color_, index_},
                            canvas_, listener, walkShape_, stop);
        canvas_.Finish();  // what the drawing threads could not draw ends the load too
    } catch (const std::bad_alloc&) {
        // The load is ended as a refused one is, and its index let go of, so
        // that the viewer has memory to go on with: the file stays chosen,
        // with no polygons, and the canvas is erased to agree with the fields.
        reader_.Close();
        index_.Release();
        EmptyPolygonFields();
        SetNavigationEnabled(false);
        canvas_.Erase();
        errors_.OutOfMemory(MemoryError{fields_.Text(Field::Label1), "loading"});
        return;
    }

    reader_.Close();
    // With no polygon found there is no entry to read, and the three fields keep their values, as
    // when a listening walk accepts none.
    if (counted && index_.Current > 0) {
        // What the walk that shows each polygon leaves: the last one's fields.
        const PolygonEntry last = index_.Entry(index_.Current);
        SetNumberField(Field::Label2, index_.Current);
        SetNumberField(Field::Label3, last.PolygonOffset);
        SetNumberField(Field::Label7, last.PointListOffset);
    }
    if (walk.Cancelled) {
        return;  // the window is going: nothing more to show
    }
    ShowColorFields(walk.LastColorAddress);
    // Until here Current has been the running number of polygons accepted, which the block above
    // relies on. After 12 polygons, Count becomes 12 and Current 0, since none has been recalled
    // yet.
    index_.Count = index_.Current;
    index_.Current = 0;
    BeepAtEnd();
    SetNavigationEnabled(true);
    loadEndedAtDeadline_ = walk.DeadlinePassed;
    if (walk.LimitReached) {
        errors_.LimitReached(LimitNotice{fields_.Text(Field::Label1), index_.Count});
    }
}

void ViewerCore::Next() {
    Recall(RecallKind::Next);
}

void ViewerCore::Previous() {
    Recall(RecallKind::Previous);
}

// Stored without SetField, so the view is not told of text it already holds. Recall reads it back
// from Text1.
void ViewerCore::Show(std::string_view typedText) {
    // What the user typed is what the number box holds when "< Show" is clicked.
    fields_.Set(Field::Text1, std::string(typedText));
    Recall(RecallKind::Show);
}

void ViewerCore::Recall(RecallKind kind) {
    // With an empty index there is no polygon to show: nothing happens.
    if (index_.Count == 0 || !recallsFollow_) {
        return;
    }
    // Opened before Current moves, so a file that has gone leaves the position unchanged.
    if (auto error = reader_.Open(fields_.Text(Field::Label1))) {
        errors_.CannotOpen(*error);
        return;
    }
    switch (kind) {
        case RecallKind::Next:
            index_.Current = NextNumber(index_.Current, index_.Count);
            break;
        case RecallKind::Previous:
            index_.Current = PreviousNumber(index_.Current, index_.Count);
            break;
        case RecallKind::Show:
            index_.Current = ShowNumber(fields_.Text(Field::Text1), index_.Count);
            break;
    }
    try {
        Redraw(kind);
        canvas_.Finish();
    } catch (const std::bad_alloc&) {
        // Unlike a failed load, this keeps the index, so another recall can be tried; Current
        // already names the polygon asked for. If Finish threw, Redraw has closed the reader
        // before.
        reader_.Close();
        errors_.OutOfMemory(MemoryError{fields_.Text(Field::Label1), "reading"});
    }
}

void ViewerCore::Redraw(RecallKind kind) {
    const std::int64_t k = index_.Current;
    const PolygonEntry entry = index_.Entry(k);

    // Points are scaled anew with the present magnification, so a recall after a magnification
    // step is drawn at the new size. This must come before DrawOutline, which takes the scaled
    // tables.
    const PointListInfo info =
        ReadPointList(reader_, entry.PointListOffset, settings_.Magnification, tables_, color_);
    const VertexListRead read = ReadVertexList(reader_, entry.PolygonOffset, false, vertices_);
    DrawOutline(canvas_, RecallColor(kind), vertices_.All(), read.VertexCount, tables_.Scaled(),
                settings_);

    SetField(Field::Label2, LeadingBlankText(k));
    SetField(Field::Label3, LeadingBlankText(entry.PolygonOffset));
    SetField(Field::Label7, LeadingBlankText(entry.PointListOffset));
    if (kind != RecallKind::Show) {
        SetField(Field::Text1, "");
    }
    reader_.Close();
    ShowColorFields(info.ColorAddress);
    if (kind == RecallKind::Show) {
        // The typed text gives way to the number actually recalled.
        SetField(Field::Text1, PlainText(k));
    }
    BeepAtEnd();
}

// Count and the entries stay, so recalls still work and start from 0, as after a load.
void ViewerCore::ClearView() {
    index_.Current = 0;
    EmptyPolygonFields();
    canvas_.Erase();
}

// Only the setting and its field change; the canvas keeps its drawing until the next load or
// recall.
void ViewerCore::StepMagnification() {
    settings_.StepMagnification();
    SetField(Field::Label4, LeadingBlankText(settings_.Magnification));
}

void ViewerCore::MoveCenterRight() {
    settings_.MoveCenter(1, 0);
    SetField(Field::Label14, PlainText(settings_.CenterOffsetX));
}

void ViewerCore::MoveCenterLeft() {
    settings_.MoveCenter(-1, 0);
    SetField(Field::Label14, PlainText(settings_.CenterOffsetX));
}

void ViewerCore::MoveCenterUp() {
    // Y grows downward, so up is the negative step.
    settings_.MoveCenter(0, -1);
    SetField(Field::Label15, PlainText(settings_.CenterOffsetY));
}

void ViewerCore::MoveCenterDown() {
    settings_.MoveCenter(0, 1);
    SetField(Field::Label15, PlainText(settings_.CenterOffsetY));
}

void ViewerCore::ResetCenter() {
    settings_.ResetCenter();
    SetField(Field::Label14, " 0");
    SetField(Field::Label15, " 0");
}

}  // namespace quilmo
