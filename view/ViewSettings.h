// ViewSettings.h: magnification and center offset, and the six button
// operations that change them. A change redraws nothing; it applies to the
// next load or recall.
#pragma once

#include <cstdint>

namespace quilmo {

inline constexpr int CENTER_STEP = 1000;    // twips per press of R, L, U, D
inline constexpr int CENTER_LIMIT = 31000;  // largest magnitude of an offset

struct ViewSettings {
    float Magnification = 1.0f;      // 0.5, 1, 2, ... 10
    std::int16_t CenterOffsetX = 0;  // canvas twips; positive moves the picture right
    std::int16_t CenterOffsetY = 0;  // canvas twips; positive moves the picture down

    void InitViewSettings();
    // The cycle 1, 2, ... 10, 0.5, 1.
    void StepMagnification();
    // The center offset moved by whole steps: right (stepX > 0) or left in
    // X, down (stepY > 0) or up in Y. A move checks only the bound in its own
    // direction; the offsets start at 0 and change in steps of 1000, so they
    // never leave -31000..31000.
    void MoveCenter(int stepX, int stepY);
    void ResetCenter();
};

}  // namespace quilmo
