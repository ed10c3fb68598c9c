// Progress.h: the one line on a terminal that tells how far a long load, or
// a batch of them, has come: drawn once it has run for half a second, a few
// times a second, and cleared at its end. Only where main() found standard
// error to be a terminal, and never with --quiet. And whether standard output
// is a terminal, which names are shown for.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "model/PolygonScanner.h"

namespace quilmo::cli {

// Whether standard error is a terminal that progress may be drawn on.
bool ProgressTerminal();

// Whether standard output is a terminal; main() tells, and in-process runs
// leave it false.
void SetOutputTerminal(bool terminal);
bool OutputTerminal();

class ProgressLine {
  public:
    ProgressLine(std::ostream& err, bool enabled);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Shows `text` if the line is due: half a second after the start, then
    // every fifth of a second.
    bool Due();
    void Show(const std::string& text);
    double Seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
    // Clears the line if one was drawn.
    void End();

  private:
    using Clock = std::chrono::steady_clock;
    std::ostream& err_;
    const bool enabled_;
    const Clock::time_point start_ = Clock::now();
    Clock::time_point shown_{};
    bool drawn_ = false;
};

// Passes each polygon on to `next` (if any) and keeps the line of a load of
// `file`: the share of the file searched, the polygons found and the rate.
// The load tells it how far it has come (Port), polygons or none, so the
// line moves also through zeros, noise and holes.
class LoadProgress : public PolygonListener, public WalkProgress {
  public:
    LoadProgress(std::ostream& err, bool enabled, const std::string& file,
                 PolygonListener* next = nullptr);
    void PolygonAccepted(const AcceptedPolygon& polygon) override;
    bool Walked(std::int64_t walked, std::int64_t length) override;
    // What the load is to tell: this, or nothing where no line is drawn.
    WalkProgress* Port() { return enabled_ ? this : nullptr; }
    void End() { line_.End(); }

  private:
    ProgressLine line_;
    const bool enabled_;
    std::string name_;
    PolygonListener* next_;
    std::int64_t polygons_ = 0;   // found so far
    std::int64_t lastFound_ = 0;  // the offset of the last one's record
};

}  // namespace quilmo::cli
