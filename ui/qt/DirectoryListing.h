// DirectoryListing.h: what the directory list and the file list show of one
// directory. Names are the file system's own bytes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/ModelFormat.h"

namespace quilmo {

// Puts names in the desktop's order: the locale's collation, without regard
// to letter case; names that collate equal by their bytes.
void SortForDisplay(std::vector<std::string>& names);

// The directory's subdirectories (links to directories count), hidden ones
// (names beginning with ".") left out, in the desktop's order: the locale's
// collation, without regard to letter case.
// Empty when the directory cannot be listed.
std::vector<std::string> ListSubdirectories(const std::filesystem::path& directory);

// The directory's regular files (links to them count) whose names match
// "*.mdl", hidden ones left out, in the same order. Empty when the directory
// cannot be listed.
std::vector<std::string> ListModelFiles(const std::filesystem::path& directory);

}  // namespace quilmo
