// Options.h: every command of quilmo-cli and each of its options in one
// table, read by one option reader for every command, with the help texts
// made from it. A test holds the completion and the manual page to it.
#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/Commands.h"

namespace quilmo::cli {

struct OptionSpec {
    std::string_view name;       // "--output"
    std::string_view shortName;  // "-o", or empty
    std::string_view value;      // the value it takes, as the help names it; empty for none
    std::string_view help;       // what it does; lines after the first start with '\n'
    // What is wrong with a value, or empty when it is good.
    std::string (*check)(const std::string& value) = nullptr;
};

struct CommandSpec {
    std::string_view name;
    std::string_view synopsis;  // the usage line after "quilmo-cli NAME "
    std::string_view summary;   // its line in quilmo-cli --help
    std::string_view about;     // what it does, before its options
    std::span<const OptionSpec> options;
    std::string_view after;  // after the options: output rules, exit status
    int (*run)(const Arguments&, std::ostream& out, std::ostream& err);
};

// The commands, in the order the help lists them.
std::span<const CommandSpec> CommandTable();
const CommandSpec& Command(std::string_view name);  // one of the table's
const CommandSpec* FindCommand(std::string_view name);

// quilmo-cli --help.
std::string MainUsage();
// The usage of one command, made from its row of the table.
std::string UsageOf(const CommandSpec& command);

// A command's arguments as its options and the rest. Before "--", every
// argument that starts with '-' (but "-" itself) is an option; after it,
// none is.
struct ReadArguments {
    bool help = false;  // -h or --help: nothing else is looked at
    std::string error;  // the first usage error, one line; empty when none
    std::map<std::string, std::string, std::less<>> options;  // by long name; "" for a switch
    std::vector<std::string> operands;

    bool Has(std::string_view name) const { return options.find(name) != options.end(); }
    const std::string* Value(std::string_view name) const {
        const auto found = options.find(name);
        return found == options.end() ? nullptr : &found->second;
    }
};
ReadArguments ReadCommandArguments(const CommandSpec& command, const Arguments& arguments);

// "quilmo-cli NAME: MESSAGE", a blank line and the usage, on `err`: a usage
// error, EXIT_USAGE.
int UsageError(const CommandSpec& command, std::string_view message, std::ostream& err);

// The help or the usage error of the arguments read, when there is one:
// the exit status to end with.
std::optional<int> HelpOrError(const CommandSpec& command, const ReadArguments& read,
                               std::ostream& out, std::ostream& err);

// The same for a command that reads one FILE and writes -o `outName`: also
// a usage error where FILE or -o is missing or a second FILE is given.
std::optional<int> HelpOrErrorOfFileToOutput(const CommandSpec& command, const ReadArguments& read,
                                             std::string_view outName, std::ostream& out,
                                             std::ostream& err);

// How option values are read; each gives nothing for a value its check refuses.
std::optional<int> MagnificationPresses(const std::string& text);  // from 1
std::optional<std::pair<int, int>> CenterOffset(const std::string& text);
std::optional<double> PictureScale(const std::string& text);
std::optional<int> ThumbnailSize(const std::string& text);
std::optional<double> BudgetSeconds(const std::string& text);

}  // namespace quilmo::cli
