// Ports for driving a ViewerCore in tests: a canvas that logs every call, a
// status view that logs every field write in order, a beep counter and an
// error log, bundled with the core they serve. A shared journal can also take
// all of them in the one order the user would notice them.
#pragma once

#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "base/Numbers.h"
#include "ui/ViewerCore.h"

namespace quilmo::test {

// Everything the ports were told, one line each, in order: "erase",
// "pen 3548,3548", "line 3498,3548 red", "Label2 \" 1\"", "navigation on",
// "beep".
struct Journal {
    std::vector<std::string> lines;

    // The lines with every run of equal lines written once, as "beep x50".
    std::vector<std::string> Compacted() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < lines.size();) {
            std::size_t j = i;
            while (j < lines.size() && lines[j] == lines[i]) {
                ++j;
            }
            out.push_back(j - i == 1 ? lines[i] : lines[i] + " x" + std::to_string(j - i));
            i = j;
        }
        return out;
    }
    void Add(std::string line) { lines.push_back(std::move(line)); }
};

inline std::string ColorWord(OutlineColor color) {
    if (color == SCAN_COLOR)
        return "red";
    if (color == NEXT_COLOR)
        return "blue";
    if (color == PREV_COLOR)
        return "green";
    if (color == SHOW_COLOR)
        return "black";
    return "rgb(" + std::to_string(color.red) + "," + std::to_string(color.green) + "," +
           std::to_string(color.blue) + ")";
}

// A canvas point as "x,y", each in the shortest form that reads back exactly.
inline std::string PointText(CanvasPoint point) {
    char buffer[64];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, point.x).ptr;
    *end++ = ',';
    end = std::to_chars(end, buffer + sizeof buffer, point.y).ptr;
    return std::string(buffer, end);
}

struct CanvasCall {
    enum Kind { SetPen, LineTo, Erase } kind;
    CanvasPoint point;
    OutlineColor color;
    friend bool operator==(const CanvasCall&, const CanvasCall&) = default;
};

class LoggingCanvas : public Canvas {
  public:
    void SetPen(CanvasPoint point) override {
        calls.push_back({CanvasCall::SetPen, point, {}});
        if (journal != nullptr)
            journal->Add("pen " + PointText(point));
    }
    void LineTo(CanvasPoint point, OutlineColor color) override {
        calls.push_back({CanvasCall::LineTo, point, color});
        if (journal != nullptr)
            journal->Add("line " + PointText(point) + " " + ColorWord(color));
    }
    void Erase() override {
        calls.push_back({CanvasCall::Erase, {}, {}});
        if (journal != nullptr)
            journal->Add("erase");
    }
    std::vector<CanvasCall> calls;
    Journal* journal = nullptr;
};

class LoggingStatus : public StatusView {
  public:
    void TextChanged(Field field, std::string_view text) override {
        writes.emplace_back(field, std::string(text));
        if (journal != nullptr)
            journal->Add(std::string(FieldName(field)) + " \"" + std::string(text) + "\"");
    }
    void NumberChanged(Field field, std::int64_t value) override {
        TextChanged(field, LeadingBlankText(value));
    }
    void NavigationEnabledChanged(bool enabled) override {
        navigation.push_back(enabled);
        if (journal != nullptr)
            journal->Add(enabled ? "navigation on" : "navigation off");
    }
    std::vector<std::pair<Field, std::string>> writes;
    std::vector<bool> navigation;
    Journal* journal = nullptr;
};

class CountingBeeper : public Beeper {
  public:
    void Beep() override {
        ++count;
        if (journal != nullptr)
            journal->Add("beep");
    }
    int count = 0;
    Journal* journal = nullptr;
};

class ErrorLog : public ErrorReport {
  public:
    void CannotOpen(const OpenError& error) override { errors.push_back(error); }
    void OutOfMemory(const MemoryError& error) override { memory.push_back(error); }
    void LimitReached(const LimitNotice& notice) override { limits.push_back(notice); }
    std::vector<OpenError> errors;
    std::vector<MemoryError> memory;
    std::vector<LimitNotice> limits;
};

// A started core (InitWindow has run) with logging ports.
struct CoreHarness {
    LoggingCanvas canvas;
    LoggingStatus status;
    CountingBeeper beeper;
    ErrorLog errors;
    ViewerCore core{canvas, status, beeper, errors};
    Journal journal;

    CoreHarness() {
        canvas.journal = &journal;
        status.journal = &journal;
        beeper.journal = &journal;
        core.InitWindow();
    }

    // Forgets what the ports logged so far.
    void ResetLogs() {
        canvas.calls.clear();
        status.writes.clear();
        status.navigation.clear();
        beeper.count = 0;
        errors.errors.clear();
        errors.memory.clear();
        errors.limits.clear();
        journal.lines.clear();
    }
    // The journal since the last reset, compacted, and a fresh start.
    std::vector<std::string> TakeJournal() {
        std::vector<std::string> lines = journal.Compacted();
        ResetLogs();
        return lines;
    }
    // Chooses and loads a file.
    void Load(const std::string& path) {
        core.ChooseFile(path);
        core.Scan();
    }
};

}  // namespace quilmo::test
