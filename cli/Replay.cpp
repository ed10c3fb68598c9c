// quilmo-cli replay: window operations run in order on one fresh core, one
// JSON object per line for the state after each.
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>

#include "cli/Commands.h"
#include "cli/HeadlessPorts.h"
#include "cli/Json.h"
#include "cli/RecordingCanvas.h"
#include "ui/ViewerCore.h"

namespace quilmo::cli {

namespace {

constexpr const char* kReplayUsage =
    "Usage: quilmo-cli replay [--] STEP...\n"
    "\n"
    "Runs window operations in order on one fresh viewer and prints one JSON\n"
    "object per line: first the state after start-up (\"step\":\"start\"), then the\n"
    "state after each step.\n"
    "\n"
    "Steps:\n"
    "  choose=PATH   click on a file: PATH becomes the path field\n"
    "  load          load the file that the path field names\n"
    "  next          \"Next Poly\"\n"
    "  prev          \"Prev. Poly\"\n"
    "  show=TEXT     type TEXT into the polygon number box, then \"< Show\"\n"
    "  clear         \"Clear\"\n"
    "  magnif        \"Magnif >\"\n"
    "  right, left, up, down, reset\n"
    "                \"R\", \"L\", \"U\", \"D\", \"RST CTR\"\n"
    "\n"
    "Each line has the keys step, fields, count, current, navigation_enabled,\n"
    "beeps, erased, outlines, and error on a step that could not run.\n"
    "Exit status: 0 when every step ran, 1 when a step reported an error,\n"
    "2 for a usage error.\n";

using Step = std::function<void(ViewerCore&)>;

std::optional<Step> ParseStep(const std::string& text) {
    const auto withValue = [&](std::string_view prefix) -> std::optional<std::string> {
        if (text.rfind(prefix, 0) == 0) {
            return text.substr(prefix.size());
        }
        return std::nullopt;
    };
    if (auto path = withValue("choose=")) {
        return [path = *path](ViewerCore& core) { core.ChooseFile(path); };
    }
    if (auto typed = withValue("show=")) {
        return [typed = *typed](ViewerCore& core) { core.Show(typed); };
    }
    static const std::pair<const char*, void (ViewerCore::*)()> kPlain[] = {
        {"load", &ViewerCore::Scan},
        {"next", &ViewerCore::Next},
        {"prev", &ViewerCore::Previous},
        {"clear", &ViewerCore::ClearView},
        {"magnif", &ViewerCore::StepMagnification},
        {"right", &ViewerCore::MoveCenterRight},
        {"left", &ViewerCore::MoveCenterLeft},
        {"up", &ViewerCore::MoveCenterUp},
        {"down", &ViewerCore::MoveCenterDown},
        {"reset", &ViewerCore::ResetCenter},
    };
    for (const auto& [name, operation] : kPlain) {
        if (text == name) {
            return [operation = operation](ViewerCore& core) { (core.*operation)(); };
        }
    }
    return std::nullopt;
}

const char* ColorName(OutlineColor color) {
    if (color == SCAN_COLOR) {
        return "red";
    }
    if (color == NEXT_COLOR) {
        return "blue";
    }
    if (color == PREV_COLOR) {
        return "green";
    }
    return "black";
}

std::string StateLine(const std::string& step, const ViewerCore& core, int beeps,
                      const RecordingCanvas& canvas, const std::optional<std::string>& error) {
    std::ostringstream line;
    line << "{\"step\":" << JsonString(step) << ",\"fields\":{";
    bool first = true;
    for (const Field field : ALL_FIELDS) {
        line << (first ? "" : ",") << JsonString(FieldName(field)) << ':'
             << JsonString(core.Text(field));
        first = false;
    }
    line << "},\"count\":" << core.Count() << ",\"current\":" << core.Current()
         << ",\"navigation_enabled\":" << (core.NavigationEnabled() ? "true" : "false")
         << ",\"beeps\":" << beeps << ",\"erased\":" << (canvas.Erased() ? "true" : "false")
         << ",\"outlines\":[";
    first = true;
    for (const RecordedOutline& outline : canvas.Outlines()) {
        line << (first ? "" : ",") << "{\"color\":\"" << ColorName(outline.Color)
             << "\",\"points\":[";
        for (std::size_t i = 0; i < outline.Points.size(); ++i) {
            line << (i == 0 ? "[" : ",[") << JsonNumber(outline.Points[i].x) << ','
                 << JsonNumber(outline.Points[i].y) << ']';
        }
        line << "]}";
        first = false;
    }
    line << ']';
    if (error) {
        line << ",\"error\":" << JsonString(*error);
    }
    line << '}';
    return line.str();
}

}  // namespace

int RunReplay(const Arguments& arguments, std::ostream& out, std::ostream& err, WalkMethod method) {
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        out << kReplayUsage;
        return EXIT_OK;
    }
    // "--" ends the options (there are none but --help), as in every command.
    Arguments stepTexts = arguments;
    if (!stepTexts.empty() && stepTexts.front() == "--") {
        stepTexts.erase(stepTexts.begin());
    }
    std::vector<Step> steps;
    for (const std::string& argument : stepTexts) {
        auto step = ParseStep(argument);
        if (!step) {
            err << "quilmo-cli replay: unknown step '" << argument << "'\n\n" << kReplayUsage;
            return EXIT_USAGE;
        }
        steps.push_back(std::move(*step));
    }

    RecordingCanvas canvas;
    QuietStatus status;
    CountingBeeper beeper;
    KeptErrors errors;
    ViewerCore core(canvas, status, beeper, errors);
    core.SetWalkMethod(method);

    core.InitWindow();
    out << StateLine("start", core, beeper.count, canvas, std::nullopt) << '\n';

    int exitStatus = EXIT_OK;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        canvas.StartStep();
        beeper.count = 0;
        errors.last.reset();
        steps[i](core);
        if (errors.last) {
            // The refusal is on the step's line too; stderr is where a person
            // running a script looks for it.
            err << "quilmo-cli replay: step " << i + 1 << " (" << stepTexts[i]
                << "): " << *errors.last << '\n';
            exitStatus = EXIT_FAILED;
        }
        out << StateLine(stepTexts[i], core, beeper.count, canvas, errors.last) << '\n';
    }
    return exitStatus;
}

}  // namespace quilmo::cli
