// HeadlessPorts.h: the ports of a core run without a screen: beeps are counted,
// field changes are left to the core's own copy, errors are kept for the caller.
#pragma once

#include <optional>
#include <string>

#include "ui/Ports.h"
#include "ui/StatusFields.h"

namespace quilmo::cli {

class CountingBeeper : public Beeper {
  public:
    void Beep() override { ++count; }
    int count = 0;
};

class QuietStatus : public StatusView {
  public:
    void FieldChanged(Field, const std::string&) override {}
    void NavigationEnabledChanged(bool) override {}
};

class KeptErrors : public ErrorReport {
  public:
    void CannotOpen(const OpenError& error) override { last = error; }
    std::optional<OpenError> last;
};

}  // namespace quilmo::cli
