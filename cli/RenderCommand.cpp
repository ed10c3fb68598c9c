// quilmo-cli render: the canvas after a load, as a PNG picture. It draws by
// the same line rule as the window's Picture1, so the picture has exactly the
// pixels that the window shows after the same load.
#include <charconv>
#include <new>
#include <ostream>

#include "OutputFile.h"
#include "PngFile.h"
#include "Progress.h"
#include "cli/Commands.h"
#include "cli/HeadlessPorts.h"
#include "ui/ViewerCore.h"
#include "view/Projector.h"
#include "view/RasterCanvas.h"

namespace quilmo::cli {

namespace {

const std::string kRenderUsage =
    std::string(
        "Usage: quilmo-cli render FILE -o OUT.png [--magnification M] [--center X,Y]\n"
        "                         [--scale F]\n"
        "\n"
        "Loads FILE as the viewer's window does and writes the canvas as a PNG picture\n"
        "of the canvas's size in pixels: every polygon found, in red, on white.\n"
        "\n"
        "  -o, --output OUT.png   the picture to write; '-' for standard output\n"
        "  --quiet                no progress line on standard error (shown on a\n"
        "                         terminal once the load has run half a second)\n"
        "  --magnification M      one of 0.5, 1, 2, ... 10, as \"Magnif >\" sets it\n"
        "                         (default 1)\n"
        "  --center X,Y           the center offset in twips, each from -31000 to 31000\n"
        "                         in steps of 1000, as \"R\", \"L\", \"U\", \"D\" set it;\n"
        "                         positive X moves the picture right, positive Y down\n"
        "                         (default 0,0)\n"
        "  --scale F              the picture of a screen of device pixel ratio F, from\n"
        "                         1 to 8 (1.25, 1.5, 2, ...): 473 F pixels square, the\n"
        "                         same lines one pixel wide at the finer grid (default 1)\n"
        "  --                     ends the options: a FILE may then start with '-'\n"
        "\n") +
    OUTPUT_RULES +
    "\n"
    "Exit status: 0 when the picture was written, 1 when FILE could not be\n"
    "opened, OUT could not be written, memory ran out or an argument is wrong.\n"
    "On failure or interruption no output file is left behind.\n";

// The canvas background of the usual desktop scheme: the window color, white.
constexpr raster::Rgb kBackground = 0xffffffff;

std::optional<int> ParseInt(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> ParseCenterOffset(std::string_view text) {
    const auto value = ParseInt(text);
    if (!value || *value % CENTER_STEP != 0 || *value < -CENTER_LIMIT || *value > CENTER_LIMIT) {
        return std::nullopt;
    }
    return value;
}

// The presses of "Magnif >" that reach the magnification from 1, if any do.
std::optional<int> MagnificationPresses(const std::string& text) {
    double wanted = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), wanted);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    ViewSettings settings;
    for (int presses = 0; presses < 11; ++presses) {
        if (static_cast<double>(settings.Magnification) == wanted) {
            return presses;
        }
        settings.StepMagnification();
    }
    return std::nullopt;
}

// Device pixel ratios that a screen has.
constexpr double kLargestScale = 8.0;

std::optional<double> ParseScale(const std::string& text) {
    double scale = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scale);
    if (error != std::errc() || end != text.data() + text.size() || !(scale >= 1.0) ||
        scale > kLargestScale) {
        return std::nullopt;
    }
    return scale;
}

int Fail(std::ostream& err, const std::string& message, bool usage = false) {
    err << "quilmo-cli render: " << message << '\n';
    if (usage) {
        err << '\n' << kRenderUsage;
    }
    return EXIT_FAILED;
}

}  // namespace

int RunRender(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    std::optional<std::string> file, output;
    int magnificationPresses = 0;
    int centerX = 0, centerY = 0;
    double scale = 1.0;
    bool quiet = false;
    bool options = true;  // until "--"
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (options && argument == "--") {
            options = false;
            continue;
        }
        if (!options) {
            if (file) {
                return Fail(err, "unexpected argument '" + argument + "'", true);
            }
            file = argument;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            out << kRenderUsage;
            return EXIT_OK;
        }
        if (argument == "--quiet") {
            quiet = true;
            continue;
        }
        const bool takesValue = argument == "-o" || argument == "--output" ||
                                argument == "--magnification" || argument == "--center" ||
                                argument == "--scale";
        if (takesValue && i + 1 == arguments.size()) {
            return Fail(err, argument + " needs a value", true);
        }
        if (argument == "-o" || argument == "--output") {
            output = arguments[++i];
        } else if (argument == "--magnification") {
            const auto presses = MagnificationPresses(arguments[++i]);
            if (!presses) {
                return Fail(err, "magnification '" + arguments[i] +
                                     "' is not one of 0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10");
            }
            magnificationPresses = *presses;
        } else if (argument == "--scale") {
            const auto parsed = ParseScale(arguments[++i]);
            if (!parsed) {
                return Fail(err, "scale '" + arguments[i] + "' is not a number from 1 to 8");
            }
            scale = *parsed;
        } else if (argument == "--center") {
            const std::string& value = arguments[++i];
            const std::size_t comma = value.find(',');
            const auto x = ParseCenterOffset(std::string_view(value).substr(0, comma));
            const auto y = comma == std::string::npos
                               ? std::nullopt
                               : ParseCenterOffset(std::string_view(value).substr(comma + 1));
            if (!x || !y) {
                return Fail(err, "center '" + value +
                                     "' is not X,Y with each a multiple of 1000 from -31000 "
                                     "to 31000");
            }
            centerX = *x;
            centerY = *y;
        } else if ((argument.size() > 1 && argument[0] == '-') || file) {
            return Fail(err, "unexpected argument '" + argument + "'", true);
        } else {
            file = argument;
        }
    }
    if (!file || !output) {
        return Fail(err, file ? "no -o OUT.png given" : "no FILE given", true);
    }

    OutputFile png(*output, *file, out);
    if (!png.Error().empty()) {
        err << "quilmo-cli: " << png.Error() << '\n';
        return EXIT_FAILED;
    }
    constexpr int kPixels = CANVAS_SIZE / TWIPS_PER_PIXEL;
    RasterCanvas canvas(kPixels, kPixels, kBackground,
                        RasterCanvas::DefaultDrawingThreads(kPixels, kPixels), DRAWING_BATCH_POINTS,
                        scale);
    QuietStatus status;
    CountingBeeper beeper;
    KeptErrors errors;
    ViewerCore core(canvas, status, beeper, errors);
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
    LoadProgress progress(err, ProgressTerminal() && !quiet, *file);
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
