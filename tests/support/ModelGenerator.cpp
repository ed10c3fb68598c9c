#include "support/ModelGenerator.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace quilmo::test {

namespace {

// The file format's bytes, as a writer of model files sees them.
constexpr std::uint32_t kPoints6Tag = 0x0001001A;
constexpr std::uint32_t kPoints12Tag = 0x00010029;
constexpr std::int64_t kSearchWindow = 10000;  // bytes after a tag that a load searches
constexpr std::int64_t kMaxVertexIndex = 50;

constexpr std::size_t kChunk = std::size_t{1} << 20;

struct ShapeNameEntry {
    ModelShape shape;
    std::string_view name;
};

constexpr std::array<ShapeNameEntry, 6> kShapeNames = {{
    {ModelShape::Noise, "noise"},
    {ModelShape::Model, "model"},
    {ModelShape::DenseTags, "dense-tags"},
    {ModelShape::PackedRecords, "packed-records"},
    {ModelShape::Zeros, "zeros"},
    {ModelShape::Amplified, "amplified"},
}};

}  // namespace

std::string_view ShapeName(ModelShape shape) {
    for (const ShapeNameEntry& entry : kShapeNames) {
        if (entry.shape == shape) {
            return entry.name;
        }
    }
    return "?";
}

std::optional<ModelShape> ParseShape(std::string_view name) {
    for (const ShapeNameEntry& entry : kShapeNames) {
        if (entry.name == name) {
            return entry.shape;
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> ParseSize(std::string_view text) {
    std::uint64_t value = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    if (i == 0) {
        return std::nullopt;
    }
    int shift = 0;
    if (i + 1 == text.size()) {
        switch (text[i]) {
            case 'k':
            case 'K':
                shift = 10;
                break;
            case 'm':
            case 'M':
                shift = 20;
                break;
            case 'g':
            case 'G':
                shift = 30;
                break;
            default:
                return std::nullopt;
        }
    } else if (i != text.size()) {
        return std::nullopt;
    }
    if (shift > 0 && value > (std::numeric_limits<std::uint64_t>::max() >> shift)) {
        return std::nullopt;
    }
    return value << shift;
}

std::string FormatSize(std::uint64_t size) {
    constexpr std::array<std::pair<int, char>, 3> kUnits = {{{30, 'G'}, {20, 'M'}, {10, 'K'}}};
    for (const auto& [shift, suffix] : kUnits) {
        const std::uint64_t unit = std::uint64_t{1} << shift;
        if (size >= unit && size % unit == 0) {
            return std::to_string(size >> shift) + suffix;
        }
    }
    return std::to_string(size);
}

// SplitMix64: small, fast and fully defined, so that a seed gives the same
// file everywhere.
std::uint64_t ModelGenerator::Random::Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::int64_t ModelGenerator::Random::Between(std::int64_t lo, std::int64_t hi) {
    const auto span = static_cast<std::uint64_t>(hi - lo) + 1;
    return lo + static_cast<std::int64_t>(Next() % span);
}

ModelGenerator::ModelGenerator(ModelShape shape, std::uint64_t seed, std::uint64_t size)
    : shape_(shape), random_(seed), remaining_(size) {}

std::size_t ModelGenerator::Fill(std::span<std::uint8_t> out) {
    std::size_t filled = 0;
    while (filled < out.size() && remaining_ > 0) {
        if (pieceUsed_ == piece_.size()) {
            piece_.clear();
            pieceUsed_ = 0;
            NextPiece();
        }
        const std::size_t count = static_cast<std::size_t>(
            std::min<std::uint64_t>({piece_.size() - pieceUsed_, out.size() - filled, remaining_}));
        std::memcpy(out.data() + filled, piece_.data() + pieceUsed_, count);
        pieceUsed_ += count;
        filled += count;
        remaining_ -= count;
    }
    return filled;
}

void ModelGenerator::NextPiece() {
    switch (shape_) {
        case ModelShape::Noise:
            NoisePiece();
            break;
        case ModelShape::Model:
            ModelPiece();
            break;
        case ModelShape::DenseTags:
            DenseTagsPiece();
            break;
        case ModelShape::PackedRecords:
            PackedRecordsPiece();
            break;
        case ModelShape::Zeros:
            ZerosPiece();
            break;
        case ModelShape::Amplified:
            AmplifiedPiece();
            break;
    }
}

void ModelGenerator::PutInt16(std::int64_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    piece_.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    piece_.push_back(static_cast<std::uint8_t>(bits >> 8));
}

void ModelGenerator::PutInt32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        piece_.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void ModelGenerator::PutZeros(std::size_t count) {
    piece_.insert(piece_.end(), count, 0);
}

void ModelGenerator::PutRandomBytes(std::size_t count) {
    const std::size_t start = piece_.size();
    piece_.resize(start + count);
    std::uint8_t* out = piece_.data() + start;
    for (std::size_t i = 0; i < count; i += 8) {
        const std::uint64_t word = random_.Next();
        std::memcpy(out + i, &word, std::min<std::size_t>(8, count - i));
    }
}

void ModelGenerator::PutFiller(std::size_t count) {
    if (random_.OneIn(2)) {
        PutZeros(count);
    } else {
        PutRandomBytes(count);
    }
}

// Random bytes, then a tag whose point count is small (a search window follows),
// in the window's reach or past it, or negative (the search meets the tag
// itself). The points are the random bytes of the next piece.
void ModelGenerator::NoisePiece() {
    PutRandomBytes(static_cast<std::size_t>(random_.Between(1024, 65535)));
    PutInt32(random_.OneIn(4) ? kPoints12Tag : kPoints6Tag);
    PutInt16(random_.Between(-8, 2000));
}

// Filler, one point list and the polygon records that follow it.
void ModelGenerator::ModelPiece() {
    PutFiller(static_cast<std::size_t>(random_.Between(0, 1536)));

    const bool sixByte = !random_.OneIn(4);
    const std::int64_t points =
        random_.OneIn(4) ? random_.Between(61, 300) : random_.Between(3, 60);
    PutInt32(sixByte ? kPoints6Tag : kPoints12Tag);
    PutInt16(points);
    for (std::int64_t k = 0; k < points; ++k) {
        PutInt16(random_.Between(-3000, 3000));
        PutInt16(random_.Between(-3000, 3000));
        PutInt16(random_.Between(-3000, 3000));
        if (!sixByte) {
            // The rest of a 12-byte point, which a load does not read.
            PutInt16(random_.Between(-4096, 4096));
            PutInt16(random_.Between(-4096, 4096));
            PutInt16(random_.Between(-4096, 4096));
        }
    }
    if (sixByte) {
        PutInt16(0);  // the gap word
        // A named color, or now and then a transparent one (high byte 0x68).
        PutInt16(random_.OneIn(8) ? 0x6800 + random_.Between(0, 0xFF)
                                  : 0xF000 + random_.Between(0, 0x35));
    }

    // Records after the list, all within its search window (at most 300
    // 12-byte points and 8 records of at most 62 bytes with their filler).
    const std::int64_t highestIndex = std::min(points, kMaxVertexIndex);
    const std::int64_t records = random_.Between(1, 8);
    for (std::int64_t r = 0; r < records; ++r) {
        PutFiller(static_cast<std::size_t>(random_.Between(0, 24)));
        PutInt16(random_.OneIn(2) ? 42 : 62);
        const std::int64_t vertices =
            random_.OneIn(4) ? random_.Between(5, 12) : random_.Between(3, 4);
        PutInt16(vertices);
        for (int word = 0; word < 5; ++word) {
            PutInt16(random_.Between(0, 1023));  // the 10 bytes a load does not read
        }
        for (std::int64_t k = 0; k < vertices; ++k) {
            PutInt16(random_.Between(1, highestIndex));
        }
    }
}

// Whole periods only, so that every tag stands at a multiple of 6.
void ModelGenerator::DenseTagsPiece() {
    constexpr int kPeriods = 10922;
    piece_.reserve(6 * kPeriods);
    for (int i = 0; i < kPeriods; ++i) {
        PutInt32(kPoints6Tag);
        PutInt16(32767);
    }
}

// The tag's own point count and points are "2A 00" too: 42 points, each
// (42, 42, 42), so the indices of every record (all 42) lie within the list.
// The next tag stands between 1000 bytes before the end of the search window
// and 100 bytes past it, at an even distance, so that some windows end at a
// tag and some at their last byte.
void ModelGenerator::PackedRecordsPiece() {
    const bool sixByte = !random_.OneIn(4);
    const std::int64_t length =
        2 * random_.Between((kSearchWindow - 1000) / 2, (kSearchWindow + 100) / 2);
    PutInt32(sixByte ? kPoints6Tag : kPoints12Tag);
    for (std::int64_t i = 4; i < length; i += 2) {
        PutInt16(42);
    }
}

void ModelGenerator::AmplifiedPiece() {
    // Tag i of n claims n - 1 - i points of 6 bytes: its window starts right
    // after the last tag, where the run begins.
    constexpr int kTags = 1700;
    for (int i = 0; i < kTags; ++i) {
        PutInt32(kPoints6Tag);
        PutInt16(kTags - 1 - i);
    }
    for (std::int64_t i = 0; i < kSearchWindow; i += 2) {
        PutInt16(42);
    }
}

void ModelGenerator::ZerosPiece() {
    PutZeros(std::size_t{1} << 16);
}

std::vector<std::uint8_t> GenerateModelBytes(ModelShape shape, std::uint64_t seed,
                                             std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    ModelGenerator generator(shape, seed, size);
    generator.Fill(bytes);
    return bytes;
}

std::optional<std::string> WriteModelFile(const std::string& path, ModelShape shape,
                                          std::uint64_t seed, std::uint64_t size) {
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return std::strerror(errno);
    }
    std::vector<std::uint8_t> chunk(kChunk);
    ModelGenerator generator(shape, seed, size);
    while (const std::size_t count = generator.Fill(chunk)) {
        if (std::fwrite(chunk.data(), 1, count, file.get()) != count) {
            return std::strerror(errno);
        }
    }
    if (std::fclose(file.release()) != 0) {
        return std::strerror(errno);
    }
    return std::nullopt;
}

}  // namespace quilmo::test
