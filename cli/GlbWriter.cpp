/*
 * Writes a glTF binary file whose head states every length and offset before the data follows.
 * GlbLists without a stream sums up each point list; WriteGlbHead makes the header and the JSON
 * from those summaries; GlbLists with a stream then takes the same polygons again and writes
 * points and indices. Each list is compared with its summary before it is written, since the head
 * can no longer change. The sizes worked out for the head must therefore follow the same rules as
 * the writing: 12 bytes a point, 2 an index, each list padded to 4.
 */
#include "GlbWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace quilmo::cli {

namespace {

constexpr std::uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;
constexpr std::uint32_t kBinChunk = 0x004E4942;
constexpr int kTriangles = 4, kLines = 1, kPoints = 0;  // primitive modes
constexpr int kFloat = 5126, kUnsignedShort = 5123;
constexpr int kArrayBuffer = 34962, kElementArrayBuffer = 34963;

// Rounds up to a multiple of 4, the alignment glTF asks of chunks: 5 gives 8 / 4 * 4 = 8, and 8
// stays 8, as 11 / 4 is 2.
std::uint64_t Padded(std::uint64_t bytes) {
    return (bytes + 3) / 4 * 4;
}

// The room a list's indices take in the file, padding included: 3 indices are 6 bytes and take 8.
std::uint64_t IndexBytes(const ListSummary& list) {
    return Padded(2ull * (list.triangleIndices + list.lineIndices + list.pointIndices));
}

// Lowest byte first whatever the machine's order, as the format demands.
void PutWord(std::ostream& out, std::uint32_t value) {
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                           static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    out.write(bytes, 4);
}

// The JSON part, written in blocks to a stream, or only counted.
class JsonOut {
  public:
    explicit JsonOut(std::ostream* out) : out_(out) {}
    JsonOut& operator<<(std::string_view text) {
        text_ += text;
        // Text is passed on at 1 MiB, so that the offsets of a large model's polygons are not all
        // held as text at once.
        if (text_.size() >= (1u << 20)) {
            Flush();
        }
        return *this;
    }
    JsonOut& operator<<(std::int64_t value) {
        char digits[24];
        return *this << std::string_view(digits, std::to_chars(digits, digits + 24, value).ptr);
    }
    JsonOut& Fraction(double value) {
        // Rounded to six places: 128 / 255 = 0.50196078 becomes 0.501961. to_chars ignores the
        // locale, so the decimal point is never a comma, which would break the JSON.
        char digits[32];
        return *this << std::string_view(
                   digits, std::to_chars(digits, digits + 32, std::round(value * 1e6) / 1e6,
                                         std::chars_format::fixed, 6)
                               .ptr);
    }
    void Flush() {
        length_ += text_.size();
        if (out_ != nullptr) {
            out_->write(text_.data(), static_cast<std::streamsize>(text_.size()));
        }
        text_.clear();
    }
    std::uint64_t Length() {
        // The text still waiting for a full block has to be counted too.
        Flush();
        return length_;
    }

  private:
    std::ostream* out_;
    std::string text_;
    std::uint64_t length_ = 0;
};

// A name for a JSON string: printable ASCII, '?' for anything else.
std::string JsonText(const std::string& text) {
    std::string plain;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        plain += byte == '"' || byte == '\\' ? '\'' : byte < 0x20 || byte >= 0x7f ? '?' : c;
    }
    return plain;
}

void WriteJson(JsonOut& json, const std::string& source, const std::vector<ListSummary>& lists,
               const PolygonIndex& index) {
    // Gives each palette color in use a material number, in order of first use: lists colored 4,
    // 7, 4 make materials 4 and 7, numbered 0 and 1. A list's color must be below PALETTE_SIZE,
    // since it is used as an index unchecked.
    std::array<int, PALETTE_SIZE> material;
    material.fill(-1);
    std::vector<int> materials;
    for (const ListSummary& list : lists) {
        if (material[list.color] < 0) {
            material[list.color] = static_cast<int>(materials.size());
            materials.push_back(list.color);
        }
    }
    json << "{\"asset\":{\"version\":\"2.0\",\"generator\":\"QUILMO quilmo-cli export\","
            "\"extras\":{\"source\":\""
         << JsonText(source)
         << "\",\"unit\":\"one step of the model's 16-bit coordinates, which carry no length; "
            "x is the model's -X, so that the axes lie as the window shows them\"}},"
            "\"scene\":0,\"scenes\":[{\"name\":\""
         << JsonText(source) << "\"";
    // glTF allows no empty arrays, so without lists the keys are left out and only the asset and a
    // bare scene remain.
    if (!lists.empty()) {
        json << ",\"nodes\":[";
        for (std::size_t i = 0; i < lists.size(); ++i) {
            json << (i ? "," : "") << static_cast<std::int64_t>(i);
        }
        json << "]";
    }
    json << "}]";
    if (lists.empty()) {
        json << "}";
        return;
    }
    json << ",\"nodes\":[";
    for (std::size_t i = 0; i < lists.size(); ++i) {
        json << (i ? "," : "") << "{\"name\":\"point_list_" << lists[i].offset
             << "\",\"mesh\":" << static_cast<std::int64_t>(i) << "}";
    }
    // Each point list's accessors: its points, then its triangles, lines and
    // points where it has them; two buffer views: its points, its indices.
    json << "],\"meshes\":[";
    // Numbers are handed out here in the order in which the accessors are written further down;
    // the two loops must skip the same empty kinds. A list with triangles and lines takes 0, 1 and
    // 2, so the next list's points are 3.
    std::int64_t accessor = 0;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const ListSummary& list = lists[i];
        json << (i ? "," : "") << "{\"name\":\"point_list_" << list.offset << "\",\"primitives\":[";
        const std::int64_t positions = accessor++;
        bool first = true;
        for (const auto& [count, mode] :
             {std::pair{list.triangleIndices, kTriangles}, std::pair{list.lineIndices, kLines},
              std::pair{list.pointIndices, kPoints}}) {
            if (count == 0) {
                continue;
            }
            json << (first ? "" : ",") << "{\"attributes\":{\"POSITION\":" << positions
                 << "},\"indices\":" << accessor++
                 << ",\"material\":" << std::int64_t{material[list.color]}
                 << ",\"mode\":" << std::int64_t{mode} << "}";
            first = false;
        }
        json << "],\"extras\":{\"pointListOffset\":" << list.offset
             << ",\"firstPolygonNumber\":" << list.firstPolygon << ",\"polygonRecordOffsets\":[";
        // Relies on a list's polygons having consecutive numbers: first 5 with 3 polygons reads
        // entries 5, 6 and 7.
        for (std::uint32_t k = 0; k < list.polygons; ++k) {
            json << (k ? "," : "") << index.Entry(list.firstPolygon + k).PolygonOffset;
        }
        json << "]}}";
    }
    json << "],\"materials\":[";
    for (std::size_t m = 0; m < materials.size(); ++m) {
        const PaletteColor& color = Palette()[static_cast<std::size_t>(materials[m])];
        // glTF color factors are linear, so each byte of the 0xRRGGBB value is converted; alpha is
        // not a color value and is only divided by 255.
        const double r = LinearValue((color.Srgb >> 16) & 0xff),
                     g = LinearValue((color.Srgb >> 8) & 0xff), b = LinearValue(color.Srgb & 0xff);
        json << (m ? "," : "") << "{\"name\":\"" << color.Name
             << "\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[";
        json.Fraction(r) << ",";
        json.Fraction(g) << ",";
        json.Fraction(b) << ",";
        json.Fraction(color.Alpha / 255.0) << "],\"metallicFactor\":0,\"roughnessFactor\":0.9}";
        if (color.Lit) {
            json << ",\"emissiveFactor\":[";
            json.Fraction(r) << ",";
            json.Fraction(g) << ",";
            json.Fraction(b) << "]";
        }
        // Without this mode glTF treats a material as opaque and ignores its alpha.
        if (color.Alpha < 255) {
            json << ",\"alphaMode\":\"BLEND\"";
        }
        // Negating x turns the winding of every triangle round; drawing both sides keeps that from
        // hiding faces.
        json << ",\"doubleSided\":true}";
    }
    json << "],\"accessors\":[";
    std::int64_t view = 0;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const ListSummary& list = lists[i];
        // The points are written with x negated, so the x bounds swap as well: raw x from -10 to
        // 30 gives min -30 and max 10. Widening to 64 bits first lets -32768 become 32768.
        json << (i ? "," : "") << "{\"bufferView\":" << view
             << ",\"componentType\":" << std::int64_t{kFloat}
             << ",\"count\":" << std::int64_t{list.vertices} << ",\"type\":\"VEC3\",\"min\":["
             << -std::int64_t{list.high[0]} << "," << std::int64_t{list.low[1]} << ","
             << std::int64_t{list.low[2]} << "],\"max\":[" << -std::int64_t{list.low[0]} << ","
             << std::int64_t{list.high[1]} << "," << std::int64_t{list.high[2]} << "]}";
        // Offset within the list's own index view: with 6 triangle indices and 2 line indices, the
        // lines start at 12 and the points at 16.
        std::int64_t at = 0;
        for (const std::uint32_t count :
             {list.triangleIndices, list.lineIndices, list.pointIndices}) {
            if (count == 0) {
                continue;
            }
            json << ",{\"bufferView\":" << view + 1 << ",\"byteOffset\":" << at
                 << ",\"componentType\":" << std::int64_t{kUnsignedShort}
                 << ",\"count\":" << std::int64_t{count} << ",\"type\":\"SCALAR\"}";
            at += 2 * std::int64_t{count};
        }
        view += 2;
    }
    json << "],\"bufferViews\":[";
    // Runs over the whole binary part. A view's length leaves the padding out, but the next list
    // starts after it: 4 points and 3 indices are 48 + 6 bytes, and the next list begins at 56.
    std::uint64_t at = 0;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const ListSummary& list = lists[i];
        const std::uint64_t points = 12ull * list.vertices;
        const std::uint64_t indices =
            2ull * (list.triangleIndices + list.lineIndices + list.pointIndices);
        json << (i ? "," : "") << "{\"buffer\":0,\"byteOffset\":" << static_cast<std::int64_t>(at)
             << ",\"byteLength\":" << static_cast<std::int64_t>(points)
             << ",\"target\":" << std::int64_t{kArrayBuffer}
             << "},{\"buffer\":0,\"byteOffset\":" << static_cast<std::int64_t>(at + points)
             << ",\"byteLength\":" << static_cast<std::int64_t>(indices)
             << ",\"target\":" << std::int64_t{kElementArrayBuffer} << "}";
        at += points + IndexBytes(list);
    }
    json << "],\"buffers\":[{\"byteLength\":" << static_cast<std::int64_t>(at) << "}]}";
}

}  // namespace

void GlbLists::PolygonAccepted(const AcceptedPolygon& polygon) {
    // A change of offset ends the list, so one list's polygons must arrive together; an offset
    // that returns later starts a new list.
    if (!open_ || polygon.PointListOffset != current_.offset) {
        EndList();
        open_ = true;
        ++lists_;
        current_ = ListSummary{};
        current_.offset = polygon.PointListOffset;
        current_.firstPolygon = polygon.Number;
        current_.color = static_cast<std::uint8_t>(colors_.Of(polygon.PointListOffset));
    }
    ++current_.polygons;
    std::uint16_t numbers[MAX_POLY_VERTICES + 1];
    // A point new to the list gets the next number, from 0, and widens the bounds. The first point
    // sets both bounds outright; otherwise a list lying wholly between 100 and 200 could keep a
    // bound from the fresh summary.
    taken_.Of(polygon, lists_, numbers, [this](std::int16_t x, std::int16_t y, std::int16_t z) {
        const std::int16_t raw[3] = {x, y, z};
        for (int axis = 0; axis < 3; ++axis) {
            if (current_.vertices == 0 || raw[axis] < current_.low[axis]) {
                current_.low[axis] = raw[axis];
            }
            if (current_.vertices == 0 || raw[axis] > current_.high[axis]) {
                current_.high[axis] = raw[axis];
            }
        }
        if (out_ != nullptr) {
            // Only the written x is negated; the bounds stay raw, and WriteJson negates them.
            positions_.insert(positions_.end(), {-static_cast<float>(x), static_cast<float>(y),
                                                 static_cast<float>(z)});
        }
        return static_cast<std::uint16_t>(current_.vertices++);
    });
    // A polygon becomes a fan around its first corner: 5 corners give 3 triangles, (1,2,3),
    // (1,3,4) and (1,4,5), so 9 indices. These counts must match what is appended below, because
    // the head's offsets come from them.
    const std::int16_t m = polygon.VertexCount;
    if (m >= 3) {
        current_.triangleIndices += 3u * static_cast<std::uint32_t>(m - 2);
    } else if (m == 2) {
        current_.lineIndices += 2;
    } else {
        current_.pointIndices += 1;
    }
    if (out_ == nullptr) {
        return;
    }
    if (m >= 3) {
        for (std::int16_t k = 2; k < m; ++k) {
            triangles_.insert(triangles_.end(), {numbers[1], numbers[k], numbers[k + 1]});
        }
    } else if (m == 2) {
        lines_.insert(lines_.end(), {numbers[1], numbers[2]});
    } else {
        points_.push_back(numbers[1]);
    }
}

void GlbLists::EndList() {
    if (!open_) {
        return;
    }
    open_ = false;
    if (out_ == nullptr) {
        summaries_.push_back(current_);
        return;
    }
    // lists_ counts from 1, hence the - 1; the size is tested first, so that an extra list reads
    // no summary past the end. After one mismatch no later list is written.
    if (lists_ > expected_->size() || !(current_ == (*expected_)[lists_ - 1])) {
        matches_ = false;
    }
    if (!matches_) {
        return;
    }
    out_->write(reinterpret_cast<const char*>(positions_.data()),
                static_cast<std::streamsize>(positions_.size() * sizeof(float)));
    std::size_t indices = 0;
    // The order of the accessors' offsets: triangles, lines, points.
    for (const auto* part : {&triangles_, &lines_, &points_}) {
        out_->write(reinterpret_cast<const char*>(part->data()),
                    static_cast<std::streamsize>(part->size() * sizeof(std::uint16_t)));
        indices += part->size();
    }
    // Adds the two bytes that IndexBytes counted, so that the next list's floats start at a
    // multiple of 4.
    if (indices % 2 != 0) {
        out_->write("\0\0", 2);
    }
    positions_.clear();
    triangles_.clear();
    lines_.clear();
    points_.clear();
}

bool GlbLists::Finish() {
    // The last list has no successor to end it, so this must be called after the last polygon.
    // When writing, too few lists fail as well, since the head promised more.
    EndList();
    return out_ == nullptr || (matches_ && lists_ == expected_->size());
}

std::uint64_t BinaryLength(const std::vector<ListSummary>& lists) {
    std::uint64_t length = 0;
    for (const ListSummary& list : lists) {
        // Must equal both what EndList writes and the buffer length in the JSON.
        length += 12ull * list.vertices + IndexBytes(list);
    }
    return length;
}

bool WriteGlbHead(std::ostream& out, const std::string& source,
                  const std::vector<ListSummary>& lists, const PolygonIndex& index) {
    // The chunk's length stands before its text, so the JSON is made twice: once to be counted,
    // once to be written.
    JsonOut counted(nullptr);
    WriteJson(counted, source, lists, index);
    const std::uint64_t json = counted.Length();
    const std::uint64_t binary = BinaryLength(lists);
    // File header, chunk header, JSON, then the binary chunk if there is one: 101 bytes of JSON
    // and 56 of data make 12 + 8 + 104 + 8 + 56 = 188.
    const std::uint64_t total = 12 + 8 + Padded(json) + (binary > 0 ? 8 + binary : 0);
    // The lengths are 32-bit words. Tested before the first write, so a refusal leaves `out`
    // untouched.
    if (total > 0xffffffffu) {
        return false;
    }
    PutWord(out, kGlbMagic);
    PutWord(out, 2);
    PutWord(out, static_cast<std::uint32_t>(total));
    PutWord(out, static_cast<std::uint32_t>(Padded(json)));
    PutWord(out, kJsonChunk);
    JsonOut written(&out);
    WriteJson(written, source, lists, index);
    written.Flush();
    // Spaces are what the format asks for after the JSON: 101 bytes take all three, 104 none.
    out.write("   ", static_cast<std::streamsize>(Padded(json) - json));
    if (binary > 0) {
        PutWord(out, static_cast<std::uint32_t>(binary));
        PutWord(out, kBinChunk);
    }
    return true;
}

}  // namespace quilmo::cli
