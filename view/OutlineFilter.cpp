/*
 * Copies an outline into kept_ without repeated neighbors; the span returned holds until the next
 * call.
 */
#include "view/OutlineFilter.h"

namespace quilmo {

std::span<const CanvasPoint> OutlineFilter::WithoutRepeats(std::span<const CanvasPoint> points) {
    kept_.clear();
    for (const CanvasPoint& point : points) {
        if (kept_.empty() || !Same(point, kept_.back())) {
            kept_.push_back(point);
        }
    }
    // One point stays, so an outline of equal points keeps its pixel.
    while (kept_.size() > 1 && Same(kept_.back(), kept_.front())) {
        kept_.pop_back();
    }
    return kept_;
}

}  // namespace quilmo
