// quilmo-cli render: the canvas after a load, as a PNG picture. It draws by
// the same line rule as the window's Picture1, so the picture has exactly the
// pixels that the window shows after the same load.
#include <charconv>
#include <new>
#include <optional>
#include <ostream>

#include "OutputFile.h"
#include "PngFile.h"
#include "Progress.h"
#include "cli/Commands.h"
#include "cli/HeadlessPorts.h"
#include "cli/ModelColors.h"
#include "cli/Options.h"
#include "ui/ViewerCore.h"
#include "view/Projector.h"
#include "view/RasterCanvas.h"

namespace quilmo::cli {

namespace {

// The canvas background of the usual desktop scheme: the window color, white.
constexpr raster::Rgb kBackground = 0xffffffff;

}  // namespace

int RunRender(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    const CommandSpec& tool = Command("render");
    const ReadArguments read = ReadCommandArguments(tool, arguments);
    if (const auto status = HelpOrErrorOfFileToOutput(tool, read, "OUT.png", out, err)) {
        return *status;
    }
    const std::optional<std::string> file = read.operands.front();
    const std::string* output = read.Value("--output");
    const std::string* magnification = read.Value("--magnification");
    const int magnificationPresses = magnification ? *MagnificationPresses(*magnification) : 0;
    const std::string* center = read.Value("--center");
    const auto [centerX, centerY] = center ? *CenterOffset(*center) : std::pair{0, 0};
    const std::string* scaleText = read.Value("--scale");
    const double scale = scaleText ? *PictureScale(*scaleText) : 1.0;
    const bool quiet = read.Has("--quiet");
    const std::string* style = read.Value("--style");
    const bool filled = style != nullptr && *style == "filled";

    OutputFile png(*output, *file, out);
    if (!png.Error().empty()) {
        err << "quilmo-cli: " << png.Error() << '\n';
        return EXIT_FAILED;
    }
    constexpr int kPixels = CANVAS_SIZE / TWIPS_PER_PIXEL;
    // Filled, the load draws no outlines: each polygon is filled on this
    // thread as it is accepted.
    RasterCanvas canvas(kPixels, kPixels, kBackground,
                        filled ? 0 : RasterCanvas::DefaultDrawingThreads(kPixels, kPixels),
                        DRAWING_BATCH_POINTS, scale);
    BlankCanvas blank;
    QuietStatus status;
    CountingBeeper beeper;
    KeptErrors errors;
    ViewerCore core(filled ? static_cast<Canvas&>(blank) : canvas, status, beeper, errors);
    core.InitWindow();
    // The view is set the way a user sets it, with the window's buttons.
    for (int k = 0; k < magnificationPresses; ++k) {
        core.StepMagnification();
    }
    for (int k = 0; k < std::abs(centerX) / CENTER_STEP; ++k) {
        centerX > 0 ? core.MoveCenterRight() : core.MoveCenterLeft();
    }
    for (int k = 0; k < std::abs(centerY) / CENTER_STEP; ++k) {
        centerY > 0 ? core.MoveCenterDown() : core.MoveCenterUp();
    }
    PointListColors colors;
    std::optional<PolygonFill> fill;
    std::optional<FilledPolygons> filling;
    if (filled) {
        if (const auto error = colors.Open(*file)) {
            err << "quilmo-cli: " << error->Message() << '\n';
            return EXIT_FAILED;
        }
        fill.emplace(canvas);
        filling.emplace(*fill, colors, core.Settings());
    }
    LoadProgress progress(err, ProgressTerminal() && !quiet, *file, filling ? &*filling : nullptr);
    core.SetPolygonListener(&progress);
    core.SetLoadProgress(progress.Port());
    const auto error = LoadAsWindowDoes(core, errors, *file, err);
    progress.End();
    if (error) {
        err << "quilmo-cli: " << *error << '\n';
        return EXIT_FAILED;
    }
    // The drawing threads may still be at the load's last lines; where they
    // run out of memory, so did the load.
    try {
        canvas.Pixels();
    } catch (const std::bad_alloc&) {
        err << "quilmo-cli: " << MemoryError{core.Text(Field::Label1), "loading"}.Message() << '\n';
        return EXIT_FAILED;
    }

    return WritePngFile(canvas, png, err);
}

}  // namespace quilmo::cli
