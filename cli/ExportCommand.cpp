// quilmo-cli export: every polygon a load finds, as a Wavefront OBJ file, so
// that the geometry can be taken into other tools.
#include <ostream>

#include "OutputFile.h"
#include "cli/Commands.h"
#include "cli/HeadlessPorts.h"
#include "ui/ViewerCore.h"
#include "view/OutlineDrawer.h"

namespace quilmo::cli {

namespace {

const std::string kExportUsage =
    std::string(
        "Usage: quilmo-cli export FILE -o OUT.obj\n"
        "       quilmo-cli export -o OUT.obj -- FILE\n"
        "\n"
        "Loads FILE as the viewer's window does and writes every polygon the load\n"
        "finds, in the order found, as a Wavefront OBJ file: a comment line with the\n"
        "polygon's number and the offsets of its point list and polygon record, its\n"
        "vertices as 'v' lines with the raw model coordinates, and one element: 'f'\n"
        "for three or more vertices, 'l' for two, 'p' for one.\n"
        "\n"
        "  -o, --output OUT.obj   the file to write; '-' for standard output\n"
        "  --                     ends the options: a FILE may then start with '-'\n"
        "\n") +
    OUTPUT_RULES +
    "\n"
    "Exit status: 0 when the file was written, 1 when FILE could not be opened,\n"
    "OUT could not be written, memory ran out or an argument is wrong. On\n"
    "failure or interruption no output file is left behind.\n";

// Writes each polygon as the load accepts it, with the coordinates its vertex
// indices name at that moment.
class ObjWriter : public PolygonListener {
  public:
    ObjWriter(std::ostream& out, std::string header) : out_(out), header_(std::move(header)) {}
    // The header goes out with the first polygon, so that a file that cannot
    // be opened writes nothing, not even to standard output.
    void Start() {
        if (!header_.empty()) {
            out_ << header_;
            header_.clear();
        }
    }
    void PolygonAccepted(const AcceptedPolygon& polygon) override {
        Start();
        out_ << "# polygon " << polygon.Number << ": point list at " << polygon.PointListOffset
             << ", polygon record at " << polygon.PolygonOffset << '\n';
        const PointTables& tables = *polygon.Tables;
        for (std::int16_t k = 1; k <= polygon.VertexCount; ++k) {
            const std::int16_t index = (*polygon.Vertices)[static_cast<std::size_t>(k)];
            const std::size_t slot = PointSlot(index, tables.Slots());
            out_ << "v " << tables.RawX(slot) << ' ' << tables.RawY(slot) << ' '
                 << tables.RawZ(slot) << '\n';
        }
        const char* element = polygon.VertexCount >= 3 ? "f" : polygon.VertexCount == 2 ? "l" : "p";
        out_ << element;
        for (std::int16_t k = 1; k <= polygon.VertexCount; ++k) {
            out_ << ' ' << written_ + k;
        }
        out_ << '\n';
        written_ += polygon.VertexCount;
    }

  private:
    std::ostream& out_;
    std::string header_;        // until written
    std::int64_t written_ = 0;  // vertices written so far; OBJ numbers them from 1
};

// A path for the header comment, on one line.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20) {
            c = '?';
        }
    }
    return text;
}

}  // namespace

int RunExport(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    std::optional<std::string> file, output;
    bool options = true;  // until "--"
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (options && argument == "--") {
            options = false;
            continue;
        }
        if (options && (argument == "--help" || argument == "-h")) {
            out << kExportUsage;
            return EXIT_OK;
        }
        if (options && (argument == "-o" || argument == "--output")) {
            if (i + 1 == arguments.size() || output) {
                err << "quilmo-cli export: " << argument << " needs one OUT path\n\n"
                    << kExportUsage;
                return EXIT_FAILED;
            }
            output = arguments[++i];
        } else if ((options && argument.size() > 1 && argument[0] == '-') || file) {
            err << "quilmo-cli export: unexpected argument '" << argument << "'\n\n"
                << kExportUsage;
            return EXIT_FAILED;
        } else {
            file = argument;
        }
    }
    if (!file || !output) {
        err << "quilmo-cli export: " << (file ? "no -o OUT.obj given" : "no FILE given") << "\n\n"
            << kExportUsage;
        return EXIT_FAILED;
    }

    OutputFile obj(*output, *file, out);
    if (!obj.Error().empty()) {
        err << "quilmo-cli: " << obj.Error() << '\n';
        return EXIT_FAILED;
    }
    BlankCanvas canvas;
    QuietStatus status;
    CountingBeeper beeper;
    KeptErrors errors;
    ViewerCore core(canvas, status, beeper, errors);
    ObjWriter writer(obj.Stream(), "# QUILMO export of " + OneLine(*file) + '\n');
    core.SetPolygonListener(&writer);
    core.InitWindow();

    if (const auto error = LoadAsWindowDoes(core, errors, *file, err)) {
        err << "quilmo-cli: " << *error << '\n';
        return EXIT_FAILED;
    }
    writer.Start();
    obj.Stream() << "# polygons: " << core.Count() << '\n';
    if (!obj.Commit()) {
        err << "quilmo-cli: " << obj.Error() << '\n';
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

}  // namespace quilmo::cli
