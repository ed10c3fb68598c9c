#include "cli/Commands.h"

#include <new>
#include <ostream>

namespace quilmo::cli {

namespace {

constexpr const char* kUsage =
    "Usage: quilmo-cli COMMAND [ARGUMENTS]\n"
    "\n"
    "The QUILMO MDL file viewer without a window.\n"
    "\n"
    "Commands:\n"
    "  replay STEP...      run window operations in order, one JSON line per step\n"
    "  scan [--list] FILE  load FILE and print the polygons found and the status fields\n"
    "  scan --json FILE|FOLDER...\n"
    "                      one JSON line per file: its polygons and status fields\n"
    "  render FILE -o OUT.png [--magnification M] [--center X,Y]\n"
    "                      write the canvas after loading FILE as a PNG picture\n"
    "  export FILE -o OUT.obj\n"
    "                      write every polygon a load finds as a Wavefront OBJ file\n"
    "  thumbnail [-s SIZE] FILE OUT.png\n"
    "                      write a see-through picture of the outlines, filling SIZE\n"
    "\n"
    "Run 'quilmo-cli COMMAND --help' for a command's arguments.\n";

int RunCommand(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    if (arguments.empty()) {
        err << kUsage;
        return EXIT_USAGE;
    }
    const std::string& command = arguments.front();
    const Arguments rest(arguments.begin() + 1, arguments.end());
    if (command == "--help" || command == "-h" || command == "help") {
        out << kUsage;
        return EXIT_OK;
    }
    if (command == "replay") {
        return RunReplay(rest, out, err);
    }
    if (command == "scan") {
        return RunScan(rest, out, err);
    }
    if (command == "export") {
        return RunExport(rest, out, err);
    }
    if (command == "thumbnail") {
        return RunThumbnail(rest, out, err);
    }
    if (command == "render") {
        return RunRender(rest, out, err);
    }
    err << "quilmo-cli: unknown command '" << command << "'\n\n" << kUsage;
    return EXIT_USAGE;
}

}  // namespace

namespace {
std::int64_t polygonLimit = POLYGON_LIMIT;
}  // namespace

void SetPolygonLimit(std::int64_t limit) {
    polygonLimit = limit;
}

std::int64_t PolygonLimit() {
    return polygonLimit;
}

int RunCli(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    try {
        return RunCommand(arguments, out, err);
    } catch (const std::bad_alloc&) {
        // Temporary files are gone with the commands' frames by now.
        err << "quilmo-cli: out of memory while running " << arguments.front() << '\n';
        return EXIT_FAILED;
    }
}

}  // namespace quilmo::cli
