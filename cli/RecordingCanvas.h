// RecordingCanvas.h: a canvas that turns the calls drawn on it back into
// outlines, as the points of each, and hands each on as soon as it is
// complete, for replay's JSON: nothing drawn is kept.
#pragma once

#include <vector>

#include "view/Canvas.h"

namespace quilmo::cli {

struct RecordedOutline {
    OutlineColor Color;
    std::vector<CanvasPoint> Points;  // P(1)..P(m); the closing line back to P(1) is implied
};

class OutlineSink {
  public:
    virtual ~OutlineSink() = default;
    virtual void Outline(const RecordedOutline& outline) = 0;
};

class RecordingCanvas : public Canvas {
  public:
    explicit RecordingCanvas(OutlineSink& sink) : sink_(sink) {}

    void SetPen(CanvasPoint point) override;
    void LineTo(CanvasPoint point, OutlineColor color) override;
    // Drops the outline not yet handed on. The viewer's steps erase before
    // they draw, if at all, so that is all a step's erase can reach.
    void Erase() override;

    // A new step begins: nothing drawn or erased in it yet; the pen stays.
    void StartStep();
    // Hands on the outline drawn last, at the end of a step.
    void Flush();
    bool Erased() const { return erased_; }

  private:
    OutlineSink& sink_;
    // The outline being drawn: the pen's start, then every line's end.
    std::vector<CanvasPoint> path_;
    OutlineColor color_;
    CanvasPoint pen_;
    bool erased_ = false;
};

}  // namespace quilmo::cli
