/*
 * Turns the text of a mount table into the list of volume roots and finds which root a path lies
 * on. ParseMountTable makes entries of the lines, HoldsRealFiles judges each, and VolumeRoots puts
 * those that pass behind "/". MountedVolumes feeds this chain with the live table and a real
 * directory check; the other functions work on text alone, and nothing is kept between calls.
 */
#include "ui/qt/Volumes.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace quilmo {

namespace {

// The mount table writes a blank as \040, a tab as \011, a newline as \012 and
// a backslash as \134.
std::string Unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash. For "\040" they give 0 * 64 + 4 * 8 + 0 =
        // 32, a blank; a backslash without three octal digits after it is kept as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(),
                            [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 +
                                         (digits[2] - '0'));
                // Moves to the last digit; the loop's own step goes past it, so a decoded
                // backslash is never read as the start of another escape.
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The path itself or a path below it.
bool IsAtOrBelow(std::string_view path, std::string_view directory) {
    // The test below would look for a slash at index 1, which "/home" does not have there.
    if (directory == "/") {
        return StartsWith(path, "/");
    }
    // The slash after the prefix keeps "/media/usb2" from counting as below "/media/usb".
    return path == directory || (StartsWith(path, directory) && path.size() > directory.size() &&
                                 path[directory.size()] == '/');
}

// Disk, removable-medium and network file systems.
constexpr std::array<std::string_view, 33> FILE_SYSTEMS = {
    "ext2",    "ext3",   "ext4",     "xfs",  "btrfs",     "jfs",   "reiserfs", "f2fs", "zfs",
    "vfat",    "msdos",  "exfat",    "ntfs", "ntfs3",     "hfs",   "hfsplus",  "apfs", "udf",
    "iso9660", "nilfs2", "bcachefs", "ufs",  "fuseblk",   "nfs",   "nfs4",     "cifs", "smb3",
    "smbfs",   "9p",     "virtiofs", "ceph", "glusterfs", "drvfs",
};

// The system's own places; removable media that some systems mount under
// /run/media are the one exception.
constexpr std::array<std::string_view, 5> SYSTEM_PLACES = {"/proc", "/sys", "/dev", "/run",
                                                           "/boot"};

}  // namespace

std::vector<MountEntry> ParseMountTable(std::string_view table) {
    std::vector<MountEntry> entries;
    std::istringstream lines{std::string(table)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string source, mountPoint, type;
        // The line is split while its blanks are still escaped, so a mount point with a blank in
        // its name stays one field.
        if (fields >> source >> mountPoint >> type) {
            entries.push_back({Unescape(source), Unescape(mountPoint), Unescape(type)});
        }
    }
    return entries;
}

bool HoldsRealFiles(const MountEntry& entry) {
    if (entry.MountPoint == "/") {
        return true;
    }
    if (!StartsWith(entry.MountPoint, "/")) {
        return false;
    }
    // Tested before the type, so an ext4 volume at /boot is refused, while "/run/media/disk" goes
    // on to the type check.
    for (std::string_view place : SYSTEM_PLACES) {
        if (IsAtOrBelow(entry.MountPoint, place) && !IsAtOrBelow(entry.MountPoint, "/run/media")) {
            return false;
        }
    }
    if (std::find(FILE_SYSTEMS.begin(), FILE_SYSTEMS.end(), entry.Type) != FILE_SYSTEMS.end()) {
        return true;
    }
    // File systems in user space: sshfs and the like hold real files; the
    // control file system of the kernel's side does not.
    return StartsWith(entry.Type, "fuse.") && entry.Type != "fuse.gvfsd-fuse" &&
           entry.Type != "fuse.portal" && entry.Type != "fuse.lxcfs";
}

std::vector<std::string> VolumeRoots(std::string_view table,
                                     const std::function<bool(const std::string&)>& isDirectory) {
    std::vector<std::string> others;
    for (const MountEntry& entry : ParseMountTable(table)) {
        // isDirectory comes last, so that only mounts that passed the checks on their text are
        // looked up. "/" is left out here because it is put in front below, once, however often
        // the table names it.
        if (entry.MountPoint != "/" && HoldsRealFiles(entry) && isDirectory(entry.MountPoint)) {
            others.push_back(entry.MountPoint);
        }
    }
    // unique drops only neighbours that are equal, so the sort has to come first.
    std::sort(others.begin(), others.end());
    others.erase(std::unique(others.begin(), others.end()), others.end());
    std::vector<std::string> roots{"/"};
    roots.insert(roots.end(), others.begin(), others.end());
    return roots;
}

std::vector<std::string> MountedVolumes() {
    std::ifstream in("/proc/self/mounts");
    // Read to the end of the stream, as files under /proc report no size. A stream that did not
    // open gives an empty table.
    const std::string table{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return VolumeRoots(table, [](const std::string& path) {
        // With an error code the check does not throw; a mount that cannot be examined counts as
        // no directory.
        std::error_code ignored;
        return std::filesystem::is_directory(path, ignored);
    });
}

std::string VolumeOf(const std::string& path, const std::vector<std::string>& roots) {
    // For "/mnt/data/x", the roots "/mnt" and "/mnt/data" both match and the longer wins, in
    // whatever order they come. Only text is compared, so links are not followed.
    std::string best = "/";
    for (const std::string& root : roots) {
        if (IsAtOrBelow(path, root) && root.size() > best.size()) {
            best = root;
        }
    }
    return best;
}

}  // namespace quilmo
