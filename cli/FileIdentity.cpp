#include "FileIdentity.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "model/ModelReader.h"

namespace quilmo::cli {

std::optional<FileId> IdentifyFile(const std::string& path) {
    const int fd = OpenForReading(path);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!known) {
        return std::nullopt;
    }
    return FileId{info.st_dev, info.st_ino};
}

namespace {

// Only a regular file or a disk can hold a model: a terminal, a pipe or
// another device is none of the inputs.
bool HoldsFiles(const struct stat& opened) {
    return S_ISREG(opened.st_mode) || S_ISBLK(opened.st_mode);
}

}  // namespace

bool StandardOutputHoldsFiles() {
    struct stat opened {};
    return ::fstat(STDOUT_FILENO, &opened) == 0 && HoldsFiles(opened);
}

std::optional<std::string> StandardOutputRefusal(const std::vector<std::string>& inputs) {
    struct stat opened {};
    if (::fstat(STDOUT_FILENO, &opened) != 0) {
        return std::nullopt;  // closed: every write fails and is reported
    }
    // Elsewhere, a batch's inputs need not be looked up.
    for (const std::string& input : HoldsFiles(opened) ? inputs : std::vector<std::string>{}) {
        // By its name where it can be, so that the check opens no model file.
        struct stat named {};
        const std::optional<FileId> id = ::stat(input.c_str(), &named) == 0
                                             ? FileId{named.st_dev, named.st_ino}
                                         : errno == ENAMETOOLONG ? IdentifyFile(input)
                                                                 : std::nullopt;
        if (id == FileId{opened.st_dev, opened.st_ino}) {
            return "it is the model file \"" + input + "\"";
        }
    }
    // The caller opened it, so its name is gone; the system keeps one.
    std::string name(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/fd/1", name.data(), name.size());
    if (length <= 0) {
        return std::nullopt;
    }
    name.resize(static_cast<std::size_t>(length));
    const std::size_t end = name.find_last_not_of('/');
    if (end != std::string::npos && end >= 3 && name[end - 3] == '.' &&
        (name[end - 2] | 0x20) == 'm' && (name[end - 1] | 0x20) == 'd' &&
        (name[end] | 0x20) == 'l') {
        return "it is \"" + name + "\", and model files (*.mdl) are never written";
    }
    return std::nullopt;
}

}  // namespace quilmo::cli
