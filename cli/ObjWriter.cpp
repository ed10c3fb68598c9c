/*
 * Streams accepted polygons as OBJ text and builds the matching MTL text. PolygonAccepted formats
 * through Text and Number into one buffer, which Flush hands to the stream; Finish adds the count
 * and flushes the rest, so it comes after the last polygon. The palette entries noted on the way
 * are what MtlText takes, and both use ObjMaterialName so that usemtl and newmtl agree.
 */
#include "ObjWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace quilmo::cli {

namespace {

std::string Fraction(double value) {
    char text[32];
    // Rounded to four decimals, 128 / 255 gives 0.5020; to_chars writes a point whatever the
    // locale.
    const auto end = std::to_chars(text, text + sizeof text, std::round(value * 1e4) / 1e4,
                                   std::chars_format::fixed, 4)
                         .ptr;
    return std::string(text, end);
}

std::string LinearTriple(std::uint32_t srgb) {
    return Fraction(LinearValue((srgb >> 16) & 0xff)) + ' ' +
           Fraction(LinearValue((srgb >> 8) & 0xff)) + ' ' + Fraction(LinearValue(srgb & 0xff));
}

}  // namespace

std::string ObjMaterialName(std::string_view colorName) {
    std::string name(colorName);
    for (char& c : name) {
        if (c == ' ') {
            c = '_';
        }
    }
    return name;
}

ObjWriter::ObjWriter(std::ostream& out, std::string header, PointListColors& colors)
    : out_(out),
      header_(std::move(header)),
      colors_(colors),
      buffer_(new char[BLOCK + LONGEST_POLYGON]),
      at_(buffer_.get()) {}

void ObjWriter::Start() {
    if (!header_.empty()) {
        // The header bypasses the buffer, so buffered text goes out first to keep the order.
        // Clearing the header makes later calls do nothing.
        Flush();
        out_.write(header_.data(), static_cast<std::streamsize>(header_.size()));
        header_.clear();
    }
}

void ObjWriter::PolygonAccepted(const AcceptedPolygon& polygon) {
    Start();
    // Compared with the previous polygon's list only: an offset that comes back after another list
    // opens a further object.
    if (polygon.PointListOffset != list_) {
        list_ = polygon.PointListOffset;
        ++lists_;
        const int entry = colors_.Of(list_);
        if (!used_[static_cast<std::size_t>(entry)]) {
            used_[static_cast<std::size_t>(entry)] = true;
            colorsUsed_.push_back(entry);
        }
        Text("o point_list_");
        Number(list_);
        Text("\nusemtl ");
        Text(ObjMaterialName(Palette()[static_cast<std::size_t>(entry)].Name));
        *at_++ = '\n';
    }
    Text("# polygon ");
    Number(polygon.Number);
    Text(": point list at ");
    Number(polygon.PointListOffset);
    Text(", polygon record at ");
    Number(polygon.PolygonOffset);
    *at_++ = '\n';
    // One more than the vertex limit, since the element line reads from numbers[1].
    std::int64_t numbers[MAX_POLY_VERTICES + 1];
    taken_.Of(polygon, lists_, numbers, [this](std::int16_t x, std::int16_t y, std::int16_t z) {
        Text("v ");
        Number(x);
        *at_++ = ' ';
        Number(y);
        *at_++ = ' ';
        Number(z);
        *at_++ = '\n';
        // Incremented first, so the first "v" line is 1, where OBJ indices start.
        return ++vertices_;
    });
    Text(polygon.VertexCount >= 3 ? "f" : polygon.VertexCount == 2 ? "l" : "p");
    for (std::int16_t k = 1; k <= polygon.VertexCount; ++k) {
        *at_++ = ' ';
        Number(numbers[k]);
    }
    *at_++ = '\n';
    // Once per polygon is enough: the buffer has LONGEST_POLYGON bytes beyond BLOCK, so a polygon
    // begun just below BLOCK still fits.
    if (at_ - buffer_.get() >= static_cast<std::ptrdiff_t>(BLOCK)) {
        Flush();
    }
}

void ObjWriter::Finish(std::int64_t polygons) {
    Start();
    Text("# polygons: ");
    Number(polygons);
    *at_++ = '\n';
    Flush();
}

void ObjWriter::Flush() {
    out_.write(buffer_.get(), at_ - buffer_.get());
    at_ = buffer_.get();
}

// Neither this nor Number checks bounds; both rely on the room that PolygonAccepted leaves.
void ObjWriter::Text(std::string_view text) {
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
}

void ObjWriter::Number(std::int64_t value) {
    at_ = std::to_chars(at_, at_ + 21, value).ptr;
}

std::string MtlText(const std::string& source, const std::vector<int>& colors) {
    std::string text = "# QUILMO colors of " + source +
                       "\n# Kd (and Ke for a lit color) in linear values, as Blender takes them\n";
    for (const int entry : colors) {
        const PaletteColor& color = Palette()[static_cast<std::size_t>(entry)];
        text += "newmtl " + ObjMaterialName(color.Name) + "\nKd " + LinearTriple(color.Srgb) + '\n';
        if (color.Lit) {
            text += "Ke " + LinearTriple(color.Srgb) + '\n';
        }
        if (color.Alpha < 255) {
            text += "d " + Fraction(color.Alpha / 255.0) + '\n';
        }
    }
    return text;
}

}  // namespace quilmo::cli
