// QuietPorts.h: the ports of a core that runs without a screen (quilmo-cli,
// the page's worker): beeps are counted, field changes are left to the core's
// own copy, and the messages of errors are kept for the caller to show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/Ports.h"
#include "ui/StatusFields.h"

namespace quilmo {

class CountingBeeper : public Beeper {
  public:
    void Beep() override { ++count; }
    int count = 0;
};

class QuietStatus : public StatusView {
  public:
    void TextChanged(Field, std::string_view) override {}
    void NumberChanged(Field, std::int64_t) override {}
    void NavigationEnabledChanged(bool) override {}
};

// The message of the last error, and of a load's reaching the polygon limit.
class KeptErrors : public ErrorReport {
  public:
    void CannotOpen(const OpenError& error) override { last = error.Message(); }
    void OutOfMemory(const MemoryError& error) override { last = error.Message(); }
    void LimitReached(const LimitNotice& notice) override { limit = notice.Message(); }
    std::optional<std::string> last;
    std::optional<std::string> limit;
};

}  // namespace quilmo
