#include "PngFile.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "OutputFile.h"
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

// Most pictures, outlines on a plain ground, have at most four colors. Their
// pixels are tested against all four at once, a test that the compiler
// makes for several pixels at a time.
struct FewColors {
    raster::Rgb colors[4];

    // While the palette is still being found (`complete` false), a slot not
    // taken repeats its first color, which is known; once it holds every
    // color of the picture, such a slot holds a value no pixel has.
    FewColors(const std::vector<raster::Rgb>& palette, bool complete) {
        raster::Rgb unused = 0;
        while (complete && std::find(palette.begin(), palette.end(), unused) != palette.end()) {
            ++unused;
        }
        for (std::size_t k = 0; k < 4; ++k) {
            colors[k] = k < palette.size() ? palette[k] : complete ? unused : palette.front();
        }
    }
    // Whether each of the kBlock pixels from `pixels` is one of the colors.
    static constexpr std::size_t kBlock = 16;
    bool AllKnown(const raster::Rgb* pixels) const {
#if defined(__SSE2__)
        __m128i known = _mm_set1_epi32(-1);
        for (std::size_t k = 0; k < kBlock; k += 4) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + k));
            __m128i any = _mm_setzero_si128();
            for (const raster::Rgb color : colors) {
                any = _mm_or_si128(any,
                                   _mm_cmpeq_epi32(four, _mm_set1_epi32(static_cast<int>(color))));
            }
            known = _mm_and_si128(known, any);
        }
        return _mm_movemask_epi8(known) == 0xFFFF;
#else
        std::uint32_t unknown = 0;
        for (std::size_t k = 0; k < kBlock; ++k) {
            const raster::Rgb pixel = pixels[k];
            unknown |= static_cast<std::uint32_t>(pixel != colors[0]) &
                       static_cast<std::uint32_t>(pixel != colors[1]) &
                       static_cast<std::uint32_t>(pixel != colors[2]) &
                       static_cast<std::uint32_t>(pixel != colors[3]);
        }
        return unknown == 0;
#endif
    }
    // The palette index of each pixel of a row.
    void Index(const raster::Rgb* pixels, std::size_t count, std::uint8_t* indices) const {
        for (std::size_t k = 0; k < count; ++k) {
            const raster::Rgb pixel = pixels[k];
            indices[k] = static_cast<std::uint8_t>((pixel == colors[1] ? 1 : 0) |
                                                   (pixel == colors[2] ? 2 : 0) |
                                                   (pixel == colors[3] ? 3 : 0));
        }
    }
};

// `count` palette indices packed `Bits` bits each into bytes, from the
// highest bits; the last byte filled with zeros.
template <unsigned Bits>
void Pack(const std::uint8_t* indices, std::size_t count, std::uint8_t* row) {
    constexpr std::size_t kPerByte = 8 / Bits;
    const std::size_t whole = count / kPerByte;
    for (std::size_t at = 0; at < whole; ++at) {
        unsigned byte = 0;
        for (std::size_t k = 0; k < kPerByte; ++k) {
            byte |= static_cast<unsigned>(indices[at * kPerByte + k]) << (8 - Bits * (k + 1));
        }
        row[at] = static_cast<std::uint8_t>(byte);
    }
    if (whole * kPerByte < count) {
        unsigned byte = 0;
        for (std::size_t k = 0; whole * kPerByte + k < count; ++k) {
            byte |= static_cast<unsigned>(indices[whole * kPerByte + k]) << (8 - Bits * (k + 1));
        }
        row[whole] = static_cast<std::uint8_t>(byte);
    }
}

// The row of `width` pixels of at most four colors, as their palette indices
// packed `depth` bits each (1 or 2).
void PackRow(const FewColors& colors, const raster::Rgb* line, std::size_t width, int depth,
             std::uint8_t* indices, std::uint8_t* row) {
    colors.Index(line, width, indices);
    if (depth == 1) {
        Pack<1>(indices, width, row);
    } else {
        Pack<2>(indices, width, row);
    }
}

// The picture's colors in the order they first show, up to 257 of them.
std::vector<raster::Rgb> PaletteOf(const std::vector<raster::Rgb>& pixels) {
    std::vector<raster::Rgb> palette;
    if (pixels.empty()) {
        return palette;
    }
    palette.push_back(pixels.front());
    std::size_t k = 1;
    // While there are at most four, blocks of pixels of known colors are
    // passed over whole.
    for (FewColors few(palette, false); k < pixels.size() && palette.size() <= 4;) {
        const std::size_t block = std::min(FewColors::kBlock, pixels.size() - k);
        if (block == FewColors::kBlock && few.AllKnown(pixels.data() + k)) {
            k += block;
            continue;
        }
        for (const std::size_t end = k + block; k < end; ++k) {
            if (std::find(palette.begin(), palette.end(), pixels[k]) == palette.end()) {
                palette.push_back(pixels[k]);
            }
        }
        few = FewColors(palette, false);
    }
    raster::Rgb last = palette.empty() ? 0 : palette.back();
    for (; k < pixels.size() && palette.size() <= 256; ++k) {
        const raster::Rgb pixel = pixels[k];
        if (pixel != last) {
            last = pixel;
            if (std::find(palette.begin(), palette.end(), pixel) == palette.end()) {
                palette.push_back(pixel);
            }
        }
    }
    return palette;
}

}  // namespace

bool WritePng(const RasterCanvas& canvas, std::ostream& out, std::string& error, bool alpha) {
    // The picture's colors, as a palette where they fit one (they nearly always
    // do: the outline colors and the background): a byte or less a pixel and
    // no filter to try, where full rows cost three or four bytes a pixel.
    std::vector<raster::Rgb> palette = PaletteOf(canvas.Pixels());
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
    const bool few = indexed && palette.size() <= 4;
    const FewColors colors(palette, true);
    std::vector<std::uint8_t> indices(few ? width : 0);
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
    if (indexed && plan.depth < 8 && !few) {
        png_set_packing(png);  // one index a byte in, packed into bits by libpng
    }
    for (int y = 0; y < canvas.Height(); ++y) {
        const raster::Rgb* line = pixels.data() + static_cast<std::size_t>(y) * width;
        if (few) {
            PackRow(colors, line, width, plan.depth, indices.data(), row.data());
        } else if (indexed) {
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
