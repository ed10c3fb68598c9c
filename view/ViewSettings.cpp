/*
 * Steps the magnification round a cycle and moves the center offset in bounded steps, all in
 * place.
 */
#include "view/ViewSettings.h"

#include <algorithm>

namespace quilmo {

void ViewSettings::InitViewSettings() {
    Magnification = 1.0f;
    CenterOffsetX = 0;
    CenterOffsetY = 0;
}

void ViewSettings::StepMagnification() {
    Magnification += 1.0f;
    // Exact comparison works because these halves and whole numbers are exact in a float; 10
    // becomes 11, then 0.5.
    if (Magnification == 11.0f) {
        Magnification = 0.5f;
    }
    if (Magnification == 1.5f) {
        Magnification = 1.0f;
    }
}

namespace {

std::int16_t Stepped(std::int16_t offset, int steps) {
    // Added as int, so the limit applies before narrowing: 31000 plus one step is 32000, cut to
    // 31000.
    const int moved = offset + steps * CENTER_STEP;
    return static_cast<std::int16_t>(steps > 0   ? std::min(moved, CENTER_LIMIT)
                                     : steps < 0 ? std::max(moved, -CENTER_LIMIT)
                                                 : moved);
}

}  // namespace

void ViewSettings::MoveCenter(int stepX, int stepY) {
    CenterOffsetX = Stepped(CenterOffsetX, stepX);
    CenterOffsetY = Stepped(CenterOffsetY, stepY);
}

void ViewSettings::ResetCenter() {
    CenterOffsetX = 0;
    CenterOffsetY = 0;
}

}  // namespace quilmo
