// Ports.h: the system beep and the reports of a model file that cannot be
// opened, of an operation that ran out of memory and of a load that reached
// the polygon limit, which the window and the command line each provide.
#pragma once

#include <cstdint>
#include <string>

#include "model/ModelReader.h"

namespace quilmo {

inline constexpr int BEEPS_PER_OPERATION = 50;  // at the end of every load and recall

class Beeper {
  public:
    virtual ~Beeper() = default;
    virtual void Beep() = 0;
};

// A load or recall that ran out of memory and was ended there.
struct MemoryError {
    std::string path;       // the path field's text
    std::string operation;  // "loading", "reading"
    // "out of memory while loading "PATH""
    std::string Message() const;
};

// A load that found more polygons than the index takes: it shows the first
// `limit` and ended there.
struct LimitNotice {
    std::string path;
    std::int64_t limit = 0;
    // ""PATH": more polygons than the viewer can index; the first 67,108,864
    // are shown"
    std::string Message() const;
};

class ErrorReport {
  public:
    virtual ~ErrorReport() = default;
    virtual void CannotOpen(const OpenError& error) = 0;
    virtual void OutOfMemory(const MemoryError& error) = 0;
    // After the load has ended as every load does.
    virtual void LimitReached(const LimitNotice& notice) = 0;
};

}  // namespace quilmo
