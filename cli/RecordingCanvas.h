// RecordingCanvas.h: a canvas that keeps the outlines drawn on it since it was
// last erased, as the points of each outline, for replay's JSON.
#pragma once

#include <vector>

#include "view/Canvas.h"

namespace quilmo::cli {

struct RecordedOutline {
    OutlineColor Color;
    std::vector<CanvasPoint> Points;  // P(1)..P(m); the closing line back to P(1) is implied
};

class RecordingCanvas : public Canvas {
  public:
    void SetPen(CanvasPoint point) override;
    void LineTo(CanvasPoint point, OutlineColor color) override;
    void Erase() override;

    // Forgets what was recorded, as if a new step began; the pen stays.
    void StartStep();
    bool Erased() const { return erased_; }
    // The outlines since the step's last erase. An outline whose last line ran
    // back to its first point gives that closing point up.
    std::vector<RecordedOutline> Outlines() const;

  private:
    struct Path {
        OutlineColor Color;
        std::vector<CanvasPoint> Points;  // the pen's start, then every line's end
    };
    std::vector<Path> paths_;
    CanvasPoint pen_;
    bool erased_ = false;
};

}  // namespace quilmo::cli
