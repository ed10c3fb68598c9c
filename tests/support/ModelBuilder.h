// Builds model file bytes in memory, for tests: point lists of both kinds,
// polygon records and filler, each placed at the next offset or at a given one.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quilmo::test {

struct Point3 {
    std::int16_t x = 0, y = 0, z = 0;
    friend bool operator==(const Point3&, const Point3&) = default;
};

// Writes `bytes` to `path`, replacing what was there.
inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

class ModelBuilder {
  public:
    // The offset the next piece is written at.
    std::int64_t Here() const { return static_cast<std::int64_t>(bytes_.size()); }

    // Moves the write position; the gap is filled with zeros. Going back lets a
    // piece overwrite bytes already written.
    ModelBuilder& At(std::int64_t offset) {
        if (offset > Here()) {
            bytes_.resize(static_cast<std::size_t>(offset), 0);
        }
        cursor_ = offset;
        return *this;
    }

    ModelBuilder& Byte(std::uint8_t value) {
        Put(&value, 1);
        return *this;
    }
    ModelBuilder& Bytes(std::initializer_list<std::uint8_t> values) {
        for (std::uint8_t value : values) {
            Byte(value);
        }
        return *this;
    }
    // Bytes as they come, such as those of a generated model.
    ModelBuilder& Raw(const std::vector<std::uint8_t>& bytes) {
        Put(bytes.data(), bytes.size());
        return *this;
    }
    ModelBuilder& Int16(std::int16_t value) {
        const std::uint8_t raw[2] = {static_cast<std::uint8_t>(value & 0xFF),
                                     static_cast<std::uint8_t>((value >> 8) & 0xFF)};
        Put(raw, 2);
        return *this;
    }
    ModelBuilder& Int32(std::int32_t value) {
        const auto u = static_cast<std::uint32_t>(value);
        const std::uint8_t raw[4] = {
            static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
            static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
        Put(raw, 4);
        return *this;
    }
    // 16-bit words in file order.
    ModelBuilder& Words(std::initializer_list<std::int16_t> values) {
        for (std::int16_t value : values) {
            Int16(value);
        }
        return *this;
    }
    // The same 16-bit word `count` times.
    ModelBuilder& Repeat16(std::int64_t count, std::int16_t value) {
        for (std::int64_t i = 0; i < count; ++i) {
            Int16(value);
        }
        return *this;
    }
    ModelBuilder& Zeros(std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i) {
            Byte(0);
        }
        return *this;
    }

    // A 6-byte point list: tag, count, the points, a zero gap word, the color word.
    ModelBuilder& Points6(std::initializer_list<Point3> points, std::int16_t color) {
        return Points6(std::vector<Point3>(points), color);
    }
    ModelBuilder& Points6(const std::vector<Point3>& points, std::int16_t color) {
        Int32(0x0001001A).Int16(static_cast<std::int16_t>(points.size()));
        for (const Point3& p : points) {
            Int16(p.x).Int16(p.y).Int16(p.z);
        }
        return Int16(0).Int16(color);
    }
    // A 12-byte point list: tag, count, the points each followed by 6 zero bytes.
    ModelBuilder& Points12(std::initializer_list<Point3> points) {
        return Points12(std::vector<Point3>(points));
    }
    ModelBuilder& Points12(const std::vector<Point3>& points) {
        Int32(0x00010029).Int16(static_cast<std::int16_t>(points.size()));
        for (const Point3& p : points) {
            Int16(p.x).Int16(p.y).Int16(p.z).Zeros(6);
        }
        return *this;
    }
    // A point-list header alone, with any count: tag (6 or 12 byte kind) and count.
    ModelBuilder& PointHeader(int stride, std::int16_t count) {
        return Int32(stride == 12 ? 0x00010029 : 0x0001001A).Int16(count);
    }

    // A polygon record: marker, vertex count, 10 unread bytes, the indices. The
    // count is the number of indices unless given.
    ModelBuilder& Polygon(std::initializer_list<std::int16_t> indices, std::int16_t marker = 42) {
        return Polygon(std::vector<std::int16_t>(indices),
                       static_cast<std::int16_t>(indices.size()), marker);
    }
    ModelBuilder& Polygon(const std::vector<std::int16_t>& indices, std::int16_t count,
                          std::int16_t marker = 42) {
        Int16(marker).Int16(count).Zeros(10);
        for (std::int16_t index : indices) {
            Int16(index);
        }
        return *this;
    }

    const std::vector<std::uint8_t>& Data() const { return bytes_; }

    // Writes the bytes to `path`, replacing what was there.
    void WriteTo(const std::filesystem::path& path) const { WriteFile(path, bytes_); }

  private:
    void Put(const std::uint8_t* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            const auto at = static_cast<std::size_t>(cursor_) + i;
            if (at < bytes_.size()) {
                bytes_[at] = data[i];
            } else {
                bytes_.push_back(data[i]);
            }
        }
        cursor_ += static_cast<std::int64_t>(size);
    }

    std::vector<std::uint8_t> bytes_;
    std::int64_t cursor_ = 0;
};

// The points (100, 0, 0), (0, 100, 0), (0, 0, 100).
inline const std::vector<Point3> kTrianglePoints = {{100, 0, 0}, {0, 100, 0}, {0, 0, 100}};

// The smallest model with a polygon: a 6-byte point list of kTrianglePoints
// at 0 (points at 6..23, the color word at 26) and the record {1, 2, 3} at 28
// (vertex count at 30, indices at 42, 44, 46); 48 bytes.
inline ModelBuilder Triangle(std::int16_t color = -4096) {
    ModelBuilder model;
    model.Points6(kTrianglePoints, color).Polygon({1, 2, 3});
    return model;
}

// Makes `path` a file of `length` bytes that is holes but for `pieces`, each
// written at its offset. False, with no file left, where the file system
// keeps no holes, so that a large file would take real disk.
inline bool WriteSparseFile(const std::filesystem::path& path, std::int64_t length,
                            const std::vector<std::pair<std::int64_t, ModelBuilder>>& pieces) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, length) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("cannot make " + path.string());
    }
    if (::lseek(fd, 0, SEEK_HOLE) >= length) {
        ::close(fd);
        std::filesystem::remove(path);
        return false;
    }
    for (const auto& [offset, piece] : pieces) {
        const auto& bytes = piece.Data();
        if (::pwrite(fd, bytes.data(), bytes.size(), offset) !=
            static_cast<ssize_t>(bytes.size())) {
            ::close(fd);
            throw std::runtime_error("cannot write " + path.string());
        }
    }
    ::close(fd);
    return true;
}

// A fresh directory under the system's temporary folder, removed with the object.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quilmo-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary directory");
        }
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Writes a model file into the directory and gives its full path.
    std::string Write(const std::string& name, const ModelBuilder& model) const {
        const auto path = path_ / name;
        model.WriteTo(path);
        return path.string();
    }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const auto path = path_ / name;
        WriteFile(path, bytes);
        return path.string();
    }

  private:
    std::filesystem::path path_;
};

}  // namespace quilmo::test
