// The core's entry points for the page's worker (worker.js): one viewer, the
// operations of the window's events by number, and its state after each as
// one JSON object, with the names and texts that quilmo-cli replay prints,
// and the canvas's pixels as the page's <canvas> takes them.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "ui/Ports.h"
#include "ui/QuietPorts.h"
#include "ui/StatusFields.h"
#include "ui/ViewerCore.h"
#include "view/RasterCanvas.h"

extern "C" int quilmo_load_progress(double walked, double length);

namespace quilmo {
namespace {

constexpr int kCanvasTwips = 7095;  // Picture1
constexpr int kTwipsPerPixel = 15;

class PageProgress : public WalkProgress {
  public:
    bool Walked(std::int64_t walked, std::int64_t length) override {
        return quilmo_load_progress(static_cast<double>(walked), static_cast<double>(length)) != 0;
    }
};

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

struct Viewer {
    Viewer(double scale, std::int64_t polygonLimit)
        : canvas(kCanvasTwips / kTwipsPerPixel, kCanvasTwips / kTwipsPerPixel, 0xffffffff, 0,
                 DRAWING_BATCH_POINTS, scale),
          core(canvas, status, beeper, errors) {
        // One thread: the worker's own searches and draws.
        core.SetWalk(&PolygonScanner::Walk, FastWalkShape{0, 0});
        core.SetLoadProgress(&progress, std::chrono::milliseconds(50));
        if (polygonLimit > 0) {
            core.SetPolygonLimit(polygonLimit);
        }
    }
    RasterCanvas canvas;
    QuietStatus status;
    CountingBeeper beeper;
    KeptErrors errors;
    PageProgress progress;
    ViewerCore core;
    std::string state;
    std::vector<std::uint8_t> rgba;
};

std::unique_ptr<Viewer> viewer;

// The operations by the numbers worker.js sends.
void RunOperation(int operation, const std::string& text) {
    ViewerCore& core = viewer->core;
    switch (operation) {
        case 0:
            core.InitWindow();
            break;
        case 1:
            core.ChooseFile(text);
            break;
        case 2:
            core.Scan();
            break;
        case 3:
            core.Next();
            break;
        case 4:
            core.Previous();
            break;
        case 5:
            core.Show(text);
            break;
        case 6:
            core.ClearView();
            break;
        case 7:
            core.StepMagnification();
            break;
        case 8:
            core.MoveCenterRight();
            break;
        case 9:
            core.MoveCenterLeft();
            break;
        case 10:
            core.MoveCenterUp();
            break;
        case 11:
            core.MoveCenterDown();
            break;
        case 12:
            core.ResetCenter();
            break;
        default:
            break;
    }
}

}  // namespace
}  // namespace quilmo

using quilmo::viewer;

extern "C" {

// A fresh viewer whose canvas has `scale` pixels per CSS pixel each way. A
// positive `polygonLimit` lowers the index's limit, for the page's tests to
// reach it with a small file; the page itself passes 0, the viewer's own.
EMSCRIPTEN_KEEPALIVE void quilmo_start(double scale, double polygonLimit) {
    viewer.reset();
    viewer = std::make_unique<quilmo::Viewer>(scale, static_cast<std::int64_t>(polygonLimit));
}

// Runs one operation; the beeps and messages counted are its own.
EMSCRIPTEN_KEEPALIVE void quilmo_run(int operation, const char* text) {
    viewer->beeper.count = 0;
    viewer->errors.last.reset();
    viewer->errors.limit.reset();
    try {
        quilmo::RunOperation(operation, text);
    } catch (const std::bad_alloc&) {
        // The core reports memory running out itself; what escapes it (the
        // canvas's pixels) is the same message.
        viewer->errors.last = quilmo::MemoryError{viewer->core.Text(quilmo::Field::Label1),
                                                  operation == 2 ? "loading" : "reading"}
                                  .Message();
    }
}

// The fields, counts, beeps and messages as one JSON object.
EMSCRIPTEN_KEEPALIVE const char* quilmo_state() {
    using namespace quilmo;
    const ViewerCore& core = viewer->core;
    std::string& text = viewer->state;
    text = "{\"fields\":{";
    bool first = true;
    for (const Field field : ALL_FIELDS) {
        text += first ? "" : ",";
        text += JsonString(FieldName(field)) + ":" + JsonString(core.Text(field));
        first = false;
    }
    text += "},\"count\":" + std::to_string(core.Count());
    text += ",\"current\":" + std::to_string(core.Current());
    text += ",\"navigation_enabled\":";
    text += core.NavigationEnabled() ? "true" : "false";
    text += ",\"beeps\":" + std::to_string(viewer->beeper.count);
    if (viewer->errors.limit) {
        text += ",\"limit\":" + JsonString(*viewer->errors.limit);
    }
    if (viewer->errors.last) {
        text += ",\"error\":" + JsonString(*viewer->errors.last);
    }
    text += "}";
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE int quilmo_canvas_width() {
    return viewer->canvas.Width();
}

// The canvas's pixels, row after row, 4 bytes each (red, green, blue,
// alpha); null when memory for them ran out.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* quilmo_pixels() {
    try {
        const std::vector<quilmo::raster::Rgb>& pixels = viewer->canvas.Pixels();
        viewer->rgba.resize(pixels.size() * 4);
        std::uint8_t* out = viewer->rgba.data();
        for (const quilmo::raster::Rgb pixel : pixels) {
            *out++ = static_cast<std::uint8_t>(pixel >> 16);
            *out++ = static_cast<std::uint8_t>(pixel >> 8);
            *out++ = static_cast<std::uint8_t>(pixel);
            *out++ = 0xff;
        }
        return viewer->rgba.data();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // extern "C"
