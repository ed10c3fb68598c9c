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
#include "ui/ViewerCore.h"

namespace quilmo::cli {

namespace {

constexpr const char* kScanUsage =
    "Usage: quilmo-cli scan [--list] [--quiet] [--] FILE\n"
    "       quilmo-cli scan --json [--list] [--quiet] [--] FILE|FOLDER...\n"
    "\n"
    "Loads FILE as the viewer's window does and prints the number of polygons\n"
    "found and the status fields with their captions.\n"
    "\n"
    "  --list   also print one line per polygon, as the load finds it, before\n"
    "           the fields: its number, the offsets of its point list and of its\n"
    "           polygon record, its vertex count and its vertex indices\n"
    "  --json   print one JSON object per line for each FILE, and for each file\n"
    "           below a FOLDER whose name matches *.mdl in any letter case (in\n"
    "           sorted order, links to folders not followed), in the order\n"
    "           given: path, polygons, fields (the status fields by control\n"
    "           name), limit_reached where the load reached the polygon limit,\n"
    "           error for a file that cannot be loaded; with --list also list,\n"
    "           one entry per polygon (number, point_list, polygon, vertices,\n"
    "           indices). A folder below that cannot be opened or read gives a\n"
    "           line of its own with path and error. Files are loaded several\n"
    "           at once.\n"
    "  --quiet  no progress line: without it, a load (or a batch) that runs for\n"
    "           more than half a second on a terminal shows how far it has come\n"
    "           on standard error, and clears the line at its end\n"
    "  --       ends the options: a FILE may then start with '-'\n"
    "\n"
    "On a terminal, control characters in names are shown escaped (\\e, \\xHH).\n"
    "\n"
    "Exit status: 0 when the file (with --json: every file) was loaded, 1 when\n"
    "one (or a folder) could not be opened, a load ran out of memory or\n"
    "standard output could not be written, 2 for a usage error.\n";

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
    bool list = false;
    bool json = false;
    bool quiet = false;
    std::vector<std::string> targets;
    bool options = true;  // until "--"
    for (const std::string& argument : arguments) {
        if (options && argument == "--") {
            options = false;
            continue;
        }
        if (options && (argument == "--help" || argument == "-h")) {
            out << kScanUsage;
            return EXIT_OK;
        }
        if (options && argument == "--list") {
            list = true;
        } else if (options && argument == "--json") {
            json = true;
        } else if (options && argument == "--quiet") {
            quiet = true;
        } else if (options && argument.rfind("--", 0) == 0) {
            err << "quilmo-cli scan: unexpected argument '" << TerminalText(argument, errTerminal)
                << "'\n\n"
                << kScanUsage;
            return EXIT_USAGE;
        } else {
            targets.push_back(argument);
        }
    }
    if (targets.empty()) {
        err << "quilmo-cli scan: no FILE given\n\n" << kScanUsage;
        return EXIT_USAGE;
    }
    if (json) {
        return RunJsonScan(targets, list, out, err, errTerminal && !quiet, outTerminal);
    }
    if (const auto refusal = StandardOutputRefusal({targets.front()})) {
        err << "quilmo-cli: refusing to write standard output: "
            << TerminalText(*refusal, errTerminal) << '\n';
        return EXIT_FAILED;
    }
    if (targets.size() > 1) {
        err << "quilmo-cli scan: unexpected argument '" << TerminalText(targets[1], errTerminal)
            << "'\n\n"
            << kScanUsage;
        return EXIT_USAGE;
    }
    const std::optional<std::string> file = targets.front();

    BlankCanvas canvas;
    QuietStatus status;
    CountingBeeper beeper;
    KeptErrors errors;
    ViewerCore core(canvas, status, beeper, errors);
    PolygonLister lister(out, core, outTerminal);
    LoadProgress progress(err, errTerminal && !quiet, *file, list ? &lister : nullptr);
    core.SetPolygonListener(&progress);
    core.SetLoadProgress(progress.Port());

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
