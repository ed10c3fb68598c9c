// quilmo-cli's one table of commands and options, as a script meets it: every
// usage error of every command exits 2 with one line naming the problem and
// the usage, and writes nothing; options stand anywhere before "--"; and the
// bash completion and the manual page offer exactly the table's options. The
// completion is driven as bash drives it, over names with blanks, quotes, $
// and newlines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Options.h"
#include "support/ChildProcess.h"
#include "support/ModelBuilder.h"

namespace quilmo::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// What one run of the command line left behind. The two streams are kept apart so that a test can
// require one to be empty while it reads the other.
struct CliResult {
    int status;
    std::string out, err;
};

// Calls RunCli inside the test process, with string streams for its output, so a relative FILE is
// looked up in the test's own current folder.
CliResult Cli(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    const int status = cli::RunCli(arguments, out, err);
    return {status, out.str(), err.str()};
}

// The names in a folder, sorted because directory_iterator gives them in no set order and callers
// compare them with a fixed list.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Options, EveryUsageErrorExits2WithOneLineAndTheUsageAndWritesNothing) {
    TempDir dir;
    const std::string m = dir.Write("m.mdl", ModelBuilder().Points6({{1, 2, 3}}, 0).Polygon({1}));
    const std::string png = (dir.Path() / "o.png").string();
    const std::string obj = (dir.Path() / "o.obj").string();
    // Each message is matched as a part of the first error line, so a text may stop before a part
    // that varies: "unexpected argument '" leaves out the temporary path. A repeated -o is
    // reported under its long name, --output.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"scan", "--bogus", m}, "unknown option '--bogus'"},
        {{"scan"}, "no FILE given"},
        {{"scan", m, m}, "unexpected argument '"},
        {{"render", m}, "no -o OUT.png given"},
        {{"render", "-o", png}, "no FILE given"},
        {{"render", m, "-o"}, "-o needs OUT.png"},
        {{"render", m, "-o", png, "--magnification", "3.3"},
         "magnification '3.3' is not one of 0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10"},
        {{"render", m, "-o", png, "--center", "500,0"}, "center '500,0' is not X,Y"},
        {{"render", m, "-o", png, "--scale", "9"}, "scale '9' is not a number from 1 to 8"},
        {{"render", m, "-o", png, "-o", png}, "--output is given more than once"},
        {{"export", "--bogus", m, "-o", obj}, "unknown option '--bogus'"},
        {{"export", m}, "no -o OUT.obj given"},
        {{"export", m, "-o", obj, "--scale", "2"}, "unknown option '--scale'"},
        {{"thumbnail", m}, "FILE and OUT.png are needed"},
        {{"thumbnail", "-s", "8", m, png}, "size '8' is not a whole number from 16 to 1024"},
        {{"thumbnail", "-o", png, m}, "unknown option '-o'"},
        {{"replay", "--bogus"}, "unknown option '--bogus'"},
        {{"replay", "bogus"}, "unknown step 'bogus'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const CliResult run = Cli(c.arguments);
        EXPECT_EQ(run.status, cli::EXIT_USAGE);
        EXPECT_EQ(run.out, "");
        // With no newline in the error text, find gives npos and substr takes all of it, so a
        // missing usage text fails the checks below rather than this line.
        const std::string first = run.err.substr(0, run.err.find('\n'));
        // Searching backwards from position 0 can match only at the start, so this tests a prefix:
        // the line must begin with the program and the command at fault.
        EXPECT_EQ(first.rfind("quilmo-cli " + c.arguments[0] + ": ", 0), 0U) << run.err;
        EXPECT_THAT(first, HasSubstr(c.message));
        EXPECT_THAT(run.err, HasSubstr("\n\nUsage: quilmo-cli " + c.arguments[0]));
        // The model written above is still the only file: a refused command leaves no o.png or
        // o.obj, not even an empty one.
        EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"m.mdl"});
    }
}

// -q and --quiet for every command that loads, options after FILE, -h
// anywhere before "--", and a FILE that starts with '-' after it.
TEST(Options, StandAnywhereBeforeTheEndOfOptions) {
    TempDir dir;
    const std::string name = "-x.mdl";
    ModelBuilder().Points6({{1, 2, 3}}, 0).Polygon({1}).WriteTo(dir.Path() / name);
    const fs::path here = fs::current_path();
    // The name has to reach the command with its leading '-', which a path through the folder
    // would hide, so the test moves into the folder. The current folder belongs to the whole
    // process and is put back at the end.
    fs::current_path(dir.Path());
    const std::string png = (dir.Path() / "o.png").string();
    const std::vector<std::vector<std::string>> loads = {
        {"scan", "--", name, "-q"},  // after "--", "-q" is a second FILE
        {"scan", "-q", "--json", "--", name},
        {"render", "-o", png, "--", name, "--quiet"},
        {"export", "--", name, "-q", "-o", "-"},
        {"thumbnail", "-q", "--", name, png},
        {"replay", "-q", "choose=" + name, "load"},
    };
    // Matched to the loads by index. Entries 0, 2 and 3 have an option after "--", where it counts
    // as one more FILE and makes a usage error. The thumbnail entry passes because both words
    // after its "--" are the FILE and OUT.png it needs.
    const std::vector<int> status = {cli::EXIT_USAGE, 0, cli::EXIT_USAGE, cli::EXIT_USAGE, 0, 0};
    for (std::size_t k = 0; k < loads.size(); ++k) {
        SCOPED_TRACE(::testing::PrintToString(loads[k]));
        // The second run, after <<, happens only when the check fails, to show its error text.
        EXPECT_EQ(Cli(loads[k]).status, status[k]) << Cli(loads[k]).err;
    }
    // No x.mdl exists here, so status 1 rather than the usage status shows that the options after
    // FILE were accepted and the command went on to fail over the file itself.
    EXPECT_EQ(Cli({"scan", name.substr(1), "--list", "-q"}).status, 1) << "x.mdl: options after";
    // With "./" in front the name no longer starts with '-', so the same file needs no "--".
    EXPECT_EQ(Cli({"scan", "./" + name, "--list", "-q"}).status, 0);
    for (const char* command : {"scan", "render", "export", "thumbnail", "replay"}) {
        // The word "whatever" is no existing file and no replay step, yet help still wins with
        // status 0 and an empty error stream.
        const CliResult help = Cli({command, "whatever", "-h"});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_EQ(help.out.rfind(std::string("Usage: quilmo-cli ") + command, 0), 0U);
        EXPECT_EQ(help.err, "");
    }
    fs::current_path(here);
}

// The help of quilmo-cli and of each command in the table fits a terminal of
// 80 columns, but for a command's usage line.
TEST(Options, HelpFitsEightyColumns) {
    std::vector<std::vector<std::string>> helps = {{"--help"}};
    for (const cli::CommandSpec& command : cli::CommandTable()) {
        helps.push_back({std::string(command.name), "--help"});
    }
    for (const auto& arguments : helps) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const CliResult help = Cli(arguments);
        ASSERT_EQ(help.status, 0);
        std::istringstream lines(help.out);
        std::string line;
        for (int k = 0; std::getline(lines, line); ++k) {
            if (k > 0 || arguments.size() == 1) {
                EXPECT_LE(line.size(), 80U) << line;
            }
        }
    }
}

// What the completion in the source tree offers for `words` (the last one
// being completed), run by bash in `folder`, one entry a line, quoted as
// printf %q quotes.
std::vector<std::string> Complete(const std::vector<std::string>& words, const fs::path& folder) {
    // Bash fills COMP_WORDS and COMP_CWORD itself before it calls a completion function; run
    // outside an interactive shell, the script has to set them.
    std::string script = "source " QUILMO_CLI_SOURCE "/quilmo-cli.bash-completion\nCOMP_WORDS=(";
    for (const std::string& word : words) {
        std::string quoted = "'";
        for (char c : word) {
            // Inside single quotes bash changes nothing, so a word arrives just as the user typed
            // it, backslashes and open quotes included. A quote in the word closes the string,
            // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        script += quoted + "' ";
    }
    // The last word is the one being completed, hence the count less one. Since %q writes a
    // newline as \n within $'...', a name that holds one still takes a single output line, and the
    // split by lines below stays right.
    script +=
        ")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n_quilmo_cli\n"
        "for w in \"${COMPREPLY[@]}\"; do printf '%q\\n' \"$w\"; done\n";
    const ChildEnd run = RunProgram("/bin/bash", {"-c", script}, folder);
    EXPECT_EQ(run.ExitStatus(), 0) << run.err;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // Sorted by the bytes of the quoted text, so expected lists must follow that order:
    // $'new\nline.mdl' comes before a\$b.mdl, and capitals before small letters.
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(Options, CompletionOffersEachCommandsOptionsFromTheTable) {
    TempDir dir;
    for (const cli::CommandSpec& command : cli::CommandTable()) {
        // The end-of-options mark is offered for every command though it is not taken from the
        // table's options, so it is added by hand.
        std::vector<std::string> expected = {"--"};
        for (const cli::OptionSpec& option : command.options) {
            expected.emplace_back(option.name);
            if (!option.shortName.empty()) {
                expected.emplace_back(option.shortName);
            }
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Complete({"quilmo-cli", std::string(command.name), "-"}, dir.Path()), expected)
            << command.name;
    }
}

TEST(Options, ManualPageListsTheTablesOptions) {
    std::ifstream file(QUILMO_CLI_SOURCE "/quilmo-cli.1");
    std::stringstream text;
    text << file.rdbuf();
    const std::string manual = text.str();
    const std::size_t from = manual.find("\n.SH OPTIONS");
    // Starting one past the heading keeps the search from finding that heading again. If OPTIONS
    // is the last section this is npos, and substr below then runs to the end of the text.
    const std::size_t to = manual.find("\n.SH ", from + 1);
    // Must come before substr, which throws when it is given npos as its start.
    ASSERT_NE(from, std::string::npos);
    const std::string options = manual.substr(from, to - from);
    std::set<std::string> listed;
    // The manual's source writes a hyphen as \-, so --quiet stands there as \-\-quiet; the
    // backslashes are taken out below. The word boundary keeps a single letter from matching at
    // the start of a longer word. Long names are matched as lower-case letters only.
    const std::regex name(R"(\\-(\\-[a-z]+|[a-z])\b)");
    for (auto it = std::sregex_iterator(options.begin(), options.end(), name);
         it != std::sregex_iterator(); ++it) {
        std::string found = (*it)[0];
        found.erase(std::remove(found.begin(), found.end(), '\\'), found.end());
        listed.insert(found);
    }
    // Sets, because commands share options such as -q. The comparison covers all commands together
    // and works both ways: an option missing from the page fails it, and so does one the table no
    // longer has.
    std::set<std::string> table;
    for (const cli::CommandSpec& command : cli::CommandTable()) {
        for (const cli::OptionSpec& option : command.options) {
            table.emplace(option.name);
            if (!option.shortName.empty()) {
                table.emplace(option.shortName);
            }
        }
    }
    table.insert("--version");  // quilmo-cli's own, before any command
    EXPECT_EQ(listed, table);
}

// Names with blanks, quotes, $ and a newline complete whole wherever a name
// goes, as typed plainly, escaped or quoted; -o offers what the command
// writes.
TEST(Options, CompletionKeepsAwkwardNamesWhole) {
    TempDir dir;
    // One name for each suffix the commands read or write, and notes.txt, which no case below may
    // offer.
    for (const char* name : {"My Model.png", "a$b.mdl", "it's.mdl", "new\nline.mdl", "x.obj",
                             "cube.mdl", "notes.txt"}) {
        std::ofstream(dir.Path() / name) << "";
    }
    fs::create_directory(dir.Path() / "sub dir");
    // The words are as typed at the prompt: 'My M has a quote not yet closed, as when Tab is
    // pressed inside it. For replay, only the part after choose= is completed as a file name, and
    // the prefix stays. After "--" a lone "-" begins a name rather than an option, and as no file
    // here starts with it, nothing is offered.
    const struct {
        std::vector<std::string> words;
        std::vector<std::string> offered;  // as printf %q writes them, sorted
    } cases[] = {
        {{"quilmo-cli", "render", "cube.mdl", "-o", "My"}, {"My\\ Model.png"}},
        {{"quilmo-cli", "render", "cube.mdl", "-o", "My\\ M"}, {"My\\ Model.png"}},
        {{"quilmo-cli", "render", "cube.mdl", "-o", "'My M"}, {"My\\ Model.png"}},
        {{"quilmo-cli", "scan", ""},
         {"$'new\\nline.mdl'", "a\\$b.mdl", "cube.mdl", "it\\'s.mdl", "sub\\ dir"}},
        {{"quilmo-cli", "scan", "it"}, {"it\\'s.mdl"}},
        {{"quilmo-cli", "export", "cube.mdl", "-o", ""}, {"sub\\ dir", "x.obj"}},
        {{"quilmo-cli", "thumbnail", "cube.mdl", ""}, {"My\\ Model.png", "sub\\ dir"}},
        {{"quilmo-cli", "replay", "ch"}, {"choose="}},
        {{"quilmo-cli", "replay", "s"}, {"show="}},
        {{"quilmo-cli", "replay", "choose=a"}, {"choose=a\\$b.mdl"}},
        {{"quilmo-cli", "scan", "--", "-"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        EXPECT_EQ(Complete(c.words, dir.Path()), c.offered);
    }
}

}  // namespace
}  // namespace quilmo::test
