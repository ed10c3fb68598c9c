/*
 * Turns the process's arguments into one call: the first word is answered here or looked up with
 * FindCommand, and the tool found gets the rest and gives the exit status. RunCli is the outermost
 * frame, where memory that runs out in a command becomes a failed status with a message. The
 * polygon limit is one value for the whole process and holds until it is set again.
 */
#include "cli/Commands.h"

#include <new>
#include <ostream>

#include "cli/Options.h"

namespace quilmo::cli {

namespace {

int RunCommand(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    if (arguments.empty()) {
        err << MainUsage();
        return EXIT_USAGE;
    }
    const std::string& command = arguments.front();
    if (command == "--help" || command == "-h" || command == "help") {
        out << MainUsage();
        return EXIT_OK;
    }
    if (command == "--version") {
        out << "quilmo-cli " QUILMO_VERSION "\n";
        return EXIT_OK;
    }
    if (const CommandSpec* tool = FindCommand(command)) {
        // The tool gets its arguments without its own name: {"scan", "a"} runs scan with {"a"}.
        return tool->run(Arguments(arguments.begin() + 1, arguments.end()), out, err);
    }
    err << "quilmo-cli: unknown " << (command.starts_with('-') ? "option" : "command") << " '"
        << command << "'\n\n"
        << MainUsage();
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
