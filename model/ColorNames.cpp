/*
 * Turns a color code into its display texts by position: the code's distance from COLOR_CODE_BASE
 * indexes a table of names. The table must be filled before ShowColor runs, or the names come out
 * empty.
 */
#include "model/ColorNames.h"

#include "base/Numbers.h"
#include "model/PointRecords.h"

namespace quilmo {

namespace {

// The order is the mapping: entry i names code COLOR_CODE_BASE + i, so index 22 must stay
// "Unknown" (-4096 + 22 = -4074).
constexpr std::array<std::string_view, COLOR_NAME_COUNT> kNames = {
    "Black",         "Dark Gray",     "Gray",          "Light Gray",   "White",
    "Red",           "Green",         "Blue",          "Orange",       "Yellow",
    "Brown",         "Tan",           "Rust",          "Olive",        "Water",
    "[L]Red",        "[L]Green",      "[L]Blue",       "[L]Aqua",      "[L]Orange",
    "[L]Yellow",     "[L]White",      "Unknown",       "Dark Red",     "Dark Green",
    "Dark Blue",     "Dark Orange",   "Dark Yellow",   "Dark Brown",   "Dark Tan",
    "Dark Rust",     "Dark Olive",    "Medium Red",    "Medium Green", "Medium Blue",
    "Medium Orange", "Medium Yellow", "Medium Brown",  "Medium Tan",   "Medium Rust",
    "Medium Olive",  "Light Red",     "Light Green",   "Light Blue",   "Light Orange",
    "Light Yellow",  "Light Brown",   "Light Tan",     "Light Rust",   "Light Olive",
    "[L]Dark Gray",  "[L]Gray",       "[L]Light Gray", "Textured",
};

}  // namespace

void ColorNameTable::Fill() {
    for (int i = 0; i < COLOR_NAME_COUNT; ++i) {
        names_[static_cast<std::size_t>(i)] = kNames[static_cast<std::size_t>(i)];
    }
}

ColorTexts ShowColor(ColorState& color, const ColorNameTable& names, std::int64_t colorAddress) {
    // Must precede the lookup, since Name indexes without a bounds check: a code of 0 would give
    // index 4096.
    if (color.ColorCode < COLOR_CODE_BASE || color.ColorCode > COLOR_TEXTURED) {
        color.ColorCode = COLOR_UNKNOWN;
    }
    ColorTexts texts;
    texts.Label11 = names.Name(color.ColorCode);
    // Replaces only the name: a textured code with this marker shows "Transparent" and still loses
    // its address below.
    if (color.TransparencyMarker == 'h') {
        texts.Label11 = "Transparent";
    }
    texts.Label13 = LeadingBlankText(colorAddress);
    if (color.ColorCode == COLOR_TEXTURED) {
        texts.Label13.clear();
    }
    return texts;
}

}  // namespace quilmo
