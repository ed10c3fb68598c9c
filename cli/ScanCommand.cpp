// quilmo-cli scan: loads a file as the window would and reports, for a person,
// what the window's status fields would show.
#include <iomanip>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

#include "BatchScan.h"
#include "FileIdentity.h"
#include "Progress.h"
#include "cli/Commands.h"
#include "cli/HeadlessPorts.h"
#include "cli/Json.h"
#include "cli/Options.h"
#include "ui/ViewerCore.h"

namespace quilmo::cli {

namespace {

// Prints one line per polygon as the load accepts it, after the path and the
// table's head; nothing is printed before the file is open.
class PolygonLister : public PolygonListener {
  public:
    PolygonLister(std::ostream& out, const ViewerCore& core, bool terminal)
        : out_(out), core_(core), terminal_(terminal) {}
    void PolygonAccepted(const AcceptedPolygon& polygon) override {
        Start();
        out_ << std::setw(5) << polygon.Number << std::setw(12) << polygon.PointListOffset
             << std::setw(12) << polygon.PolygonOffset << std::setw(10) << polygon.VertexCount
             << ' ';
        for (std::int16_t k = 1; k <= polygon.VertexCount; ++k) {
            out_ << ' ' << (*polygon.Vertices)[static_cast<std::size_t>(k)];
        }
        out_ << '\n';
    }
    // The path and the table's head, once.
    void Start() {
        if (!started_) {
            out_ << TerminalText(core_.Text(Field::Label1), terminal_) << '\n'
                 << "  No.  Addr. Pts.  Addr. Poly  Vertices  Indices\n";
            started_ = true;
        }
    }

  private:
    std::ostream& out_;
    const ViewerCore& core_;
    const bool terminal_;
    bool started_ = false;
};

}  // namespace

int RunScan(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    // A path or argument goes to a terminal as TerminalText shows it, to a
    // pipe or a file as it is.
    const bool outTerminal = OutputTerminal();
    const bool errTerminal = ProgressTerminal();
    const CommandSpec& tool = Command("scan");
    const ReadArguments read = ReadCommandArguments(tool, arguments);
    if (const auto status = HelpOrError(tool, read, out, err)) {
        return *status;
    }
    const bool list = read.Has("--list");
    const bool json = read.Has("--json");
    const bool quiet = read.Has("--quiet");
    const std::vector<std::string>& targets = read.operands;
    if (targets.empty()) {
        return UsageError(tool, "no FILE given", err);
    }
    if (json) {
        return RunJsonScan(targets, list, out, err, errTerminal && !quiet, outTerminal);
    }
    if (targets.size() > 1) {
        return UsageError(
            tool, "unexpected argument '" + TerminalText(targets[1], errTerminal) + "'", err);
    }
    if (const auto refusal = StandardOutputRefusal({targets.front()})) {
        err << "quilmo-cli: refusing to write standard output: "
            << TerminalText(*refusal, errTerminal) << '\n';
        return EXIT_FAILED;
    }
    const std::optional<std::string> file = targets.front();

    BlankCanvas canvas;
    QuietStatus status;
    CountingBeeper beeper;
    KeptErrors errors;
    ViewerCore core(canvas, status, beeper, errors);
    PolygonLister lister(out, core, outTerminal);
    LoadProgress progress(err, errTerminal && !quiet, *file, list ? &lister : nullptr);
    // The progress line and the list follow the polygons as they are found;
    // without either, the load only counts them.
    if (list || progress.Port() != nullptr) {
        core.SetPolygonListener(&progress);
    }
    core.SetLoadProgress(progress.Port());
    core.SetWatched(false);
    core.SetRecallsFollow(false);

    core.InitWindow();
    std::ostringstream warnings;  // shown once the progress line is cleared
    const auto error = LoadAsWindowDoes(core, errors, *file, warnings);
    progress.End();
    std::istringstream warned(warnings.str());
    for (std::string warning; std::getline(warned, warning);) {
        err << TerminalText(warning, errTerminal) << '\n';
    }
    if (error) {
        err << "quilmo-cli: " << TerminalText(*error, errTerminal) << '\n';
        return EXIT_FAILED;
    }

    // Numbers carry their own leading blank; names get one.
    const auto field = [&](Field which) {
        const std::string& text = core.Text(which);
        out << FieldCaption(which) << (text.empty() || text[0] == ' ' ? "" : " ")
            << TerminalText(text, outTerminal) << '\n';
    };
    if (list) {
        lister.Start();  // a file without polygons lists none
        out << '\n';
    } else {
        out << TerminalText(core.Text(Field::Label1), outTerminal) << '\n';
    }
    out << "Polygons found: " << core.Count() << '\n';
    for (const Field which :
         {Field::Label2, Field::Label3, Field::Label7, Field::Label11, Field::Label13}) {
        field(which);
    }
    return EXIT_OK;
}

}  // namespace quilmo::cli
