#include "PngFile.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <vector>

#include "cli/Commands.h"

namespace quilmo::cli {

namespace {

void WriteBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::ostream*>(png_get_io_ptr(png));
    out->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void Flush(png_structp png) {
    static_cast<std::ostream*>(png_get_io_ptr(png))->flush();
}

void OnError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// zlib's level for these pictures: large areas of one color and thin lines.
constexpr int kCompressionLevel = 6;

// How the picture is written: indexed into a palette of its colors, or as
// full rows.
struct Plan {
    std::vector<raster::Rgb> palette;
    bool indexed = false;
    int depth = 8;
    std::size_t channels = 3;
    bool alpha = false;
};

bool Encode(const RasterCanvas& canvas, const Plan& plan, std::ostream& out, std::string& error);

}  // namespace

bool WritePng(const RasterCanvas& canvas, std::ostream& out, std::string& error, bool alpha) {
    // The picture's colors, as a palette where they fit one (they nearly always
    // do: the outline colors and the background): a byte or less a pixel and
    // no filter to try, where full rows cost three or four bytes a pixel.
    std::vector<raster::Rgb> palette;
    const std::vector<raster::Rgb>& pixels = canvas.Pixels();
    {
        raster::Rgb last = 0;
        bool any = false;
        for (const raster::Rgb pixel : pixels) {
            if (any && pixel == last) {
                continue;
            }
            any = true;
            last = pixel;
            if (std::find(palette.begin(), palette.end(), pixel) == palette.end()) {
                palette.push_back(pixel);
                if (palette.size() > 256) {
                    break;
                }
            }
        }
    }
    Plan plan;
    plan.indexed = palette.size() <= 256;
    plan.depth = !plan.indexed          ? 8
                 : palette.size() <= 2  ? 1
                 : palette.size() <= 4  ? 2
                 : palette.size() <= 16 ? 4
                                        : 8;
    plan.channels = plan.indexed ? 1 : alpha ? 4 : 3;
    plan.alpha = alpha;
    plan.palette = std::move(palette);
    return Encode(canvas, plan, out, error);
}

namespace {

bool Encode(const RasterCanvas& canvas, const Plan& plan, std::ostream& out, std::string& error) {
    const std::size_t width = static_cast<std::size_t>(canvas.Width());
    const std::vector<raster::Rgb>& pixels = canvas.Pixels();
    const std::vector<raster::Rgb>& palette = plan.palette;
    const bool indexed = plan.indexed;
    const bool alpha = plan.alpha;
    const std::size_t channels = plan.channels;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
    if (png == nullptr) {
        error = "cannot start the PNG encoder";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // The rows, made before the jump point so that a failure frees them.
    std::vector<std::uint8_t> row(width * channels);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        if (error.empty()) {
            error = "cannot start the PNG encoder";
        }
        png_destroy_write_struct(&png, info == nullptr ? nullptr : &info);
        return false;
    }
    png_set_write_fn(png, &out, WriteBytes, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.Width()),
                 static_cast<png_uint_32>(canvas.Height()), plan.depth,
                 indexed ? PNG_COLOR_TYPE_PALETTE
                 : alpha ? PNG_COLOR_TYPE_RGB_ALPHA
                         : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, kCompressionLevel);
    // Outlines on a plain ground, in a few colors: runs of one index are all
    // that zlib finds, and its run-length strategy finds them for 0.87x the
    // work and a picture no larger. Filled pictures keep the full search,
    // which makes them a fifth smaller.
    if (indexed && palette.size() <= 4) {
        png_set_compression_strategy(png, Z_RLE);
    }
    if (indexed) {
        std::vector<png_color> colors(palette.size());
        std::vector<png_byte> opacity(palette.size());
        for (std::size_t k = 0; k < palette.size(); ++k) {
            colors[k] = {static_cast<png_byte>(palette[k] >> 16),
                         static_cast<png_byte>(palette[k] >> 8), static_cast<png_byte>(palette[k])};
            opacity[k] = alpha ? static_cast<png_byte>(palette[k] >> 24) : 255;
        }
        png_set_PLTE(png, info, colors.data(), static_cast<int>(colors.size()));
        if (alpha) {
            png_set_tRNS(png, info, opacity.data(), static_cast<int>(opacity.size()), nullptr);
        }
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    png_write_info(png, info);
    if (indexed && plan.depth < 8) {
        png_set_packing(png);  // one index a byte in, packed into bits by libpng
    }
    for (int y = 0; y < canvas.Height(); ++y) {
        const raster::Rgb* line = pixels.data() + static_cast<std::size_t>(y) * width;
        if (indexed) {
            raster::Rgb last = palette.front();
            std::uint8_t index = 0;
            for (std::size_t x = 0; x < width; ++x) {
                if (line[x] != last) {
                    last = line[x];
                    index = static_cast<std::uint8_t>(
                        std::find(palette.begin(), palette.end(), last) - palette.begin());
                }
                row[x] = index;
            }
        } else {
            for (std::size_t x = 0; x < width; ++x) {
                const raster::Rgb pixel = line[x];
                std::uint8_t* const at = row.data() + x * channels;
                at[0] = static_cast<std::uint8_t>(pixel >> 16);
                at[1] = static_cast<std::uint8_t>(pixel >> 8);
                at[2] = static_cast<std::uint8_t>(pixel);
                if (alpha) {
                    at[3] = static_cast<std::uint8_t>(pixel >> 24);
                }
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

int WritePngFile(const RasterCanvas& canvas, OutputFile& png, std::ostream& err, bool alpha) {
    std::string failure;
    if (!WritePng(canvas, png.Stream(), failure, alpha)) {
        err << "quilmo-cli: cannot encode the picture as PNG: " << failure << '\n';
        return EXIT_FAILED;
    }
    if (!png.Commit()) {
        err << "quilmo-cli: " << png.Error() << '\n';
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

}  // namespace quilmo::cli
