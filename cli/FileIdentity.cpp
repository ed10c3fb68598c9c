#include "FileIdentity.h"

#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace quilmo::cli
