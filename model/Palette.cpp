/*
 * Turns a point list's color state into an entry of one fixed table of sRGB colors. The route runs
 * from the list's tag, count and color word through ReadPointList into a ColorState, and from its
 * code and marker to an index that callers look up in the table. The index is a plain offset from
 * the first color code, so the order of the rows is part of the contract: moving a row recolors
 * models without any error.
 */
#include "model/Palette.h"

#include <array>

#include "model/ColorNames.h"
#include "model/PointRecords.h"

namespace quilmo {

namespace {

// Each hue in four steps: Dark, Medium, the plain name, Light. An "[L]" name
// has the color of the plain name; the greys run from Black to White.
constexpr std::array<PaletteColor, PALETTE_SIZE> kPalette = {{
    {"Black", 0x000000, 255, false},         {"Dark Gray", 0x404040, 255, false},
    {"Gray", 0x808080, 255, false},          {"Light Gray", 0xc0c0c0, 255, false},
    {"White", 0xffffff, 255, false},         {"Red", 0xd42020, 255, false},
    {"Green", 0x2eb82e, 255, false},         {"Blue", 0x2855d8, 255, false},
    {"Orange", 0xf08000, 255, false},        {"Yellow", 0xf0e020, 255, false},
    {"Brown", 0x805030, 255, false},         {"Tan", 0xd2b48c, 255, false},
    {"Rust", 0xb7502a, 255, false},          {"Olive", 0x808030, 255, false},
    {"Water", 0x3c82b4, 255, false},         {"[L]Red", 0xd42020, 255, true},
    {"[L]Green", 0x2eb82e, 255, true},       {"[L]Blue", 0x2855d8, 255, true},
    {"[L]Aqua", 0x20d0d0, 255, true},        {"[L]Orange", 0xf08000, 255, true},
    {"[L]Yellow", 0xf0e020, 255, true},      {"[L]White", 0xffffff, 255, true},
    {"Unknown", 0x999999, 255, false},       {"Dark Red", 0x6e0e0e, 255, false},
    {"Dark Green", 0x145a14, 255, false},    {"Dark Blue", 0x10206e, 255, false},
    {"Dark Orange", 0x8a4400, 255, false},   {"Dark Yellow", 0x8a7e00, 255, false},
    {"Dark Brown", 0x3e2410, 255, false},    {"Dark Tan", 0x8a7250, 255, false},
    {"Dark Rust", 0x6a2a10, 255, false},     {"Dark Olive", 0x3c3c10, 255, false},
    {"Medium Red", 0xa01818, 255, false},    {"Medium Green", 0x1e8c1e, 255, false},
    {"Medium Blue", 0x1838a8, 255, false},   {"Medium Orange", 0xc06000, 255, false},
    {"Medium Yellow", 0xc8b400, 255, false}, {"Medium Brown", 0x5e3a1c, 255, false},
    {"Medium Tan", 0xb09670, 255, false},    {"Medium Rust", 0x94401c, 255, false},
    {"Medium Olive", 0x5c5c1c, 255, false},  {"Light Red", 0xee8080, 255, false},
    {"Light Green", 0x8cdc8c, 255, false},   {"Light Blue", 0x8ca8f0, 255, false},
    {"Light Orange", 0xf8bc78, 255, false},  {"Light Yellow", 0xf8f090, 255, false},
    {"Light Brown", 0xa8805c, 255, false},   {"Light Tan", 0xe8d8bc, 255, false},
    {"Light Rust", 0xd8906c, 255, false},    {"Light Olive", 0xacac6c, 255, false},
    {"[L]Dark Gray", 0x404040, 255, true},   {"[L]Gray", 0x808080, 255, true},
    {"[L]Light Gray", 0xc0c0c0, 255, true},  {"Textured", 0x999999, 255, false},
    {"Transparent", 0xd0d8e0, 128, false},
}};

}  // namespace

std::span<const PaletteColor> Palette() {
    // The view is of static storage, so it stays valid and nothing is copied.
    return kPalette;
}

int PaletteIndex(std::int16_t colorCode, char transparencyMarker) {
    // The marker is tested first because it wins over the code: in a 6-byte list it is the high
    // byte of the same color word.
    if (transparencyMarker == 'h') {
        return PALETTE_TRANSPARENT;
    }
    // Both ends are valid codes. "Textured" stands in row 53, so no code reaches "Transparent" in
    // row 54.
    if (colorCode < COLOR_CODE_BASE || colorCode > COLOR_TEXTURED) {
        return COLOR_UNKNOWN - COLOR_CODE_BASE;
    }
    // For example, COLOR_CODE_BASE + 5 gives 5, the row of "Red".
    return colorCode - COLOR_CODE_BASE;
}

int PointListPaletteIndex(const ModelReader& reader, std::int64_t h) {
    // A read of no points sets the color state as the recall's full read
    // does; its tables are never written.
    thread_local PointTables unused(0);
    // Fresh for each call: under an unrecognized tag ReadPointList resets only the marker, and the
    // code keeps its initial value.
    ColorState color;
    // The limit of 0 skips the point loop, so the magnification has no effect. With h = 100 and 10
    // points, the color word is read at 100 + 8 + 60 = 168 and the marker at 169.
    ReadPointList(reader, h, 1.0f, unused, color, 0);
    return PaletteIndex(color.ColorCode, color.TransparencyMarker);
}

}  // namespace quilmo
