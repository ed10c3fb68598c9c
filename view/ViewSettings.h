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
    void MoveCenterRight();
    void MoveCenterLeft();
    void MoveCenterUp();
    void MoveCenterDown();
    void ResetCenter();
};

}  // namespace quilmo
