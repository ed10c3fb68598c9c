/*
 * Collects what a stream writes in a buffer and hands it to a file descriptor, keeping the errno
 * of the first failure. Pieces that fit are copied; a full buffer, a flush or a larger piece
 * empties it through Drain. Once an error is kept, WriteAll writes nothing more and gives false.
 * No destructor here flushes, so the owner must flush before the stream goes.
 */
#include "cli/FdStream.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace quilmo::cli {

FdBuffer::FdBuffer(int fd, std::size_t size)
    : fd_(fd), buffer_(std::make_unique_for_overwrite<char[]>(size)), size_(size) {
    setp(buffer_.get(), buffer_.get() + size_);
}

bool FdBuffer::WriteAll(const char* data, std::size_t size) {
    while (size > 0 && error_ == 0) {
        // A write may take less than asked: if 60 of 100 bytes go, the next turn writes the 40
        // left.
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            error_ = errno;
            if (error_ == EPIPE && quitOnBrokenPipe_) {
                ::_exit(128 + SIGPIPE);
            }
            break;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return error_ == 0;
}

bool FdBuffer::Drain() {
    const bool written = WriteAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    // The buffer is emptied after a failure too; its bytes are dropped, as the output is
    // incomplete already.
    setp(buffer_.get(), buffer_.get() + size_);
    return written;
}

FdBuffer::int_type FdBuffer::overflow(int_type c) {
    if (!Drain()) {
        return traits_type::eof();
    }
    // With eof there is no character to store, only the buffer to empty; not_eof then keeps
    // success from reading as failure.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize FdBuffer::xsputn(const char* data, std::streamsize size) {
    if (size <= 0) {
        return 0;  // nothing to copy, and `data` may be null
    }
    const auto room = static_cast<std::streamsize>(epptr() - pptr());
    if (size <= room) {
        std::memcpy(pptr(), data, static_cast<std::size_t>(size));
        pbump(static_cast<int>(size));
        return size;
    }
    // Past the buffer's room: what is buffered goes first, then the rest at once.
    if (!Drain() || !WriteAll(data, static_cast<std::size_t>(size))) {
        return 0;
    }
    return size;
}

int FdBuffer::sync() {
    return Drain() ? 0 : -1;
}

std::string WriteFailure(std::ostream& stream) {
    const auto* buffer = dynamic_cast<const FdBuffer*>(stream.rdbuf());
    if (buffer != nullptr && buffer->Error() != 0) {
        return std::strerror(buffer->Error());
    }
    return "write error";
}

}  // namespace quilmo::cli
