// HeadlessPorts.h: the ports of a core run without a screen: beeps are counted,
// field changes are left to the core's own copy, errors are kept for the caller.
#pragma once

#include <optional>
#include <string>

#include "ui/Ports.h"
#include "ui/StatusFields.h"
#include "view/Canvas.h"

namespace quilmo::cli {

class CountingBeeper : public Beeper {
  public:
    void Beep() override { ++count; }
    int count = 0;
};

class QuietStatus : public StatusView {
  public:
    void FieldChanged(Field, const StatusFields&) override {}
    void NavigationEnabledChanged(bool) override {}
};

class KeptErrors : public ErrorReport {
  public:
    void CannotOpen(const OpenError& error) override { last = error; }
    std::optional<OpenError> last;
};

}  // namespace quilmo::cli

namespace quilmo {
class ViewerCore;
}

namespace quilmo::cli {

// Loads FILE in a core that InitWindow has started, as the window does: the
// path field gets the file's full path, then the load runs. Gives the error
// when the file could not be opened.
std::optional<OpenError> LoadAsWindowDoes(ViewerCore& core, KeptErrors& errors,
                                          const std::string& file);

// A canvas for a load whose picture nobody looks at.
class BlankCanvas : public Canvas {
  public:
    void SetPen(CanvasPoint) override {}
    void LineTo(CanvasPoint, OutlineColor) override {}
    void Erase() override {}
    void ClosedOutline(std::span<const CanvasPoint>, OutlineColor) override {}
};

}  // namespace quilmo::cli
