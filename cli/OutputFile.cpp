#include "cli/OutputFile.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quilmo::cli {

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    std::string pattern = path_ + ".tmp-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error_ = "cannot write \"" + path_ + "\": " + std::strerror(errno);
        return;
    }
    // mkstemp makes the file private; give it the usual permissions instead.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    temporary_ = pattern;
    stream_.open(temporary_, std::ios::binary | std::ios::trunc);
    if (!stream_) {
        error_ = "cannot write \"" + path_ + "\": " + std::strerror(errno);
    }
}

OutputFile::~OutputFile() {
    if (!committed_ && !temporary_.empty()) {
        stream_.close();
        std::remove(temporary_.c_str());
    }
}

bool OutputFile::Commit() {
    if (!error_.empty()) {
        return false;
    }
    stream_.flush();
    stream_.close();
    if (!stream_) {
        error_ = "cannot write \"" + path_ + "\": " + std::strerror(errno);
        return false;
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        error_ = "cannot write \"" + path_ + "\": " + std::strerror(errno);
        return false;
    }
    committed_ = true;
    return true;
}

}  // namespace quilmo::cli
