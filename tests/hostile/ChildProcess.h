// Runs quilmo-cli as its own process, the way a script would, and keeps its
// exit status, standard output and standard error; a run that hangs is killed
// and reported as hung.
#pragma once

#include <string>
#include <vector>

#include "support/RunProgram.h"

namespace quilmo::test {

using CliRun = ProgramResult;

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    return ReadWhole(path);
}

inline CliRun RunQuilmoCli(const std::vector<std::string>& arguments) {
    return RunProgram(QUILMO_CLI_PATH, arguments);
}

}  // namespace quilmo::test
