// quilmo-cli export: every polygon a load finds, as a Wavefront OBJ file with
// its material file or as a glTF 2.0 binary file, so that a model can be
// taken into other tools with its parts and its colors.
#include <sys/stat.h>

#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "GlbWriter.h"
#include "ObjWriter.h"
#include "OutputFile.h"
#include "Progress.h"
#include "cli/Commands.h"
#include "cli/HeadlessPorts.h"
#include "cli/ModelColors.h"
#include "cli/Options.h"
#include "ui/ViewerCore.h"

namespace quilmo::cli {

namespace {

// A path for a comment, on one line.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20) {
            c = '?';
        }
    }
    return text;
}

bool EndsWith(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) {
        return false;
    }
    for (std::size_t k = 0; k < end.size(); ++k) {
        char c = text[text.size() - end.size() + k];
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (c != end[k]) {
            return false;
        }
    }
    return true;
}

// The material file beside OUT: its ".obj" for ".mtl". None for standard
// output, a device, FIFO or socket, or a name that does not end in ".obj",
// which get the OBJ text alone, so that no other name is ever made beside
// what the user named.
std::optional<std::string> MaterialPathFor(const std::string& out) {
    if (out == "-") {
        return std::nullopt;
    }
    struct ::stat status {};
    if (::stat(out.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    const std::size_t slash = out.rfind('/');
    const std::string_view name =
        std::string_view(out).substr(slash == std::string::npos ? 0 : slash + 1);
    if (EndsWith(name, ".obj") && name.size() > 4) {
        return out.substr(0, out.size() - 4) + ".mtl";
    }
    return std::nullopt;
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct Headless {
    BlankCanvas canvas;
    QuietStatus status;
    CountingBeeper beeper;
    KeptErrors errors;
};

// One load of FILE, each polygon told to `listener`, with the progress line.
// The core is kept for what it found.
std::optional<std::string> Load(ViewerCore& core, Headless& ports, const std::string& file,
                                PolygonListener& listener, bool quiet, std::ostream& err) {
    LoadProgress progress(err, ProgressTerminal() && !quiet, file, &listener);
    core.SetPolygonListener(&progress);
    core.SetLoadProgress(progress.Port());
    core.InitWindow();
    auto error = LoadAsWindowDoes(core, ports.errors, file, err);
    progress.End();
    core.SetPolygonListener(nullptr);
    core.SetLoadProgress(nullptr);
    return error;
}

int Failed(std::ostream& err, const std::string& message) {
    err << "quilmo-cli: " << message << '\n';
    return EXIT_FAILED;
}

int ExportObj(const std::string& file, const std::string& output, bool quiet, std::ostream& out,
              std::ostream& err) {
    // The material file is tried before the load, so that one that cannot be
    // written is said at once, but made only once OUT is in place: a signal
    // can then find at most one temporary file to remove.
    const std::optional<std::string> mtlPath = MaterialPathFor(output);
    if (mtlPath) {
        const OutputFile tried(*mtlPath, file, out);
        if (!tried.Error().empty()) {
            return Failed(err, tried.Error());
        }
    }
    OutputFile obj(output, file, out);
    if (!obj.Error().empty()) {
        return Failed(err, obj.Error());
    }
    PointListColors colors;
    if (const auto error = colors.Open(file)) {
        return Failed(err, error->Message());
    }
    std::string header = "# QUILMO export of " + OneLine(file) + "\n# " + std::string(UNIT_NOTE) +
                         "\n# Axes: in the window's picture +X runs left, +Y up, +Z toward the "
                         "viewer\n";
    if (mtlPath) {
        header += "mtllib " + OneLine(BaseName(*mtlPath)) + "\n";
    }
    Headless ports;
    ViewerCore core(ports.canvas, ports.status, ports.beeper, ports.errors);
    ObjWriter writer(obj.Stream(), header, colors);
    if (const auto error = Load(core, ports, file, writer, quiet, err)) {
        return Failed(err, *error);
    }
    writer.Finish(core.Count());
    if (!obj.Commit()) {
        return Failed(err, obj.Error());
    }
    if (mtlPath) {
        OutputFile mtl(*mtlPath, file, out);
        if (!mtl.Error().empty()) {
            return Failed(err, mtl.Error());
        }
        mtl.Stream() << MtlText(OneLine(file), writer.ColorsUsed());
        if (!mtl.Commit()) {
            return Failed(err, mtl.Error());
        }
    }
    return EXIT_OK;
}

int ExportGlb(const std::string& file, const std::string& output, bool quiet, std::ostream& out,
              std::ostream& err) {
    OutputFile glb(output, file, out);
    if (!glb.Error().empty()) {
        return Failed(err, glb.Error());
    }
    PointListColors colors;
    if (const auto error = colors.Open(file)) {
        return Failed(err, error->Message());
    }
    // The first load counts what each point list gives, and its index the
    // polygons' offsets; the file's head is written from them before the
    // second load writes the points and indices.
    std::vector<ListSummary> lists;
    {
        Headless ports;
        ViewerCore core(ports.canvas, ports.status, ports.beeper, ports.errors);
        GlbLists counting(colors);
        if (const auto error = Load(core, ports, file, counting, quiet, err)) {
            return Failed(err, *error);
        }
        counting.Finish();
        lists = counting.Summaries();
        if (!WriteGlbHead(glb.Stream(), BaseName(file), lists, core.Index())) {
            return Failed(err, "\"" + core.Text(Field::Label1) +
                                   "\": its polygons give more than the 4 GiB a glTF binary file "
                                   "can hold; export it as OBJ");
        }
    }
    PointListColors again;
    if (const auto error = again.Open(file)) {
        return Failed(err, error->Message());
    }
    Headless ports;
    ViewerCore core(ports.canvas, ports.status, ports.beeper, ports.errors);
    GlbLists writing(again, glb.Stream(), lists);
    std::ostringstream warnings;  // said once, by the first load
    if (const auto error = Load(core, ports, file, writing, true, warnings)) {
        return Failed(err, *error);
    }
    if (!writing.Finish()) {
        return Failed(err, "\"" + core.Text(Field::Label1) + "\" changed while it was exported");
    }
    if (!glb.Commit()) {
        return Failed(err, glb.Error());
    }
    return EXIT_OK;
}

}  // namespace

int RunExport(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    const CommandSpec& tool = Command("export");
    const ReadArguments read = ReadCommandArguments(tool, arguments);
    if (const auto status = HelpOrErrorOfFileToOutput(tool, read, "OUT.obj", out, err)) {
        return *status;
    }
    const std::string& file = read.operands.front();
    const std::string* output = read.Value("--output");
    const bool quiet = read.Has("--quiet");
    const std::string* format = read.Value("--format");
    const bool glb = format ? *format == "glb" : EndsWith(*output, ".glb");
    return glb ? ExportGlb(file, *output, quiet, out, err)
               : ExportObj(file, *output, quiet, out, err);
}

}  // namespace quilmo::cli
