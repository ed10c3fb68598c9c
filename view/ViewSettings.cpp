#include "view/ViewSettings.h"

namespace quilmo {

void ViewSettings::InitViewSettings() {
    Magnification = 1.0f;
    CenterOffsetX = 0;
    CenterOffsetY = 0;
}

void ViewSettings::StepMagnification() {
    Magnification += 1.0f;
    if (Magnification == 11.0f) {
        Magnification = 0.5f;
    }
    if (Magnification == 1.5f) {
        Magnification = 1.0f;
    }
}

// A move checks only the bound in its own direction; the offsets start at 0 and
// change in steps of 1000, so they never leave -31000..31000.
void ViewSettings::MoveCenterRight() {
    const int moved = CenterOffsetX + CENTER_STEP;
    CenterOffsetX = static_cast<std::int16_t>(moved > CENTER_LIMIT ? CENTER_LIMIT : moved);
}

void ViewSettings::MoveCenterLeft() {
    const int moved = CenterOffsetX - CENTER_STEP;
    CenterOffsetX = static_cast<std::int16_t>(moved < -CENTER_LIMIT ? -CENTER_LIMIT : moved);
}

void ViewSettings::MoveCenterDown() {
    const int moved = CenterOffsetY + CENTER_STEP;
    CenterOffsetY = static_cast<std::int16_t>(moved > CENTER_LIMIT ? CENTER_LIMIT : moved);
}

void ViewSettings::MoveCenterUp() {
    const int moved = CenterOffsetY - CENTER_STEP;
    CenterOffsetY = static_cast<std::int16_t>(moved < -CENTER_LIMIT ? -CENTER_LIMIT : moved);
}

void ViewSettings::ResetCenter() {
    CenterOffsetX = 0;
    CenterOffsetY = 0;
}

}  // namespace quilmo
