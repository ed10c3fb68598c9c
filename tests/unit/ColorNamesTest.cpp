// The names of the color codes and what "Color =" and "Color Addr. =" show
// for a color state.
#include <gtest/gtest.h>

#include <iomanip>
#include <map>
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

// The names as a user knows them: the grays from Black to White; each hue
// plain, then in Dark, Medium and Light steps; lit ("[L]") forms of some;
// and a few names of their own. Every code keeps its code and shows its
// color word's address, but for Textured, which has none.
TEST(ShowColor, NamesEveryCodeOfTheTable) {
    const std::string grays[] = {"Black", "Dark Gray", "Gray", "Light Gray", "White"};
    const std::string hues[] = {"Red",   "Green", "Blue", "Orange", "Yellow",
                                "Brown", "Tan",   "Rust", "Olive"};
    std::map<int, std::string> expected = {
        // by the code's place past 0xF000
        {0x0E, "Water"},    {0x12, "[L]Aqua"}, {0x13, "[L]Orange"}, {0x14, "[L]Yellow"},
        {0x15, "[L]White"}, {0x16, "Unknown"}, {0x35, "Textured"},
    };
    for (int k = 0; k < 5; ++k) {
        expected[k] = grays[k];
    }
    for (int k = 0; k < 9; ++k) {
        expected[0x05 + k] = hues[k];
        expected[0x17 + k] = "Dark " + hues[k];
        expected[0x20 + k] = "Medium " + hues[k];
        expected[0x29 + k] = "Light " + hues[k];
    }
    for (int k = 0; k < 3; ++k) {
        expected[0x0F + k] = "[L]" + hues[k];
        expected[0x32 + k] = "[L]" + grays[1 + k];
    }
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(COLOR_NAME_COUNT)) << "each code once";

    const ColorNameTable names = FilledTable();
    for (const auto& [entry, name] : expected) {
        const auto code = static_cast<std::int16_t>(COLOR_CODE_BASE + entry);
        SCOPED_TRACE(testing::Message() << "0xF0" << std::hex << std::uppercase << std::setw(2)
                                        << std::setfill('0') << entry);
        ColorState color{code, ' '};
        const ColorTexts texts = ShowColor(color, names, 620);
        EXPECT_EQ(texts.Label11, name);
        EXPECT_EQ(texts.Label13, code == COLOR_TEXTURED ? "" : " 620");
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
