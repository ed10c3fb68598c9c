// BatchScan.h: quilmo-cli scan --json, one JSON object per line for each file
// given or found in a folder given, in that order, the files loaded in
// parallel.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace quilmo::cli {

// The version of the form of the lines, which every line holds. A line of
// one version keeps every key it has, under its name, with its meaning; keys
// may be added. A change that removes or renames a key, or changes what one
// holds, raises it.
inline constexpr int SCAN_JSON_VERSION = 1;

// One line of a batch: a file to load, or a folder or entry below a folder
// given that could not be read, with the reason.
struct BatchEntry {
    std::string path;
    std::optional<std::string> error;
};

// Writes the object of every file of `targets` and the error line of every
// folder that could not be read; with `list`, each file's object holds its
// polygons too, each with the color fields a recall of it shows. After the
// status fields as the window shows them, an object holds the version and
// the same fields as JSON numbers and strings (null where a field is empty),
// and, for a path that is not UTF-8, its bytes in base64. Gives the exit status: 0 when every file
// loaded and every folder was read, 1 when any was not or standard output could not be written.
// With `terminal` (standard output is one), the control characters that JSON lets through raw, DEL
// and U+0080 to U+009F, are escaped too. With `progress`, a batch that runs for more than half a
// second shows the files done of the files given on `err`.
int RunJsonScan(const std::vector<std::string>& targets, bool list, std::ostream& out,
                std::ostream& err, bool progress, bool terminal = false);

}  // namespace quilmo::cli
