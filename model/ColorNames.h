// ColorNames.h: the 54 color names and ShowColor, which turns the color state
// of the point list read last into the texts of "Color =" and "Color Addr. =".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quilmo {

struct ColorState;

inline constexpr std::int16_t COLOR_CODE_BASE = -4096;  // 0xF000, "Black"
inline constexpr std::int16_t COLOR_UNKNOWN = -4074;    // 0xF016, "Unknown"
inline constexpr std::int16_t COLOR_TEXTURED = -4043;   // 0xF035, "Textured"
inline constexpr int COLOR_NAME_COUNT = 54;

class ColorNameTable {
  public:
    // Stores the 54 names; the window does this once at start-up.
    void Fill();
    // The name of a code in COLOR_CODE_BASE..COLOR_TEXTURED.
    std::string_view Name(std::int16_t code) const { return names_[code - COLOR_CODE_BASE]; }

  private:
    // The names themselves are constants: every table (one a load, in a
    // batch of thousands) holds only where they are.
    std::array<std::string_view, COLOR_NAME_COUNT> names_{};
};

struct ColorTexts {
    std::string Label11;  // the name, or "Transparent"
    std::string Label13;  // the color word's offset, or empty when textured
};

// A code outside the named range becomes COLOR_UNKNOWN and stays so in the
// state; a marker of "h" makes the name "Transparent"; a textured code leaves
// the address empty.
ColorTexts ShowColor(ColorState& color, const ColorNameTable& names, std::int64_t colorAddress);

}  // namespace quilmo
