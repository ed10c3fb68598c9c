// FileIdentity.h: which file a path opens, by device and inode, so that two
// spellings of one file (links, "..", a relative and a full path) are known
// for the same.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>

namespace quilmo::cli {

using FileId = std::pair<dev_t, ino_t>;

// The file that `path` opens for reading, links followed; none when it opens
// no file.
std::optional<FileId> IdentifyFile(const std::string& path);

}  // namespace quilmo::cli
