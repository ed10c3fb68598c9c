// Volumes.h: the volumes that the drive list offers on a file system without
// drive letters: the mounted file systems that hold real files, each shown by
// the path it is mounted at.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quilmo {

struct MountEntry {
    std::string Source;      // the device or remote share
    std::string MountPoint;  // where it is mounted
    std::string Type;        // the file system type
};

// The entries of a mount table in the format of /proc/self/mounts, with the
// octal escapes of blanks and backslashes undone. Lines that do not have the
// first three fields are passed over.
std::vector<MountEntry> ParseMountTable(std::string_view table);

// Whether a mount holds real files: a disk, removable or network file system,
// not one of the kernel's pseudo file systems, not a memory file system, not a
// read-only system image, and not mounted in the system's own places (/proc,
// /sys, /dev, /run, /boot). The root always counts.
bool HoldsRealFiles(const MountEntry& entry);

// The mount points of a mount table that hold real files and are directories:
// the root first, then the others in name order, each once.
std::vector<std::string> VolumeRoots(std::string_view table,
                                     const std::function<bool(const std::string&)>& isDirectory);

// The volumes of this machine, from /proc/self/mounts; "/" alone when the table
// cannot be read.
std::vector<std::string> MountedVolumes();

// The volume that `path` (absolute) lies on: the longest of the roots that is
// the path itself or one of its parent directories; "/" when none is.
std::string VolumeOf(const std::string& path, const std::vector<std::string>& roots);

}  // namespace quilmo
