// FdStream.h: an output stream over a file descriptor that checks every
// write and keeps the reason of the first one that failed, so that a command
// can say why its output is incomplete.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <streambuf>
#include <vector>

namespace quilmo::cli {

class FdBuffer : public std::streambuf {
  public:
    FdBuffer(int fd, std::size_t size);
    FdBuffer(const FdBuffer&) = delete;
    FdBuffer& operator=(const FdBuffer&) = delete;

    // The errno of the first write that failed; 0 while none has.
    int Error() const { return error_; }
    // A broken pipe ends the process quietly, as it does with the default
    // action of SIGPIPE: for standard output, never for a file.
    void QuitOnBrokenPipe() { quitOnBrokenPipe_ = true; }

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int sync() override;

  private:
    bool Drain();
    bool WriteAll(const char* data, std::size_t size);

    int fd_;
    // Left unset: only the part a stream fills is ever touched.
    std::unique_ptr<char[]> buffer_;
    std::size_t size_;
    int error_ = 0;
    bool quitOnBrokenPipe_ = false;
};

class FdStream : public std::ostream {
  public:
    FdStream(int fd, std::size_t bufferSize) : std::ostream(nullptr), buffer_(fd, bufferSize) {
        rdbuf(&buffer_);
    }
    FdBuffer& Buffer() { return buffer_; }

  private:
    FdBuffer buffer_;
};

// Why a stream's writes failed: the reason its FdBuffer kept, or a generic one
// for any other stream.
std::string WriteFailure(std::ostream& stream);

}  // namespace quilmo::cli
