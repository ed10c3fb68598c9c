// quilmo-cli thumbnail: a small picture of a model file for file managers:
// the outlines that a load draws, in the same projection and colors, scaled
// and centred to fill the picture, on a see-through background. A file
// manager runs it on every model file it shows, so its work is bounded: two
// threads at most, and a budget of time after which the picture holds what
// the load found by then. A file without polygons gives no picture, so that
// the file manager shows the type's icon and records the failure. An OUT that
// is an empty file is written in place: the thumbnail services that make
// that file read the picture through a descriptor they hold on it.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <utility>
#include <vector>

#include "OutputFile.h"
#include "PngFile.h"
#include "cli/Commands.h"
#include "cli/HeadlessPorts.h"
#include "cli/ModelColors.h"
#include "cli/Options.h"
#include "ui/ViewerCore.h"
#include "view/RasterCanvas.h"

namespace quilmo::cli {

namespace {

constexpr int kDefaultSize = 256;
constexpr double kDefaultBudget = 2.0;  // seconds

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

// What a load draws, kept while it stays within a bound, so that the picture
// can be drawn from it once the box is known instead of by a second load: the
// canvas's calls for outlines, the polygons' points and colors for a filled
// picture. Past the bound nothing more is kept and the store is let go.
std::size_t keptBound = std::size_t{1} << 17;  // points and calls

class KeptDrawing : public BoundsCanvas, public FillSink {
  public:
    void SetPen(CanvasPoint point) override {
        BoundsCanvas::SetPen(point);
        Keep(Call::Pen, {}, {&point, 1});
    }
    void LineTo(CanvasPoint point, OutlineColor color) override {
        BoundsCanvas::LineTo(point, color);
        Keep(Call::Line, color, {&point, 1});
    }
    void Erase() override { Keep(Call::Erase, {}, {}); }
    void ClosedOutline(std::span<const CanvasPoint> points, OutlineColor color) override {
        BoundsCanvas::ClosedOutline(points, color);
        Keep(Call::Closed, color, points);
    }
    // A filled polygon, its points not yet fitted to the picture.
    void Polygon(std::span<const FillPoint> points, raster::Rgb fill) override {
        if (Room(points.size())) {
            fills_.push_back({fill, fillPoints_.size(), points.size()});
            fillPoints_.insert(fillPoints_.end(), points.begin(), points.end());
        }
    }

    // Whether all that the load drew was kept.
    bool Whole() const { return !overflowed_; }

    // The outlines' calls, again, on `canvas`.
    void DrawOn(Canvas& canvas) const {
        for (const Kept& call : calls_) {
            const std::span<const CanvasPoint> points(points_.data() + call.first, call.count);
            switch (call.call) {
                case Call::Pen:
                    canvas.SetPen(points.front());
                    break;
                case Call::Line:
                    canvas.LineTo(points.front(), call.color);
                    break;
                case Call::Erase:
                    canvas.Erase();
                    break;
                case Call::Closed:
                    canvas.ClosedOutline(points, call.color);
                    break;
            }
        }
    }

    // The filled polygons, again, moved and scaled by `fit` as FilledPolygons
    // moves and scales them.
    void FillInto(FillSink& sink, CanvasFit fit) {
        std::vector<FillPoint> fitted;
        for (const KeptFill& fill : fills_) {
            fitted.assign(
                fillPoints_.begin() + static_cast<std::ptrdiff_t>(fill.first),
                fillPoints_.begin() + static_cast<std::ptrdiff_t>(fill.first + fill.count));
            for (FillPoint& point : fitted) {
                point.at = {point.at.x * fit.scale + fit.dx, point.at.y * fit.scale + fit.dy};
            }
            sink.Polygon(fitted, fill.color);
        }
    }

  private:
    enum class Call : std::uint8_t { Pen, Line, Erase, Closed };
    struct Kept {
        Call call;
        OutlineColor color;
        std::size_t first, count;
    };
    struct KeptFill {
        raster::Rgb color;
        std::size_t first, count;
    };

    void Keep(Call call, OutlineColor color, std::span<const CanvasPoint> points) {
        if (Room(points.size())) {
            calls_.push_back({call, color, points_.size(), points.size()});
            points_.insert(points_.end(), points.begin(), points.end());
        }
    }
    // Counts one more call of `points` points against the bound.
    bool Room(std::size_t points) {
        kept_ += 1 + points;
        if (!overflowed_ && kept_ > keptBound) {
            overflowed_ = true;
            calls_ = {};
            points_ = {};
            fills_ = {};
            fillPoints_ = {};
        }
        return !overflowed_;
    }

    std::size_t kept_ = 0;
    bool overflowed_ = false;
    std::vector<Kept> calls_;
    std::vector<CanvasPoint> points_;
    std::vector<KeptFill> fills_;
    std::vector<FillPoint> fillPoints_;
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

    // The same move and scale, for the filled picture.
    CanvasFit Fitting() const { return {scale_, dx_, dy_}; }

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

}  // namespace

std::size_t SetThumbnailKeptBound(std::size_t bound) {
    return std::exchange(keptBound, bound);
}

int RunThumbnail(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    const CommandSpec& tool = Command("thumbnail");
    const ReadArguments read = ReadCommandArguments(tool, arguments);
    if (const auto status = HelpOrError(tool, read, out, err)) {
        return *status;
    }
    const std::vector<std::string>& names = read.operands;
    if (names.size() != 2) {
        return UsageError(tool,
                          names.size() < 2 ? "FILE and OUT.png are needed"
                                           : "unexpected argument '" + names[2] + "'",
                          err);
    }
    const std::string* sizeText = read.Value("--size");
    const int size = sizeText ? *ThumbnailSize(*sizeText) : kDefaultSize;
    const std::string* given = read.Value("--budget");
    const double budget = given ? *BudgetSeconds(*given) : kDefaultBudget;
    const std::string budgetText = given ? *given : "2";  // as written, for the warning
    const std::string* style = read.Value("--style");
    const bool filled = style == nullptr || *style == "filled";
    const std::string& file = names[0];
    OutputFile png(names[1], file, out, EmptyOut::WrittenInPlace);
    if (!png.Error().empty()) {
        err << "quilmo-cli: " << png.Error() << '\n';
        return EXIT_FAILED;
    }

    // A first load finds the box of the outlines and keeps what it drew; the
    // picture is drawn from that, or, when it did not all fit, by a second
    // load. Each searches on one thread beside its own, and the second draws
    // on its own thread, so that the clock sees all of its work. The first may
    // take half the budget; the second draws no more polygons than the first
    // found, so that they all lie in the box, and ends with the budget.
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
    KeptDrawing kept;
    PointListColors colors;
    if (filled) {
        if (const auto error = colors.Open(file)) {
            err << "quilmo-cli: " << error->Message() << '\n';
            return EXIT_FAILED;
        }
    }
    std::int64_t found = 0;
    bool cut = false;
    std::string path;
    {
        ViewerCore core(kept, status, beeper, errors);
        core.InitWindow();
        // Filled, each polygon's points and color are kept as it is accepted,
        // not yet moved and scaled.
        std::optional<FilledPolygons> keeping;
        if (filled) {
            keeping.emplace(kept, colors, core.Settings());
            core.SetPolygonListener(&*keeping);
        }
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
    if (found == 0 || kept.Empty()) {
        err << "quilmo-cli: \"" << path << "\": no polygons found, so no thumbnail\n";
        return EXIT_FAILED;
    }
    RasterCanvas raster(size, size, kSeeThrough, 0);
    FittingCanvas fitting(raster, kept, size);
    std::optional<PolygonFill> fill;
    if (filled) {
        fill.emplace(raster);
    }
    std::int64_t drawn = found;
    if (kept.Whole()) {
        if (filled) {
            kept.FillInto(*fill, fitting.Fitting());
        } else {
            kept.DrawOn(fitting);
        }
    } else {
        // Filled, the load draws no outlines: each polygon is filled as it is
        // accepted, moved and scaled as the outlines would be.
        BlankCanvas blank;
        std::optional<FilledPolygons> filling;
        ViewerCore core(filled ? static_cast<Canvas&>(blank) : fitting, status, beeper, errors);
        core.InitWindow();
        if (filled) {
            filling.emplace(*fill, colors, core.Settings(), fitting.Fitting());
            core.SetPolygonListener(&*filling);
        }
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
