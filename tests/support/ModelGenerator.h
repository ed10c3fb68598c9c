// support/: the test kit, shared by the tests and the benchmarks; never in
// the product.
//
// ModelGenerator.h: model-like files of a few fixed shapes, written
// deterministically from a seed and a size. The same shape, seed and size
// always give the same bytes, and a smaller file is the start of a larger one
// of the same shape and seed. Files are produced piece by piece, so a file of
// any size can be streamed to disk in small chunks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quilmo::test {

// Changes whenever the bytes of any shape change, so that files kept from an
// earlier version are never taken for current ones.
inline constexpr int GENERATOR_VERSION = 1;

enum class ModelShape {
    // Random bytes with a point-list tag of either kind now and then (every
    // 1 to 64 KiB); the point count after each tag is small, in the window or
    // past it, or negative.
    Noise,
    // Point lists of both kinds (6-byte ones with color words 0xF000..0xF035
    // and sometimes 0x68xx, 12-byte ones), each followed by a few valid polygon
    // records whose indices lie within the list, with filler between.
    Model,
    // A 6-byte tag every 6 bytes, each claiming 32767 points.
    DenseTags,
    // A tag, then "2A 00" repeated over its whole search window and a little
    // past it or short of it: a valid record of 42 vertices at every second
    // byte. Then the next tag.
    PackedRecords,
    // All zeros.
    Zeros,
    // Groups of 1700 tags 6 bytes apart, whose point counts carry every
    // window past the tags after it onto one run of "2A 00" as long as a
    // window: some 4.2 million polygons from 20 KB.
    Amplified,
};

inline constexpr std::array<ModelShape, 6> ALL_SHAPES = {
    ModelShape::Noise,         ModelShape::Model, ModelShape::DenseTags,
    ModelShape::PackedRecords, ModelShape::Zeros, ModelShape::Amplified,
};

// "noise", "model", "dense-tags", "packed-records", "zeros", "amplified".
std::string_view ShapeName(ModelShape shape);
std::optional<ModelShape> ParseShape(std::string_view name);

// A byte count, optionally with a binary suffix K, M or G (either case):
// "4096", "512K", "64M", "1G". Nothing for anything else or on overflow.
std::optional<std::uint64_t> ParseSize(std::string_view text);
// The shortest form that ParseSize reads back: "1G", "64M", "512K", "1000".
std::string FormatSize(std::uint64_t size);

// The bytes of one file, produced in order.
class ModelGenerator {
  public:
    ModelGenerator(ModelShape shape, std::uint64_t seed, std::uint64_t size);

    std::uint64_t Remaining() const { return remaining_; }
    // Writes the next bytes of the file into `out`: as many as fit and remain.
    // Gives how many; 0 once the whole file is produced.
    std::size_t Fill(std::span<std::uint8_t> out);

  private:
    // A generator of the whole number sequence the shapes draw from; the same
    // on every platform, unlike the standard library's distributions.
    class Random {
      public:
        explicit Random(std::uint64_t seed) : state_(seed) {}
        std::uint64_t Next();
        // Uniform in lo..hi, both included.
        std::int64_t Between(std::int64_t lo, std::int64_t hi);
        bool OneIn(std::uint64_t n) { return Next() % n == 0; }

      private:
        std::uint64_t state_;
    };

    // Appends the next piece of the shape to piece_.
    void NextPiece();
    void NoisePiece();
    void ModelPiece();
    void DenseTagsPiece();
    void PackedRecordsPiece();
    void ZerosPiece();
    void AmplifiedPiece();

    void PutInt16(std::int64_t value);
    void PutInt32(std::uint32_t value);
    void PutZeros(std::size_t count);
    void PutRandomBytes(std::size_t count);
    // Zeros or random bytes, like the padding and foreign data between records.
    void PutFiller(std::size_t count);

    ModelShape shape_;
    Random random_;
    std::uint64_t remaining_;
    std::vector<std::uint8_t> piece_;
    std::size_t pieceUsed_ = 0;
};

// The whole file in memory, for small files (tests, fixtures).
std::vector<std::uint8_t> GenerateModelBytes(ModelShape shape, std::uint64_t seed,
                                             std::size_t size);

// Streams the file to `path` in chunks of 1 MiB, replacing what is there.
// Nothing on success, else why it failed.
std::optional<std::string> WriteModelFile(const std::string& path, ModelShape shape,
                                          std::uint64_t seed, std::uint64_t size);

}  // namespace quilmo::test
