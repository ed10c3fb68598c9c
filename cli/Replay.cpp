// quilmo-cli replay: window operations run in order on one fresh core, one
// JSON object per line for the state after each.
#include <functional>
#include <optional>
#include <ostream>

#include "FileIdentity.h"
#include "cli/Commands.h"
#include "cli/HeadlessPorts.h"
#include "cli/Json.h"
#include "cli/Options.h"
#include "cli/RecordingCanvas.h"
#include "ui/ViewerCore.h"

namespace quilmo::cli {

namespace {

using Step = std::function<void(ViewerCore&)>;

// Turns one argument into an operation to run later, or gives nothing if it is no known step. The
// two forms with a value are tried first; the others must match a plain name in full, so "load" is
// a step and "load=" is not.
std::optional<Step> ParseStep(const std::string& text) {
    const auto withValue = [&](std::string_view prefix) -> std::optional<std::string> {
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix. "choose=a.bin" leaves "a.bin"; "choose=" alone leaves an empty value and is
        // still a step.
        if (text.rfind(prefix, 0) == 0) {
            return text.substr(prefix.size());
        }
        return std::nullopt;
    };
    if (auto path = withValue("choose=")) {
        // The closure owns its copy of the path, since it runs after this function has returned.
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
    // A color other than the three above is named black, so the name alone does not prove which
    // color was drawn.
    return "black";
}

// Writes each outline as it is drawn, into the step's line.
class OutlineWriter : public OutlineSink {
  public:
    explicit OutlineWriter(std::ostream& out) : out_(out) {}
    void StartLine() { first_ = true; }
    void Outline(const RecordedOutline& outline) override {
        // The comma goes before each outline but the line's first, because nothing here knows
        // whether another outline will follow.
        std::string text = first_ ? "{\"color\":\"" : ",{\"color\":\"";
        text += ColorName(outline.Color);
        text += "\",\"points\":[";
        for (std::size_t i = 0; i < outline.Points.size(); ++i) {
            text += i == 0 ? "[" : ",[";
            text += JsonNumber(outline.Points[i].x);
            text += ',';
            text += JsonNumber(outline.Points[i].y);
            text += ']';
        }
        text += "]}";
        out_ << text;
        first_ = false;
    }

  private:
    std::ostream& out_;
    bool first_ = true;
};

// The line of a step up to its outlines, which follow as they are drawn.
void StartLine(std::ostream& out, const std::string& step) {
    out << "{\"step\":" << JsonString(step) << ",\"outlines\":[";
}

// The rest of the line: the state after the step.
void EndLine(std::ostream& out, const ViewerCore& core, int beeps, bool erased,
             const KeptErrors& errors) {
    // Closes the outlines array that StartLine left open, so it must come after the step's last
    // outline.
    std::string text = "],\"fields\":{";
    bool first = true;
    for (const Field field : ALL_FIELDS) {
        text += first ? "" : ",";
        text += JsonString(FieldName(field));
        text += ':';
        text += JsonString(core.Text(field));
        first = false;
    }
    text += "},\"count\":" + std::to_string(core.Count());
    text += ",\"current\":" + std::to_string(core.Current());
    text += ",\"navigation_enabled\":";
    text += core.NavigationEnabled() ? "true" : "false";
    text += ",\"beeps\":" + std::to_string(beeps);
    text += ",\"erased\":";
    text += erased ? "true" : "false";
    // This key and the error key are written only when set; a reader must take a missing key as no
    // limit reached or no error.
    if (errors.limit) {
        text += ",\"limit_reached\":true";
    }
    if (errors.last) {
        text += ",\"error\":" + JsonString(*errors.last);
    }
    text += "}\n";
    out << text;
}

}  // namespace

int RunReplay(const Arguments& arguments, std::ostream& out, std::ostream& err,
              PolygonScanner::WalkFunction walk) {
    const CommandSpec& tool = Command("replay");
    const ReadArguments read = ReadCommandArguments(tool, arguments);
    if (const auto status = HelpOrError(tool, read, out, err)) {
        return *status;
    }
    const Arguments& stepTexts = read.operands;
    std::vector<Step> steps;
    // All steps are parsed before the first one runs, so a misspelt last step ends in a usage
    // error with no JSON written.
    for (const std::string& argument : stepTexts) {
        auto step = ParseStep(argument);
        if (!step) {
            return UsageError(tool, "unknown step '" + argument + "'", err);
        }
        steps.push_back(std::move(*step));
    }

    // The paths of all choose steps are gathered, late ones too, because the refusal has to be
    // settled before the first line goes out. 7 is the length of "choose=".
    std::vector<std::string> chosen;
    for (const std::string& argument : stepTexts) {
        if (argument.rfind("choose=", 0) == 0) {
            chosen.push_back(argument.substr(7));
        }
    }
    if (const auto refusal = StandardOutputRefusal(chosen)) {
        err << "quilmo-cli: refusing to write standard output: " << *refusal << '\n';
        return EXIT_FAILED;
    }

    // The canvas keeps a reference to this writer, so the writer is declared first and outlives
    // it.
    OutlineWriter outlines(out);
    RecordingCanvas canvas(outlines);
    QuietStatus status;
    CountingBeeper beeper;
    KeptErrors errors;
    ViewerCore core(canvas, status, beeper, errors);
    core.SetWalk(walk);
    core.SetPolygonLimit(PolygonLimit());

    // The fresh core's state gets a line of its own ahead of the steps, so a run of three steps
    // writes four lines.
    StartLine(out, "start");
    core.InitWindow();
    EndLine(out, core, beeper.count, canvas.Erased(), errors);

    int exitStatus = EXIT_OK;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // The erased mark, the comma state, the beeps and the errors belong to one step; without
        // these resets a failure would be repeated on the later lines. The core itself is not
        // reset, so each step works on the state the one before it left.
        canvas.StartStep();
        outlines.StartLine();
        beeper.count = 0;
        errors.last.reset();
        errors.limit.reset();
        // Each line goes out as its step runs: the outlines as they are drawn.
        StartLine(out, stepTexts[i]);
        steps[i](core);
        // The canvas hands on an outline only when the next one starts, so the step's last outline
        // is still held here. It has to go out before EndLine closes the array; left in the
        // canvas, it would be dropped by the next StartStep.
        canvas.Flush();
        EndLine(out, core, beeper.count, canvas.Erased(), errors);
        if (errors.last) {
            // The refusal is on the step's line too; stderr is where a person
            // running a script looks for it.
            err << "quilmo-cli replay: step " << i + 1 << " (" << stepTexts[i]
                << "): " << *errors.last << '\n';
            // A failed step does not end the run: the later steps still go ahead, and the exit
            // status stays failed even if they succeed.
            exitStatus = EXIT_FAILED;
        }
        // Reaching the limit is only a warning and leaves the exit status as it was.
        if (errors.limit) {
            err << "quilmo-cli replay: step " << i + 1 << " (" << stepTexts[i]
                << "): warning: " << *errors.limit << '\n';
        }
    }
    return exitStatus;
}

}  // namespace quilmo::cli
