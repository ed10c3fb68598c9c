// BatchScan.h: quilmo-cli scan --json, one JSON object per line for each file
// given or found in a folder given, in that order, the files loaded in
// parallel.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace quilmo::cli {

// The model files that `targets` name, in order: a file as given; for a
// folder, every regular file below it whose name matches "*.mdl" without
// regard to case, in the sorted order of their paths, links to folders not
// followed. A target that is neither (or does not exist) stays as given, so
// that its object says why it cannot be opened.
std::vector<std::string> BatchFiles(const std::vector<std::string>& targets);

// Writes the object of every file of `targets`; with `list`, each holds its
// polygons too. Gives the exit status: 0 when every file loaded, 1 when any
// failed or standard output could not be written.
// With `progress`, a batch that runs for more than half a second shows the
// files done of the files given on `err`.
int RunJsonScan(const std::vector<std::string>& targets, bool list, std::ostream& out,
                std::ostream& err, bool progress);

}  // namespace quilmo::cli
