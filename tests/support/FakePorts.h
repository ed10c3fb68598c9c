// Ports for driving a ViewerCore in tests: a canvas that logs every call, a
// status view that logs every field write in order, a beep counter and an
// error log, bundled with the core they serve.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ui/ViewerCore.h"

namespace quilmo::test {

struct CanvasCall {
    enum Kind { SetPen, LineTo, Erase } kind;
    CanvasPoint point;
    OutlineColor color;
    friend bool operator==(const CanvasCall&, const CanvasCall&) = default;
};

class LoggingCanvas : public Canvas {
public:
    void SetPen(CanvasPoint point) override { calls.push_back({CanvasCall::SetPen, point, {}}); }
    void LineTo(CanvasPoint point, OutlineColor color) override {
        calls.push_back({CanvasCall::LineTo, point, color});
    }
    void Erase() override { calls.push_back({CanvasCall::Erase, {}, {}}); }
    std::vector<CanvasCall> calls;
};

class LoggingStatus : public StatusView {
public:
    void FieldChanged(Field field, const std::string& text) override {
        writes.emplace_back(field, text);
    }
    void NavigationEnabledChanged(bool enabled) override { navigation.push_back(enabled); }
    std::vector<std::pair<Field, std::string>> writes;
    std::vector<bool> navigation;
};

class CountingBeeper : public Beeper {
public:
    void Beep() override { ++count; }
    int count = 0;
};

class ErrorLog : public ErrorReport {
public:
    void CannotOpen(const OpenError& error) override { errors.push_back(error); }
    std::vector<OpenError> errors;
};

// A started core (InitWindow has run) with logging ports.
struct CoreHarness {
    LoggingCanvas canvas;
    LoggingStatus status;
    CountingBeeper beeper;
    ErrorLog errors;
    ViewerCore core{canvas, status, beeper, errors};

    CoreHarness() { core.InitWindow(); }

    // Forgets what the ports logged so far.
    void ResetLogs() {
        canvas.calls.clear();
        status.writes.clear();
        status.navigation.clear();
        beeper.count = 0;
        errors.errors.clear();
    }
    // Chooses and loads a file.
    void Load(const std::string& path) {
        core.ChooseFile(path);
        core.Scan();
    }
};

}  // namespace quilmo::test
