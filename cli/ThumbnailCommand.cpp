// quilmo-cli thumbnail: a small picture of a model file for file managers:
// the outlines that a load draws, in the same projection and colors, scaled
// and centred to fill the picture, on a see-through background. A file
// manager runs it on every model file it shows, so its work is bounded: two
// threads at most, and a budget of time after which the picture holds what
// the load found by then.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

#include "OutputFile.h"
#include "PngFile.h"
#include "cli/Commands.h"
#include "cli/HeadlessPorts.h"
#include "ui/ViewerCore.h"
#include "view/RasterCanvas.h"

namespace quilmo::cli {

namespace {

constexpr int kDefaultSize = 256;
constexpr int kSmallest = 16;
constexpr int kLargest = 1024;
constexpr double kDefaultBudget = 2.0;  // seconds
constexpr double kLongestBudget = 86400.0;

const std::string kThumbnailUsage =
    std::string(
        "Usage: quilmo-cli thumbnail [-s SIZE] [--budget SECONDS] [--] FILE OUT.png\n"
        "\n"
        "Loads FILE as the viewer's window does and writes a SIZE by SIZE picture\n"
        "(default 256, from 16 to 1024) of the outlines the load draws, in the\n"
        "window's projection and colors, scaled and centred to fill it with a\n"
        "small margin, on a see-through background. A file without polygons gives\n"
        "the picture of a model: an outlined cube. It runs on two threads at most,\n"
        "and a load still running when the budget is spent ends there: the\n"
        "picture shows the polygons found until then, with a warning on stderr.\n"
        "\n"
        "  -s, --size SIZE          the picture's width and height in pixels\n"
        "  --budget SECONDS         the time the loads may take (default 2; 0: no limit)\n"
        "  --                       ends the options: a FILE may then start with '-'\n"
        "\n") +
    OUTPUT_RULES +
    "\n"
    "Exit status: 0 when the picture was written, 1 when FILE could not be\n"
    "opened, OUT could not be written or memory ran out, 2 for a usage error.\n";

constexpr raster::Rgb kSeeThrough = 0x00000000;

// The box of every point drawn, in canvas twips.
class BoundsCanvas : public Canvas {
  public:
    void SetPen(CanvasPoint point) override { Take(point); }
    void LineTo(CanvasPoint point, OutlineColor) override { Take(point); }
    void Erase() override {}
    void ClosedOutline(std::span<const CanvasPoint> points, OutlineColor) override {
        for (const CanvasPoint& point : points) {
            Take(point);
        }
    }
    bool Empty() const { return left > right; }
    float left = std::numeric_limits<float>::max();
    float right = std::numeric_limits<float>::lowest();
    float top = std::numeric_limits<float>::max();
    float bottom = std::numeric_limits<float>::lowest();

  private:
    void Take(CanvasPoint point) {
        if (std::isfinite(point.x) && std::isfinite(point.y)) {
            left = std::min(left, point.x);
            right = std::max(right, point.x);
            top = std::min(top, point.y);
            bottom = std::max(bottom, point.y);
        }
    }
};

// Draws into a raster what the load draws, each point moved and scaled so
// that the box of all of them fills the picture, less a margin.
class FittingCanvas : public Canvas {
  public:
    FittingCanvas(RasterCanvas& raster, const BoundsCanvas& bounds, int size) : raster_(raster) {
        const float margin = static_cast<float>(size) / 16.0f;
        const float room = (static_cast<float>(size) - 2.0f * margin) * TWIPS_PER_PIXEL;
        const float extent = std::max(bounds.right - bounds.left, bounds.bottom - bounds.top);
        scale_ = extent > 0 ? room / extent : 1.0f;
        const float middle = static_cast<float>(size) * TWIPS_PER_PIXEL / 2.0f;
        dx_ = middle - scale_ * (bounds.left + bounds.right) / 2.0f;
        dy_ = middle - scale_ * (bounds.top + bounds.bottom) / 2.0f;
    }
    void SetPen(CanvasPoint point) override { raster_.SetPen(Fit(point)); }
    void LineTo(CanvasPoint point, OutlineColor color) override {
        raster_.LineTo(Fit(point), color);
    }
    void Erase() override { raster_.Erase(); }
    void ClosedOutline(std::span<const CanvasPoint> points, OutlineColor color) override {
        fitted_.assign(points.begin(), points.end());
        for (CanvasPoint& point : fitted_) {
            point = Fit(point);
        }
        raster_.ClosedOutline(fitted_, color);
    }

  private:
    CanvasPoint Fit(CanvasPoint point) const {
        return {point.x * scale_ + dx_, point.y * scale_ + dy_};
    }
    RasterCanvas& raster_;
    float scale_ = 1.0f;
    float dx_ = 0.0f;
    float dy_ = 0.0f;
    std::vector<CanvasPoint> fitted_;
};

// The picture of a file without polygons: a cube in the window's oblique
// view, in the outline red.
void DrawCube(RasterCanvas& raster, int size) {
    const float u = static_cast<float>(size) * TWIPS_PER_PIXEL / 16.0f;  // a sixteenth
    const auto at = [u](float x, float y) { return CanvasPoint{x * u, y * u}; };
    const std::vector<std::vector<CanvasPoint>> faces = {
        {at(2, 5), at(11, 5), at(11, 14), at(2, 14)},  // front
        {at(5, 2), at(14, 2), at(14, 11), at(5, 11)},  // back
        {at(2, 5), at(5, 2)},
        {at(11, 5), at(14, 2)},  // edges between them
        {at(11, 14), at(14, 11)},
        {at(2, 14), at(5, 11)},
    };
    for (const auto& face : faces) {
        raster.ClosedOutline(face, SCAN_COLOR);
    }
}

std::optional<int> ParseSize(const std::string& text) {
    int value = 0;
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failed != std::errc() || end != text.data() + text.size() || value < kSmallest ||
        value > kLargest) {
        return std::nullopt;
    }
    return value;
}

// Seconds, a plain decimal number from 0 to a day.
std::optional<double> ParseBudget(const std::string& text) {
    double value = 0;
    const auto [end, failed] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (failed != std::errc() || end != text.data() + text.size() || !(value >= 0) ||
        value > kLongestBudget) {
        return std::nullopt;
    }
    return value;
}

int Usage(std::ostream& err, const std::string& message) {
    err << "quilmo-cli thumbnail: " << message << "\n\n" << kThumbnailUsage;
    return EXIT_USAGE;
}

}  // namespace

int RunThumbnail(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    int size = kDefaultSize;
    double budget = kDefaultBudget;
    std::string budgetText = "2";  // as the user wrote it, for the warning
    std::vector<std::string> names;
    bool options = true;  // until "--"
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "--help" || argument == "-h")) {
            out << kThumbnailUsage;
            return EXIT_OK;
        } else if (options && (argument == "-s" || argument == "--size")) {
            const auto parsed = i + 1 < arguments.size() ? ParseSize(arguments[++i]) : std::nullopt;
            if (!parsed) {
                return Usage(err, "-s takes a SIZE from 16 to 1024");
            }
            size = *parsed;
        } else if (options && argument == "--budget") {
            const auto parsed =
                i + 1 < arguments.size() ? ParseBudget(arguments[++i]) : std::nullopt;
            if (!parsed) {
                return Usage(err, "--budget takes SECONDS from 0 to 86400");
            }
            budget = *parsed;
            budgetText = arguments[i];
        } else if (options && argument.size() > 1 && argument[0] == '-') {
            return Usage(err, "unexpected argument '" + argument + "'");
        } else {
            names.push_back(argument);
        }
    }
    if (names.size() != 2) {
        return Usage(err, names.size() < 2 ? "FILE and OUT.png are needed"
                                           : "unexpected argument '" + names[2] + "'");
    }
    const std::string& file = names[0];
    OutputFile png(names[1], file, out);
    if (!png.Error().empty()) {
        err << "quilmo-cli: " << png.Error() << '\n';
        return EXIT_FAILED;
    }

    // A first load finds the box of the outlines, a second draws them into it.
    // Each searches on one thread beside its own, and the second draws on its
    // own thread, so that the clock sees all of its work. The first may take
    // half the budget; the second draws no more polygons than the first found,
    // so that they all lie in the box, and ends with the budget.
    using Clock = WalkStop::Clock;
    const Clock::time_point start = Clock::now();
    const auto deadline = [&](double share) {
        if (budget <= 0) {
            return Clock::time_point::max();
        }
        return start + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(budget * share));
    };
    FastWalkShape shape;
    shape.SearchThreads = 1;
    QuietStatus status;
    CountingBeeper beeper;
    KeptErrors errors;
    BoundsCanvas bounds;
    std::int64_t found = 0;
    bool cut = false;
    std::string path;
    {
        ViewerCore core(bounds, status, beeper, errors);
        core.InitWindow();
        core.SetWalk(&PolygonScanner::Walk, shape);
        core.SetLoadDeadline(deadline(0.5));
        if (const auto error = LoadAsWindowDoes(core, errors, file, err)) {
            err << "quilmo-cli: " << *error << '\n';
            return EXIT_FAILED;
        }
        found = core.Count();
        cut = core.LoadEndedAtDeadline();
        path = core.Text(Field::Label1);
    }
    if (cut && found == 0) {
        // Nothing to show, and no telling whether there is: no picture.
        err << "quilmo-cli: \"" << path << "\": the budget of " << budgetText
            << " s ended the load before it found a polygon\n";
        return EXIT_FAILED;
    }
    RasterCanvas raster(size, size, kSeeThrough, 0);
    std::int64_t drawn = found;
    if (bounds.Empty()) {
        DrawCube(raster, size);
    } else {
        FittingCanvas fitting(raster, bounds, size);
        ViewerCore core(fitting, status, beeper, errors);
        core.InitWindow();
        core.SetWalk(&PolygonScanner::Walk, shape);
        core.SetLoadDeadline(deadline(1.0));
        std::ostringstream warnings;  // said once, by the first load
        if (const auto error = LoadAsWindowDoes(core, errors, file, warnings, found)) {
            err << "quilmo-cli: " << *error << '\n';
            return EXIT_FAILED;
        }
        drawn = core.Count();
        cut = cut || core.LoadEndedAtDeadline();
    }
    if (cut) {
        err << "quilmo-cli: warning: \"" << path << "\": the budget of " << budgetText
            << " s ended the load; the thumbnail shows the first " << drawn << " polygons\n";
    }
    return WritePngFile(raster, png, err, true);
}

}  // namespace quilmo::cli
