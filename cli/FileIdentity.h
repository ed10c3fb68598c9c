// FileIdentity.h: which file a path opens, by device and inode, so that two
// spellings of one file (links, "..", a relative and a full path) are known
// for the same; and whether standard output leads to a model file.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quilmo::cli {

using FileId = std::pair<dev_t, ino_t>;

// The file that `path` opens for reading, links followed; none when it opens
// no file.
std::optional<FileId> IdentifyFile(const std::string& path);

// Why standard output may not be written, for a command that reads
// `inputs`: it is open on one of them, or on a file whose name ends in .mdl,
// and model files are never written. None when it may. Asked before anything
// is written, so that a refused command leaves the file as it was.
std::optional<std::string> StandardOutputRefusal(const std::vector<std::string>& inputs);

// Whether standard output is a regular file or a disk, the only outputs that
// can be one of the inputs: elsewhere StandardOutputRefusal looks at none.
bool StandardOutputHoldsFiles();

}  // namespace quilmo::cli
