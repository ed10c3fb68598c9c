/*
 * Turns the arguments of quilmo-cli into options and operands and builds its help texts, both from
 * the rows of kCommands. ReadCommandArguments matches arguments against a command's OptionSpec
 * rows and runs their checks; HelpOrError or HelpOrErrorOfFileToOutput then turns the result into
 * an exit status, or into nothing when the command may go on. The numeric checks call the same
 * public parsers, such as CenterOffset, that give the values, so a value that passed its check
 * also parses.
 */
#include "cli/Options.h"

#include <algorithm>
#include <charconv>
#include <ostream>

#include "OutputFile.h"
#include "view/ViewSettings.h"

namespace quilmo::cli {

namespace {

// Values ------------------------------------------------------------------

std::optional<double> WholeNumber(const std::string& text) {
    // Reads a decimal, not just an integer: "1.25" gives 1.25. The fixed format takes no exponent,
    // so "1e3" stops at the 'e' and is refused below. from_chars also accepts "nan" and "inf",
    // which the callers' comparisons turn away.
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // Parsing has to reach the end of the text; otherwise "2x" would pass as 2 with its tail
    // dropped unnoticed.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Takes digits with an optional '-': from_chars skips no leading blank and accepts no '+', and a
// number beyond the range of int comes back as an error instead of wrapping.
std::optional<int> Integer(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

constexpr int kCenterStep = 1000;
constexpr int kCenterLimit = 31000;

std::optional<int> CenterPart(std::string_view text) {
    const auto value = Integer(text);
    // The remainder keeps the sign of the dividend, so one test serves both sides of zero: -2000
    // leaves 0 and passes, -1500 leaves -500 and is refused. 32000 is a multiple of the step but
    // lies beyond the limit.
    if (!value || *value % kCenterStep != 0 || *value < -kCenterLimit || *value > kCenterLimit) {
        return std::nullopt;
    }
    return value;
}

// This and the checks after it keep to OptionSpec::check: an empty string for a good value,
// otherwise the complete message that ReadCommandArguments stores as the error.
std::string CheckMagnification(const std::string& value) {
    return MagnificationPresses(value)
               ? ""
               : "magnification '" + value + "' is not one of 0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10";
}

std::string CheckCenter(const std::string& value) {
    return CenterOffset(value) ? ""
                               : "center '" + value +
                                     "' is not X,Y with each a multiple of 1000 from -31000 to "
                                     "31000";
}

std::string CheckScale(const std::string& value) {
    return PictureScale(value) ? "" : "scale '" + value + "' is not a number from 1 to 8";
}

std::string CheckSize(const std::string& value) {
    return ThumbnailSize(value) ? "" : "size '" + value + "' is not a whole number from 16 to 1024";
}

std::string CheckBudget(const std::string& value) {
    return BudgetSeconds(value) ? "" : "budget '" + value + "' is not SECONDS from 0 to 86400";
}

// The comparison is exact, so "OBJ" in capitals is refused.
std::string CheckFormat(const std::string& value) {
    return value == "obj" || value == "glb" ? "" : "format '" + value + "' is not obj or glb";
}

std::string CheckStyle(const std::string& value) {
    return value == "filled" || value == "outline"
               ? ""
               : "style '" + value + "' is not filled or outline";
}

// The table ---------------------------------------------------------------

int RunReplayCommand(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    // Has exactly the type of CommandSpec::run, so that its address can stand in the replay row.
    return RunReplay(arguments, out, err);
}

// Shared by the option tables below, so that these switches read alike in every command.
// WriteOption wraps the words anew, so a line break inside a help text counts as a blank there.
constexpr OptionSpec kHelp = {"--help", "-h", "", "print this help and exit"};
constexpr OptionSpec kQuiet = {
    "--quiet", "-q", "",
    "no progress line: without it, a load that runs for more than half a\n"
    "second on a terminal shows how far it has come on standard error, and\n"
    "clears the line at its end"};

// A row with an empty value is a switch. Rows that leave out check get nullptr, and a value they
// take is then accepted as it stands. The help lists options in the order of the rows.
constexpr OptionSpec kScanOptions[] = {
    {"--list", "", "",
     "also print one line per polygon, as the load finds it, before the\n"
     "fields: its number, the offsets of its point list and of its polygon\n"
     "record, its vertex count and its vertex indices"},
    {"--json", "", "",
     "print one JSON object per line for each FILE, and for each file below a\n"
     "FOLDER whose name matches *.mdl in any letter case (sorted, links to\n"
     "folders not followed), in the order given; a folder below that cannot\n"
     "be read gives a line of its own with path and error; files are loaded\n"
     "several at once (the keys: quilmo-cli(1))"},
    kQuiet,
    kHelp,
};

// The ranges named in these texts are enforced by the parsers behind the checks and repeated in
// the checks' messages, so a changed limit has to be changed in all three places.
constexpr OptionSpec kRenderOptions[] = {
    {"--output", "-o", "OUT.png", "the picture to write; '-' for standard output"},
    {"--magnification", "", "M", "one of 0.5, 1, 2, ... 10, as \"Magnif >\" sets it (default 1)",
     CheckMagnification},
    {"--center", "", "X,Y",
     "the center offset in twips, each from -31000 to 31000 in steps of\n"
     "1000, as \"R\", \"L\", \"U\", \"D\" set it; positive X moves the picture\n"
     "right, positive Y down (default 0,0)",
     CheckCenter},
    {"--scale", "", "F",
     "the picture of a screen of device pixel ratio F, from 1 to 8 (1.25,\n"
     "1.5, 2, ...): 473 F pixels square, the same lines one pixel wide at\n"
     "the finer grid (default 1)",
     CheckScale},
    {"--style", "", "STYLE",
     "outline: every polygon a red outline, as the window draws it (the\n"
     "default); filled: each polygon filled in its color, nearer over farther,\n"
     "with a thin darker outline",
     CheckStyle},
    kQuiet,
    kHelp,
};

constexpr OptionSpec kExportOptions[] = {
    {"--output", "-o", "OUT", "the file to write; '-' for standard output"},
    {"--format", "", "FORMAT",
     "obj (Wavefront OBJ and its .mtl beside it) or glb (glTF 2.0 binary);\n"
     "by default glb for an OUT that ends in .glb, obj for any other",
     CheckFormat},
    kQuiet,
    kHelp,
};

constexpr OptionSpec kThumbnailOptions[] = {
    {"--size", "-s", "SIZE", "the picture's width and height in pixels (default 256)", CheckSize},
    {"--budget", "", "SECONDS", "the time the loads may take (default 2; 0: no limit)",
     CheckBudget},
    {"--style", "", "STYLE",
     "filled: each polygon filled in its color, nearer over farther, with a\n"
     "thin darker outline (the default); outline: the window's red outlines",
     CheckStyle},
    kQuiet,
    kHelp,
};

// Steps such as "load" are operands, which leaves only the shared switches here.
constexpr OptionSpec kReplayOptions[] = {
    kQuiet,
    kHelp,
};

// This text and the two after it are strings joined at start-up, and kCommands keeps only views of
// them. They have to stay above kCommands, because objects of one source file are initialized in
// the order of their definitions.
const std::string kRenderAfter =
    std::string("\n") + OUTPUT_RULES +
    "\n"
    "Exit status: 0 when the picture was written, 1 when FILE could not be\n"
    "opened, OUT could not be written or memory ran out, 2 for a usage error.\n"
    "On failure or interruption no output file is left behind.\n";

const std::string kExportAfter =
    std::string("\n") + OUTPUT_RULES +
    "\n"
    "Exit status: 0 when the file was written, 1 when FILE could not be opened,\n"
    "OUT could not be written or memory ran out, 2 for a usage error. On\n"
    "failure or interruption no output file is left behind.\n";

const std::string kThumbnailAfter =
    std::string("\n") + OUTPUT_RULES +
    "An OUT that is an empty file, as thumbnail services make it, is written in\n"
    "place, and is empty again if the picture cannot be written.\n"
    "\n"
    "Exit status: 0 when the picture was written, 1 when FILE could not be\n"
    "opened or has no polygons, OUT could not be written or memory ran out, 2\n"
    "for a usage error.\n";

// Fields go by position, in the order CommandSpec declares them. A new row reaches FindCommand,
// MainUsage and UsageOf without further code. UsageOf puts "quilmo-cli NAME" before the first
// synopsis line only, which is why the second line of scan spells out its own.
const CommandSpec kCommands[] = {
    {"replay", "[--] STEP...", "run window operations in order, one JSON line per step",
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
     "Each line has the keys step, outlines (written as they are drawn), fields,\n"
     "count, current, navigation_enabled, beeps, erased, limit_reached on a load\n"
     "that found more polygons than the viewer indexes, and error on a step that\n"
     "could not run.",
     kReplayOptions,
     "\nExit status: 0 when every step ran, 1 when a step reported an error,\n"
     "2 for a usage error.\n",
     &RunReplayCommand},
    {"scan",
     "[--list] [--quiet] [--] FILE\n       quilmo-cli scan --json [--list] [--quiet] [--] "
     "FILE|FOLDER...",
     "load FILE and print the polygons found and the status fields",
     "Loads FILE as the viewer's window does and prints the number of polygons\n"
     "found and the status fields with their captions.",
     kScanOptions,
     "\nOn a terminal, control characters in names are shown escaped (\\e, \\xHH).\n"
     "\n"
     "Exit status: 0 when the file (with --json: every file) was loaded, 1 when\n"
     "one (or a folder) could not be opened, a load ran out of memory or\n"
     "standard output could not be written, 2 for a usage error.\n",
     &RunScan},
    {"render", "FILE -o OUT.png [--magnification M] [--center X,Y] [--scale F] [--style STYLE]",
     "write the canvas after loading FILE as a PNG picture",
     "Loads FILE as the viewer's window does and writes the canvas as a PNG picture\n"
     "of the canvas's size in pixels: every polygon found, in red, on white, or\n"
     "with --style filled in the model's colors.",
     kRenderOptions, kRenderAfter, &RunRender},
    {"export", "FILE -o OUT.obj|OUT.glb [--format FORMAT]",
     "write every polygon found as a Wavefront OBJ or glTF binary file",
     "Loads FILE as the viewer's window does and writes every polygon the load\n"
     "finds, in the order found. OBJ: an object for each point list with polygons\n"
     "('o point_list_OFFSET'), the material of its color (in OUT.mtl beside OUT),\n"
     "each point its polygons use once as a 'v' line with the raw model\n"
     "coordinates, a comment line with each polygon's number and offsets, and its\n"
     "element: 'f' for three or more vertices, 'l' for two, 'p' for one. glb: a\n"
     "mesh for each point list, faces fanned into triangles, lines and points\n"
     "apart, a material for each color, +Y up as in the window, and the offsets in\n"
     "each mesh's extras.",
     kExportOptions, kExportAfter, &RunExport},
    {"thumbnail", "[-s SIZE] [--budget SECONDS] [--style STYLE] [--] FILE OUT.png",
     "write a see-through picture of the model in its colors",
     "Loads FILE as the viewer's window does and writes a SIZE by SIZE picture\n"
     "(from 16 to 1024) of its polygons filled in their colors (or the outlines\n"
     "the load draws, with --style outline), in the window's projection, scaled\n"
     "and centred to fill it with a small margin, on a see-through background. A\n"
     "file without polygons gives no picture. It runs on two threads at most, and\n"
     "a load still running when the budget is spent ends there: the picture shows\n"
     "the polygons found until then, with a warning on stderr.",
     kThumbnailOptions, kThumbnailAfter, &RunThumbnail},
};

// Names match in full only, so "--output=x" and "-ox" are both unknown options. The test for an
// empty short name keeps options without one from matching an empty name.
const OptionSpec* FindOption(const CommandSpec& command, std::string_view name) {
    for (const OptionSpec& option : command.options) {
        if (option.name == name || (!option.shortName.empty() && option.shortName == name)) {
            return &option;
        }
    }
    return nullptr;
}

// "  -o, --output OUT.png   the picture ..." with the help's words wrapped
// into a column of their own.
void WriteOption(std::string& text, const OptionSpec& option) {
    constexpr std::size_t kColumn = 26;
    constexpr std::size_t kWidth = 80;
    std::string line = "  ";
    if (!option.shortName.empty()) {
        line += std::string(option.shortName) + ", ";
    }
    line += option.name;
    if (!option.value.empty()) {
        line += " " + std::string(option.value);
    }
    // At least one blank has to remain before the help column. "  -o, --output OUT.png" is 22
    // characters and shares its line with the help; a head of 26 or more gets a line of its own.
    if (line.size() + 1 > kColumn) {
        text += line + "\n";
        line.clear();
    }
    // Pads a short head up to the column, or builds a blank margin when the head was just written
    // out.
    line.resize(kColumn, ' ');
    bool empty = true;  // no word on this line yet
    std::string_view help = option.help;
    while (!help.empty()) {
        const std::size_t start = help.find_first_not_of(" \n");
        if (start == std::string_view::npos) {
            break;
        }
        help.remove_prefix(start);
        // The last word has no blank after it, so find_first_of gives npos and the minimum takes
        // what is left.
        const std::size_t length = std::min(help.find_first_of(" \n"), help.size());
        const std::string_view word = help.substr(0, length);
        help.remove_prefix(length);
        // The 1 is the blank before the word: at 70 characters a word of 9 makes exactly 80 and
        // stays, one of 10 wraps. A line without words takes its word whatever the length, so a
        // very long word overruns instead of leaving an empty line.
        if (!empty && line.size() + 1 + word.size() > kWidth) {
            text += line + "\n";
            line.assign(kColumn, ' ');
            empty = true;
        }
        line += (empty ? "" : " ") + std::string(word);
        empty = false;
    }
    text += line + "\n";
}

}  // namespace

std::optional<int> MagnificationPresses(const std::string& text) {
    const auto wanted = WholeNumber(text);
    if (!wanted) {
        return std::nullopt;
    }
    // Steps a scratch ViewSettings as the button would and counts the presses until its
    // magnification equals the wanted one, so the order of the values stays with
    // StepMagnification. A result of 0 means the initial setting already fits. The eleven rounds
    // match the eleven values in CheckMagnification's message, and "nan" equals none of them.
    ViewSettings settings;
    settings.InitViewSettings();
    for (int presses = 0; presses < 11; ++presses) {
        if (static_cast<double>(settings.Magnification) == *wanted) {
            return presses;
        }
        settings.StepMagnification();
    }
    return std::nullopt;
}

std::optional<std::pair<int, int>> CenterOffset(const std::string& text) {
    // Splits at the first comma: "2000,-1000" gives 2000 and -1000. A second comma stays in the Y
    // part, where Integer refuses it, and an empty part as in "2000," is refused too.
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) {
        return std::nullopt;
    }
    const auto x = CenterPart(std::string_view(text).substr(0, comma));
    const auto y = CenterPart(std::string_view(text).substr(comma + 1));
    if (!x || !y) {
        return std::nullopt;
    }
    return std::pair{*x, *y};
}

std::optional<double> PictureScale(const std::string& text) {
    const auto scale = WholeNumber(text);
    // Written as !(x >= 1.0) and not as x < 1.0 because a NaN fails every ordered comparison: this
    // form refuses it, the other would let it through. Both 1 and 8 are accepted.
    if (!scale || !(*scale >= 1.0) || *scale > 8.0) {
        return std::nullopt;
    }
    return scale;
}

std::optional<int> ThumbnailSize(const std::string& text) {
    // Read as an integer, so "256.0" is refused although its value is in range.
    const auto size = Integer(text);
    if (!size || *size < 16 || *size > 1024) {
        return std::nullopt;
    }
    return size;
}

std::optional<double> BudgetSeconds(const std::string& text) {
    const auto seconds = WholeNumber(text);
    // Fractions such as 0.5 pass, and so does 0, which the help defines as no limit. The negated
    // comparison refuses NaN, as in PictureScale.
    if (!seconds || !(*seconds >= 0) || *seconds > 86400.0) {
        return std::nullopt;
    }
    return seconds;
}

std::span<const CommandSpec> CommandTable() {
    // The span views the static table, so it stays valid while the program runs. The table is
    // filled during start-up, so initializers of globals in other source files must not depend on
    // it.
    return kCommands;
}

// Gives nullptr for a name that is not in the table; the match is exact, including letter case.
const CommandSpec* FindCommand(std::string_view name) {
    for (const CommandSpec& command : kCommands) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

const CommandSpec& Command(std::string_view name) {
    // The result is dereferenced without a test, so the name has to be one of the table's. Names
    // typed by a user go through FindCommand.
    return *FindCommand(name);
}

std::string MainUsage() {
    std::string text =
        "Usage: quilmo-cli COMMAND [ARGUMENTS]\n"
        "\n"
        "The QUILMO MDL file viewer without a window.\n"
        "\n"
        "Commands:\n";
    for (const CommandSpec& command : kCommands) {
        std::string name = "  " + std::string(command.name);
        // Lines up the summaries at column 14: "  thumbnail" is 11 characters and gets three
        // blanks. resize also cuts, so a command name of more than 12 characters would lose its
        // end here.
        name.resize(14, ' ');
        text += name + std::string(command.summary) + "\n";
    }
    text +=
        "\n"
        "  -h, --help    print this help\n"
        "  --version     print the version\n"
        "\n"
        "Run 'quilmo-cli COMMAND --help' for a command's arguments.\n";
    return text;
}

std::string UsageOf(const CommandSpec& command) {
    std::string text = "Usage: quilmo-cli " + std::string(command.name) + " " +
                       std::string(command.synopsis) + "\n\n" + std::string(command.about) + "\n\n";
    for (const OptionSpec& option : command.options) {
        WriteOption(text, option);
    }
    // "--" has no row in the tables, since ReadCommandArguments handles it itself; a temporary row
    // gives it the same layout in each command's help.
    WriteOption(text,
                OptionSpec{"--", "", "", "ends the options: what follows may start with '-'"});
    text += command.after;
    return text;
}

ReadArguments ReadCommandArguments(const CommandSpec& command, const Arguments& arguments) {
    // For thumbnail, "-s 128 a.mdl b.png" gives options {"--size": "128"} and the operands a.mdl
    // and b.png. Options and operands may be mixed, and the operands keep their order.
    ReadArguments read;
    bool options = true;  // until "--"
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" and an empty argument are shorter than two characters and so count as
        // operands.
        if (!options || argument.size() < 2 || argument[0] != '-') {
            read.operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            options = false;
            continue;
        }
        const OptionSpec* option = FindOption(command, argument);
        if (option == nullptr) {
            // Only the first error is kept, and reading goes on after it so that a later --help
            // still gets its answer.
            if (read.error.empty()) {
                read.error = "unknown option '" + argument + "'";
            }
            continue;
        }
        if (option->name == "--help") {
            read.help = true;
            // Returns at once, leaving later arguments unread; an error found earlier may still be
            // set, which is why HelpOrError looks at help first.
            return read;
        }
        std::string value;
        if (!option->value.empty()) {
            if (i + 1 == arguments.size()) {
                if (read.error.empty()) {
                    read.error = argument + " needs " + std::string(option->value);
                }
                continue;
            }
            // The next argument is the value whatever it looks like, so "--center -1000,0" works
            // without quoting tricks, and "-o --help" names an output and asks for no help.
            value = arguments[++i];
            if (option->check != nullptr && read.error.empty()) {
                read.error = option->check(value);
            }
        }
        // Keyed by the long name, so "-o a --output b" counts as a repeat. emplace keeps the first
        // value and reports the second as not inserted. It stands before the error test so that
        // the option is recorded even after an earlier error.
        if (!read.options.emplace(std::string(option->name), value).second && read.error.empty()) {
            read.error = std::string(option->name) + " is given more than once";
        }
    }
    return read;
}

int UsageError(const CommandSpec& command, std::string_view message, std::ostream& err) {
    err << "quilmo-cli " << command.name << ": " << message << "\n\n" << UsageOf(command);
    return EXIT_USAGE;
}

std::optional<int> HelpOrError(const CommandSpec& command, const ReadArguments& read,
                               std::ostream& out, std::ostream& err) {
    // Requested help goes to standard output's stream with EXIT_OK, while a usage error goes to
    // err. An empty result tells the caller to carry on with the command.
    if (read.help) {
        out << UsageOf(command);
        return EXIT_OK;
    }
    if (!read.error.empty()) {
        return UsageError(command, read.error, err);
    }
    return std::nullopt;
}

std::optional<int> HelpOrErrorOfFileToOutput(const CommandSpec& command, const ReadArguments& read,
                                             std::string_view outName, std::ostream& out,
                                             std::ostream& err) {
    // General errors come first, so the tests below see arguments that were read without an error.
    if (const auto status = HelpOrError(command, read, out, err)) {
        return status;
    }
    // Since one operand is excluded here, a list that is not empty holds at least two, and
    // operands[1] exists.
    if (read.operands.size() != 1) {
        return UsageError(command,
                          read.operands.empty() ? "no FILE given"
                                                : "unexpected argument '" + read.operands[1] + "'",
                          err);
    }
    // The reader stores options by long name, so this lookup also finds an output given as -o.
    if (!read.Has("--output")) {
        return UsageError(command, "no -o " + std::string(outName) + " given", err);
    }
    return std::nullopt;
}

}  // namespace quilmo::cli
