#include "cli/RecordingCanvas.h"

namespace quilmo::cli {

void RecordingCanvas::SetPen(CanvasPoint point) {
    Flush();
    pen_ = point;
    path_.push_back(point);
}

void RecordingCanvas::LineTo(CanvasPoint point, OutlineColor color) {
    if (path_.empty()) {
        path_.push_back(pen_);
    }
    color_ = color;
    path_.push_back(point);
    pen_ = point;
}

void RecordingCanvas::Erase() {
    path_.clear();
    color_ = {};
    erased_ = true;
}

void RecordingCanvas::StartStep() {
    path_.clear();
    erased_ = false;
}

void RecordingCanvas::Flush() {
    if (path_.empty()) {
        return;
    }
    // An outline whose last line ran back to its first point gives that
    // closing point up.
    if (path_.size() >= 2 && path_.back() == path_.front()) {
        path_.pop_back();
    }
    sink_.Outline(RecordedOutline{color_, path_});
    path_.clear();
    color_ = {};
}

}  // namespace quilmo::cli
