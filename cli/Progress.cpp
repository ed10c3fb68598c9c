/*
 * Rewrites one status line in place while a load runs, and keeps two flags that tell whether the
 * standard streams count as terminals. The load calls in on two paths: accepted polygons update
 * the count and the last offset, and Walked draws from these when the line's clock allows. End
 * wipes the line, and the destructor does so where End was not called.
 */
#include "Progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "cli/Commands.h"
#include "cli/Json.h"

namespace quilmo::cli {

namespace {

bool progressTerminal = false;
bool outputTerminal = false;

}  // namespace

void SetProgressTerminal(bool terminal) {
    progressTerminal = terminal;
}

bool ProgressTerminal() {
    return progressTerminal;
}

void SetOutputTerminal(bool terminal) {
    outputTerminal = terminal;
}

bool OutputTerminal() {
    return outputTerminal;
}

ProgressLine::ProgressLine(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}

ProgressLine::~ProgressLine() {
    End();
}

bool ProgressLine::Due() {
    if (!enabled_) {
        return false;
    }
    const Clock::time_point now = Clock::now();
    // Until something is drawn only the half second counts. With Show after each true, calls at
    // 400, 510, 600 and 710 ms give false, true, false, true.
    if (now - start_ < std::chrono::milliseconds(500) ||
        (drawn_ && now - shown_ < std::chrono::milliseconds(200))) {
        return false;
    }
    shown_ = now;
    return true;
}

// Written at the start of the line, and the rest of the line cleared.
void ProgressLine::Show(const std::string& text) {
    err_ << '\r' << text << "\x1b[K" << std::flush;
    drawn_ = true;
}

// A second call, such as the destructor's after an explicit End, writes nothing.
void ProgressLine::End() {
    if (drawn_) {
        err_ << "\r\x1b[K" << std::flush;
        drawn_ = false;
    }
}

LoadProgress::LoadProgress(std::ostream& err, bool enabled, const std::string& file,
                           PolygonListener* next)
    : line_(err, enabled),
      enabled_(enabled),
      name_(std::filesystem::path(file).filename().string()),
      next_(next) {
    // The line stays one line, and at most 60 bytes of the name, cut where
    // a character ends.
    name_ = TerminalText(name_);
    if (name_.size() > 60) {
        std::size_t end = 60;
        // Bytes of the form 10xxxxxx continue a character. With a two-byte character at bytes 59
        // and 60, the cut moves back to 59 and drops it whole.
        while (end > 0 && (static_cast<unsigned char>(name_[end]) & 0xC0) == 0x80) {
            --end;
        }
        name_.resize(end);
    }
}

void LoadProgress::PolygonAccepted(const AcceptedPolygon& polygon) {
    if (next_ != nullptr) {
        next_->PolygonAccepted(polygon);
    }
    polygons_ = polygon.Number;
    lastFound_ = polygon.PolygonOffset;
}

bool LoadProgress::Walked(std::int64_t walked, std::int64_t length) {
    if (!line_.Due()) {
        return true;
    }
    // The further of the two offsets counts: 2,000,000 walked, a polygon at 3,000,000 and a length
    // of 12,000,000 show 25 %.
    const auto at = static_cast<double>(std::max(walked, lastFound_));
    const double share = length > 0 ? 100.0 * at / static_cast<double>(length) : 0.0;
    const double seconds = line_.Seconds();
    char text[200];
    std::snprintf(text, sizeof text, "quilmo-cli: %s: %3.0f %% searched, %lld polygons, %.1f MB/s",
                  name_.c_str(), share, static_cast<long long>(polygons_),
                  seconds > 0 ? at / seconds / 1e6 : 0.0);
    line_.Show(text);
    return true;
}

}  // namespace quilmo::cli
