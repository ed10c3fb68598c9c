#include "model/ModelReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quilmo {

std::string OpenError::Message() const {
    return "cannot open \"" + path + "\": " + reason;
}

ModelReader::~ModelReader() {
    Close();
}

std::optional<OpenError> ModelReader::Open(const std::string& path) {
    Close();
    if (path.empty()) {
        return OpenError{path, "No file is chosen"};
    }
    // O_NONBLOCK keeps a FIFO or a device from stalling the open; such files are
    // refused right after, by their type.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return OpenError{path, std::strerror(errno)};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return OpenError{path, std::strerror(error)};
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        return OpenError{path, std::strerror(EISDIR)};
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return OpenError{path, "Not a regular file"};
    }
    const std::int64_t length = info.st_size;
    if (length > 0) {
        void* mapping =
            ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapping == MAP_FAILED) {
            const int error = errno;
            ::close(fd);
            return OpenError{path, std::strerror(error)};
        }
        ::madvise(mapping, static_cast<std::size_t>(length), MADV_SEQUENTIAL);
        mapping_ = mapping;
        mappedSize_ = static_cast<std::size_t>(length);
        data_ = static_cast<const std::uint8_t*>(mapping);
    }
    // The mapping stays valid after the descriptor is closed.
    ::close(fd);
    length_ = length;
    open_ = true;
    return std::nullopt;
}

void ModelReader::Close() {
    if (mapping_ != nullptr) {
        ::munmap(mapping_, mappedSize_);
    }
    mapping_ = nullptr;
    mappedSize_ = 0;
    data_ = nullptr;
    length_ = 0;
    open_ = false;
}

}  // namespace quilmo
