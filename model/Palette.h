// Palette.h: the color that each name of "Color =" stands for, so that an
// export and a filled picture show a model in its own colors. One table gives
// every name of the color naming table, and "Transparent", an sRGB color by
// the name's plain meaning.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "model/ModelReader.h"

namespace quilmo {

struct PaletteColor {
    std::string_view Name;  // exactly as "Color =" shows it
    std::uint32_t Srgb;     // 0xRRGGBB
    std::uint8_t Alpha;     // 255 opaque; "Transparent" is half see-through
    bool Lit;               // an "[L]" name: the same hue, giving light of its own
};

// The 54 names in the order of their codes from COLOR_CODE_BASE, then
// "Transparent".
inline constexpr int PALETTE_SIZE = 55;
inline constexpr int PALETTE_TRANSPARENT = 54;
std::span<const PaletteColor> Palette();

// The palette entry of a color state, named as "Color =" names it: a code
// outside the table is "Unknown", a marker of 'h' "Transparent".
int PaletteIndex(std::int16_t colorCode, char transparencyMarker);

// The palette entry of the point list whose tag is at `h`, as a recall of one
// of its polygons would name its color. Reads only the tag, the count and
// the color word.
int PointListPaletteIndex(const ModelReader& reader, std::int64_t h);

}  // namespace quilmo
