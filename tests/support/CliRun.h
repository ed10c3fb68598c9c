// Runs quilmo-cli's commands in-process, as the program would with these
// arguments, and keeps what they printed and returned.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/Commands.h"

namespace quilmo::test {

struct CommandRun {
    int status = -1;
    std::string out;
    std::string err;
};

// `arguments` are the program's (argv[1]...): the command, then its own.
inline CommandRun Cli(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    CommandRun run;
    run.status = cli::RunCli(arguments, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// A command's arguments after its name.
inline CommandRun Cli(const std::string& command, const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {command};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return Cli(all);
}

}  // namespace quilmo::test
