// model/: reading MDL model files: the model reader, point records, the load's
// walk and polygon index, recalls, color names. Uses view/ and base/.
//
// ModelReader.h: a model file opened read-only and mapped into memory, so that
// every positioned read is served from memory without a system call. Mapping
// the file costs address space, not memory: only the pages read are resident,
// and a load lets them go again behind its search, so that its memory does not
// grow with the file's size.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "model/ModelFormat.h"

namespace quilmo {

// A run of the file's bytes that the file system keeps, [Begin, End): outside
// such runs the file has holes, which read as zeros. Both are the file's
// length when no data is left.
struct DataRange {
    std::int64_t Begin = 0;
    std::int64_t End = 0;
};

// Why a model file could not be opened.
struct OpenError {
    std::string path;
    std::string reason;
    // "cannot open "PATH": REASON", or REASON alone for an empty path.
    std::string Message() const;
};

// Opens `path` for reading without blocking and without becoming the
// controlling terminal, also when the path is longer than the system's limit
// (it is then walked a folder at a time). A descriptor, or -1 with errno set.
int OpenForReading(const std::string& path);

class ModelReader {
  public:
    ModelReader() = default;
    ~ModelReader();
    ModelReader(const ModelReader&) = delete;
    ModelReader& operator=(const ModelReader&) = delete;

    // Opens a regular file for reading; never blocks and never writes. Anything
    // that is not a regular file (a directory, a FIFO, a device) is refused.
    std::optional<OpenError> Open(const std::string& path);
    void Close();
    bool IsOpen() const { return open_; }

    std::int64_t Length() const { return length_; }

    // Bytes before offset 0 and past the end read as zero; a read never fails.
    std::uint8_t ReadByte(std::int64_t offset) const {
        return (offset >= 0 && offset < length_) ? *At(offset, 1) : 0;
    }
    std::int16_t ReadInt16(std::int64_t offset) const {
        if (offset >= 0 && offset <= length_ - 2) {
            std::int16_t value;
            std::memcpy(&value, At(offset, 2), sizeof value);
            return value;  // the file and the host are both little-endian
        }
        return static_cast<std::int16_t>(ReadByte(offset) | (ReadByte(offset + 1) << 8));
    }
    std::int32_t ReadInt32(std::int64_t offset) const {
        if (offset >= 0 && offset <= length_ - 4) {
            std::int32_t value;
            std::memcpy(&value, At(offset, 4), sizeof value);
            return value;
        }
        const std::uint32_t value = static_cast<std::uint32_t>(ReadByte(offset)) |
                                    static_cast<std::uint32_t>(ReadByte(offset + 1)) << 8 |
                                    static_cast<std::uint32_t>(ReadByte(offset + 2)) << 16 |
                                    static_cast<std::uint32_t>(ReadByte(offset + 3)) << 24;
        return static_cast<std::int32_t>(value);
    }
    // The byte as a one-character text.
    char ReadChar(std::int64_t offset) const { return static_cast<char>(ReadByte(offset)); }

    // 6 for POINTS6_TAG at the offset, 12 for POINTS12_TAG, 0 otherwise.
    int TagStride(std::int64_t offset) const { return TagStrideOf(ReadInt32(offset)); }

    // Bytes of the file in memory, as Span(from, to) gives them for a bulk
    // search of [from, to): Data[k] is the byte at offset Begin + k for k <
    // Length, and Begin + Length is the file's end or lies at least 8 bytes
    // past `to`, so that a pattern found before `to` lies whole in Data or
    // reaches past the file's end. Valid until the next read.
    struct ByteSpan {
        const std::uint8_t* Data = nullptr;
        std::int64_t Begin = 0;
        std::int64_t Length = 0;
    };

    // The first run of data that ends after `from`, starting at `from` at the
    // earliest. Every byte before its Begin, from `from` on, reads as zero. A
    // file whose blocks cover its length, or on a file system that reports no
    // holes, gives the rest of the file as data. Asks the system each time
    // about a file with holes: callers keep what they learned.
    DataRange DataFrom(std::int64_t from) const;

    // Lets the resident pages lying wholly in [from, to) go from this
    // process's memory. Reads give the same bytes afterwards: a page read
    // again is brought back from the file (or the system's cache of it).
    void Release(std::int64_t from, std::int64_t to) const;

#ifdef __EMSCRIPTEN__
    ByteSpan Span(std::int64_t from, std::int64_t to) const;

  private:
    // In the browser the file is a File that the page was given, read a window
    // at a time as reads ask for them (web/BrowserModelReader.cpp): the whole
    // file is never in memory, whatever its size.
    const std::uint8_t* At(std::int64_t offset, int size) const;
    int handle_ = -1;                       // the page's number for the File
    class FileWindows* windows_ = nullptr;  // owned
#else
    // The file open on `fd`, which the reader takes (and closes at once when
    // it refuses it), checked as Open checks the file of a path, with `path`
    // named in its errors: a caller that has opened the file already (to
    // learn which file a path names) opens it only once. A regular file of
    // at most BUFFERED_BYTES is read whole into a buffer the reader keeps
    // for its next file, which costs less than setting up and tearing down a
    // mapping; its reads give the bytes the file held as it was read. A
    // larger file is mapped, as Open maps it.
    std::optional<OpenError> Open(int fd, const std::string& path);
    static constexpr std::int64_t BUFFERED_BYTES = std::int64_t{1} << 20;

    ByteSpan Span(std::int64_t, std::int64_t) const {
        return {data_, 0, length_};
    }

    // The whole mapped file, for bulk searches.
    std::span<const std::uint8_t> Bytes() const {
        return {data_, static_cast<std::size_t>(length_)};
    }

  private:
    const std::uint8_t* At(std::int64_t offset, int) const {
        return data_ + offset;
    }
    std::optional<OpenError> Take(int fd, const std::string& path, bool buffered);

    int fd_ = -1;         // kept open, for a file with holes, to ask where they are
    bool holes_ = false;  // the file may have holes
    const std::uint8_t* data_ = nullptr;
    void* mapping_ = nullptr;
    std::size_t mappedSize_ = 0;
    // The buffer of small files, kept from file to file; at the reader's end
    // it is left to the next reader on the same thread, so that a batch,
    // which loads each file into a reader of its own, does not allocate and
    // fault in a new one for every file. Page-aligned: some processors copy a
    // file five times slower into memory that stands 16 bytes past a page, as
    // a plain allocation of this size does.
    class ReadBuffer {
      public:
        ReadBuffer() = default;
        ReadBuffer(const ReadBuffer&) = delete;
        ReadBuffer& operator=(const ReadBuffer&) = delete;
        ~ReadBuffer();
        // Room for `size` bytes: this buffer, the one left on this thread, or
        // a new one, the old ones let go first so that two are never held.
        std::uint8_t* Room(std::size_t size);

      private:
        std::uint8_t* data_ = nullptr;
        std::size_t size_ = 0;
    } buffer_;
#endif
    // Open's part for a path that is not empty, once the reader is closed:
    // each build's own way to a file.
    std::optional<OpenError> OpenNamed(const std::string& path);

    std::int64_t length_ = 0;
    bool open_ = false;
};

static_assert(std::endian::native == std::endian::little,
              "model files are little-endian and read in place");

}  // namespace quilmo
