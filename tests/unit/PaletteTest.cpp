// The palette: a color for every name "Color =" shows, by the name's plain
// meaning.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "model/ColorNames.h"
#include "model/Palette.h"
#include "model/PointRecords.h"
#include "support/ModelBuilder.h"

namespace quilmo {
namespace {

double Lightness(std::uint32_t srgb) {
    return 0.2126 * ((srgb >> 16) & 0xff) + 0.7152 * ((srgb >> 8) & 0xff) + 0.0722 * (srgb & 0xff);
}

// Every color state names the same entry as "Color =" names it: each code of
// the table, codes outside it, and the marker that makes it "Transparent".
TEST(Palette, NamesEachColorStateAsTheColorFieldDoes) {
    ColorNameTable names;
    names.Fill();
    for (const std::int16_t code : std::initializer_list<std::int16_t>{
             -4096, -4095, -4074, -4060, -4044, -4043, -4097, -4042, 0, 0x6800, 0x7fff}) {
        for (const char marker : {' ', 'h', 'H'}) {
            ColorState color{code, marker};
            const std::string shown = ShowColor(color, names, 0).Label11;
            EXPECT_EQ(Palette()[static_cast<std::size_t>(PaletteIndex(code, marker))].Name, shown)
                << code << " '" << marker << "'";
        }
    }
    // And by the point list's own bytes, as a recall reads them: a 6-byte list's
    // color word (its high byte 'h' for "Transparent"), a 12-byte list.
    test::ModelBuilder model;
    model.Points6({{1, 2, 3}}, -4091).Points6({{1, 2, 3}}, 0x68f5).Points12({{1, 2, 3}});
    const test::TempDir dir;
    ModelReader reader;
    ASSERT_FALSE(reader.Open(dir.Write("lists.mdl", model)));
    const std::string expected[] = {"Red", "Transparent", "Textured"};
    for (std::int64_t at = 0, k = 0; k < 3; at += 16, ++k) {  // 16 bytes a list
        EXPECT_EQ(Palette()[static_cast<std::size_t>(PointListPaletteIndex(reader, at))].Name,
                  expected[k]);
    }
}

// Dark, Medium, the plain name and Light are steps of one hue, each lighter
// than the one before; an "[L]" name is its plain name's color, lit; the
// greys are grey; "Transparent" alone is see-through.
TEST(Palette, StepsOfEachHueAndLitNames) {
    std::map<std::string, PaletteColor, std::less<>> byName;
    for (const PaletteColor& color : Palette()) {
        EXPECT_TRUE(byName.emplace(std::string(color.Name), color).second) << color.Name;
        EXPECT_EQ(color.Alpha, color.Name == "Transparent" ? 128 : 255) << color.Name;
        EXPECT_EQ(color.Lit, color.Name.rfind("[L]", 0) == 0) << color.Name;
    }
    ASSERT_EQ(byName.size(), 55u);
    for (const char* hue :
         {"Red", "Green", "Blue", "Orange", "Yellow", "Brown", "Tan", "Rust", "Olive"}) {
        SCOPED_TRACE(hue);
        const std::string plain = hue;
        double last = -1;
        for (const std::string& name :
             {"Dark " + plain, "Medium " + plain, plain, "Light " + plain}) {
            const double lightness = Lightness(byName.at(name).Srgb);
            EXPECT_GT(lightness, last) << name;
            last = lightness;
        }
    }
    for (const char* name :
         {"Red", "Green", "Blue", "Orange", "Yellow", "White", "Dark Gray", "Gray", "Light Gray"}) {
        EXPECT_EQ(byName.at(std::string("[L]") + name).Srgb, byName.at(name).Srgb) << name;
    }
    for (const char* name :
         {"Black", "Dark Gray", "Gray", "Light Gray", "White", "Unknown", "Textured"}) {
        const std::uint32_t srgb = byName.at(name).Srgb;
        EXPECT_TRUE((srgb >> 16) == (srgb & 0xff) && ((srgb >> 8) & 0xff) == (srgb & 0xff)) << name;
    }
}

}  // namespace
}  // namespace quilmo
