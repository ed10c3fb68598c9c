#include "cli/RecordingCanvas.h"

namespace quilmo::cli {

void RecordingCanvas::SetPen(CanvasPoint point) {
    pen_ = point;
    paths_.push_back(Path{{}, {point}});
}

void RecordingCanvas::LineTo(CanvasPoint point, OutlineColor color) {
    if (paths_.empty()) {
        paths_.push_back(Path{color, {pen_}});
    }
    paths_.back().Color = color;
    paths_.back().Points.push_back(point);
    pen_ = point;
}

void RecordingCanvas::Erase() {
    paths_.clear();
    erased_ = true;
}

void RecordingCanvas::StartStep() {
    paths_.clear();
    erased_ = false;
}

std::vector<RecordedOutline> RecordingCanvas::Outlines() const {
    std::vector<RecordedOutline> outlines;
    for (const Path& path : paths_) {
        RecordedOutline outline{path.Color, path.Points};
        if (outline.Points.size() >= 2 && outline.Points.back() == outline.Points.front()) {
            outline.Points.pop_back();
        }
        outlines.push_back(std::move(outline));
    }
    return outlines;
}

}  // namespace quilmo::cli
