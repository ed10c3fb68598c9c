// Ports.h: the system beep and the report of a model file that cannot be
// opened, which the window and the command line each provide.
#pragma once

#include "model/ModelReader.h"

namespace quilmo {

inline constexpr int BEEPS_PER_OPERATION = 50;  // at the end of every load and recall

class Beeper {
  public:
    virtual ~Beeper() = default;
    virtual void Beep() = 0;
};

class ErrorReport {
  public:
    virtual ~ErrorReport() = default;
    virtual void CannotOpen(const OpenError& error) = 0;
};

}  // namespace quilmo
