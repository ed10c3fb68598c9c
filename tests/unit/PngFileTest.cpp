// The PNG of a picture decodes to its very pixels, whatever the encoder makes
// of it: a palette of one, two, four or eight bits a pixel for pictures of few
// colors, full rows for more, rows of any width, see-through or not.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/PngFile.h"
#include "view/RasterCanvas.h"

namespace quilmo {
namespace {

// The pixels of a PNG, as 0xAARRGGBB.
std::vector<raster::Rgb> Decoded(const std::string& bytes, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        ADD_FAILURE() << image.message;
        return {};
    }
    image.format = PNG_FORMAT_BGRA;  // a little-endian 0xAARRGGBB
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    std::vector<raster::Rgb> pixels(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        ADD_FAILURE() << image.message;
    }
    return pixels;
}

// A picture on `background` of `colors` colors in all, the others drawn as
// runs of a row, of lengths that end anywhere in a byte of packed pixels.
void Draw(RasterCanvas& canvas, int colors) {
    const auto at = [](int x, int y) {
        return CanvasPoint{static_cast<float>((x + 0.5) * TWIPS_PER_PIXEL),
                           static_cast<float>((y + 0.5) * TWIPS_PER_PIXEL)};
    };
    int drawn = 0;
    for (int y = 0; y < canvas.Height() && colors > 1; ++y) {
        for (int x = y % 3; x < canvas.Width(); x += 2 + (x + y) % 5) {
            const int color = drawn++ % (colors - 1) + 1;
            // Red and blue tell every color apart.
            const OutlineColor outline{static_cast<std::uint8_t>(color),
                                       static_cast<std::uint8_t>(255 - 11 * color),
                                       static_cast<std::uint8_t>(color >> 8)};
            const int end = std::min(canvas.Width() - 1, x + (x * 7 + y) % 4);
            canvas.SetPen(at(x, y));
            canvas.LineTo(at(end, y), outline);
            x = end;
        }
    }
}

TEST(PngFile, DecodesToThePicturesPixels) {
    for (const bool seeThrough : {false, true}) {
        for (const int colors : {1, 2, 3, 4, 5, 17, 300}) {
            for (const int width : {1, 7, 8, 9, 17, 64, 67}) {
                SCOPED_TRACE(std::to_string(colors) + " colors, " + std::to_string(width) +
                             " wide" + (seeThrough ? ", see-through" : ""));
                const int height = colors == 300 ? 40 : 9;
                RasterCanvas canvas(width, height, seeThrough ? 0x00000000 : 0xff204060);
                Draw(canvas, colors);
                const std::set<raster::Rgb> shown(canvas.Pixels().begin(), canvas.Pixels().end());
                // Wide enough, the picture has the colors of its case.
                if (width >= 64) {
                    ASSERT_EQ(shown.size(), static_cast<std::size_t>(colors));
                }
                std::ostringstream out;
                std::string error;
                ASSERT_TRUE(cli::WritePng(canvas, out, error, seeThrough)) << error;
                int decodedWidth = 0;
                int decodedHeight = 0;
                const std::vector<raster::Rgb> pixels =
                    Decoded(out.str(), decodedWidth, decodedHeight);
                ASSERT_EQ(decodedWidth, width);
                ASSERT_EQ(decodedHeight, height);
                for (std::size_t k = 0; k < pixels.size(); ++k) {
                    const raster::Rgb expected = canvas.Pixels()[k] | (seeThrough ? 0 : 0xff000000);
                    ASSERT_EQ(pixels[k], expected)
                        << "pixel " << k % static_cast<std::size_t>(width) << ","
                        << k / static_cast<std::size_t>(width);
                }
            }
        }
    }
}

}  // namespace
}  // namespace quilmo
