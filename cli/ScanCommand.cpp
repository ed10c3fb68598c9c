// quilmo-cli scan: loads a file as the window would and reports, for a person,
// what the window's status fields would show.
#include <iomanip>
#include <optional>
#include <ostream>
#include <vector>

#include "BatchScan.h"
#include "Progress.h"
#include "cli/Commands.h"
#include "cli/HeadlessPorts.h"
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
    "           indices). Files are loaded several at once.\n"
    "  --quiet  no progress line: without it, a load (or a batch) that runs for\n"
    "           more than half a second on a terminal shows how far it has come\n"
    "           on standard error, and clears the line at its end\n"
    "  --       ends the options: a FILE may then start with '-'\n"
    "\n"
    "Exit status: 0 when the file (with --json: every file) was loaded, 1 when\n"
    "one could not be opened, a load ran out of memory or standard output\n"
    "could not be written, 2 for a usage error.\n";

// Prints one line per polygon as the load accepts it, after the path and the
// table's head; nothing is printed before the file is open.
class PolygonLister : public PolygonListener {
  public:
    PolygonLister(std::ostream& out, const ViewerCore& core) : out_(out), core_(core) {}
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
            out_ << core_.Text(Field::Label1) << '\n'
                 << "  No.  Addr. Pts.  Addr. Poly  Vertices  Indices\n";
            started_ = true;
        }
    }

  private:
    std::ostream& out_;
    const ViewerCore& core_;
    bool started_ = false;
};

}  // namespace

int RunScan(const Arguments& arguments, std::ostream& out, std::ostream& err) {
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
            err << "quilmo-cli scan: unexpected argument '" << argument << "'\n\n" << kScanUsage;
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
        return RunJsonScan(targets, list, out, err, ProgressTerminal() && !quiet);
    }
    if (targets.size() > 1) {
        err << "quilmo-cli scan: unexpected argument '" << targets[1] << "'\n\n" << kScanUsage;
        return EXIT_USAGE;
    }
    const std::optional<std::string> file = targets.front();

    BlankCanvas canvas;
    QuietStatus status;
    CountingBeeper beeper;
    KeptErrors errors;
    ViewerCore core(canvas, status, beeper, errors);
    PolygonLister lister(out, core);
    LoadProgress progress(err, ProgressTerminal() && !quiet, *file, list ? &lister : nullptr);
    core.SetPolygonListener(&progress);

    core.InitWindow();
    const auto error = LoadAsWindowDoes(core, errors, *file, err);
    progress.End();
    if (error) {
        err << "quilmo-cli: " << *error << '\n';
        return EXIT_FAILED;
    }

    // Numbers carry their own leading blank; names get one.
    const auto field = [&](Field which) {
        const std::string& text = core.Text(which);
        out << FieldCaption(which) << (text.empty() || text[0] == ' ' ? "" : " ") << text << '\n';
    };
    if (list) {
        lister.Start();  // a file without polygons lists none
        out << '\n';
    } else {
        out << core.Text(Field::Label1) << '\n';
    }
    out << "Polygons found: " << core.Count() << '\n';
    for (const Field which :
         {Field::Label2, Field::Label3, Field::Label7, Field::Label11, Field::Label13}) {
        field(which);
    }
    return EXIT_OK;
}

}  // namespace quilmo::cli
