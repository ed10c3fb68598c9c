// The names of the color codes and what "Color =" and "Color Addr. =" show
// for a color state.
#include <gtest/gtest.h>

#include <string>

#include "model/ColorNames.h"
#include "model/PointRecords.h"

namespace quilmo {
namespace {

ColorNameTable FilledTable() {
    ColorNameTable names;
    names.Fill();
    return names;
}

TEST(ShowColor, NamesEveryCodeOfTheTable) {
    const char* const expected[COLOR_NAME_COUNT] = {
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
    const ColorNameTable names = FilledTable();
    for (int entry = 0; entry < COLOR_NAME_COUNT; ++entry) {
        const auto code = static_cast<std::int16_t>(-4096 + entry);
        ColorState color{code, ' '};
        const ColorTexts texts = ShowColor(color, names, 620);
        EXPECT_EQ(texts.Label11, expected[entry]) << "0xF0" << std::hex << entry;
        EXPECT_EQ(texts.Label13, entry == 53 ? "" : " 620") << "0xF0" << std::hex << entry;
        EXPECT_EQ(color.ColorCode, code);
    }
}

TEST(ShowColor, UnknownTransparentAndTexturedCases) {
    const struct {
        const char* what;
        std::int16_t code;
        char marker;
        std::int64_t address;
        const char* label11;
        const char* label13;
        std::int16_t codeAfter;
    } cases[] = {
        {"0xEFFF, just below the table", -4097, ' ', 620, "Unknown", " 620", COLOR_UNKNOWN},
        {"0xF036, just above it", -4042, ' ', 620, "Unknown", " 620", COLOR_UNKNOWN},
        {"0xFFFF", -1, ' ', 620, "Unknown", " 620", COLOR_UNKNOWN},
        {"0x0000, the code before any point list", 0, ' ', 620, "Unknown", " 620", COLOR_UNKNOWN},
        {"0x7FFF", 32767, ' ', 620, "Unknown", " 620", COLOR_UNKNOWN},
        {"0x8000", -32768, ' ', 620, "Unknown", " 620", COLOR_UNKNOWN},
        {"0x6801 with marker h", 0x6801, 'h', 44, "Transparent", " 44", COLOR_UNKNOWN},
        {"0x4801 with marker H", 0x4801, 'H', 44, "Unknown", " 44", COLOR_UNKNOWN},
        {"a named code with marker h", -4091, 'h', 44, "Transparent", " 44", -4091},
        {"textured with marker h", COLOR_TEXTURED, 'h', 44, "Transparent", "", COLOR_TEXTURED},
        {"a scan that read no point list", 0, ' ', -1, "Unknown", "-1", COLOR_UNKNOWN},
        {"textured with no address", COLOR_TEXTURED, ' ', -1, "Textured", "", COLOR_TEXTURED},
        {"an address past 2 GiB", -4096, ' ', 3000000000LL, "Black", " 3000000000", -4096},
    };
    const ColorNameTable names = FilledTable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ColorState color{c.code, c.marker};
        const ColorTexts texts = ShowColor(color, names, c.address);
        EXPECT_EQ(texts.Label11, c.label11);
        EXPECT_EQ(texts.Label13, c.label13);
        EXPECT_EQ(color.ColorCode, c.codeAfter);
        EXPECT_EQ(color.TransparencyMarker, c.marker);
    }
}

}  // namespace
}  // namespace quilmo
