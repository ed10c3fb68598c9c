// Paths that name no model file the viewer can read: each kind is made at a
// given path, replacing whatever stands there, and comes with the reason the
// viewer gives for refusing it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>

namespace quilmo::test {

enum class HostileKind { Missing, Directory, Fifo, NullDevice, ZeroDevice, Unreadable };

struct HostilePath {
    const char* name;
    HostileKind kind;
    std::string reason;
};

inline const HostilePath kHostilePaths[] = {
    {"Missing", HostileKind::Missing, std::strerror(ENOENT)},
    {"Directory", HostileKind::Directory, std::strerror(EISDIR)},
    {"Fifo", HostileKind::Fifo, "Not a regular file"},
    // Devices are reached through a link named like a model file.
    {"NullDevice", HostileKind::NullDevice, "Not a regular file"},
    {"ZeroDevice", HostileKind::ZeroDevice, "Not a regular file"},
    {"Unreadable", HostileKind::Unreadable, std::strerror(EACCES)},
};

// Test names carry the kind's name, not its bytes.
inline void PrintTo(const HostilePath& path, std::ostream* out) {
    *out << path.name;
}

// Permissions do not keep root out, so an unreadable file cannot be made there.
inline bool UnreadableNeedsAnotherUser(HostileKind kind) {
    return kind == HostileKind::Unreadable && ::geteuid() == 0;
}

// Puts the kind in place at `path`. An unreadable file keeps the bytes of the
// file that stood there (or is made empty).
inline void MakeHostile(HostileKind kind, const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    if (kind == HostileKind::Unreadable) {
        if (!fs::exists(path)) {
            std::ofstream{path};
        }
        fs::permissions(path, fs::perms::none);
        return;
    }
    fs::remove_all(path);
    switch (kind) {
        case HostileKind::Missing:
        case HostileKind::Unreadable:
            break;
        case HostileKind::Directory:
            fs::create_directory(path);
            break;
        case HostileKind::Fifo:
            if (::mkfifo(path.c_str(), 0600) != 0) {
                throw std::runtime_error("cannot make a FIFO at " + path.string());
            }
            break;
        case HostileKind::NullDevice:
            fs::create_symlink("/dev/null", path);
            break;
        case HostileKind::ZeroDevice:
            fs::create_symlink("/dev/zero", path);
            break;
    }
}

}  // namespace quilmo::test
