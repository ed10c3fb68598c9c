#include "PngFile.h"

#include <png.h>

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

}  // namespace

bool WritePng(const RasterCanvas& canvas, std::ostream& out, std::string& error, bool alpha) {
    const std::size_t channels = alpha ? 4 : 3;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
    if (png == nullptr) {
        error = "cannot start the PNG encoder";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // The rows, made before the jump point so that a failure frees them.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(canvas.Width()) * channels);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        if (error.empty()) {
            error = "cannot start the PNG encoder";
        }
        png_destroy_write_struct(&png, info == nullptr ? nullptr : &info);
        return false;
    }
    png_set_write_fn(png, &out, WriteBytes, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.Width()),
                 static_cast<png_uint_32>(canvas.Height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < canvas.Height(); ++y) {
        for (int x = 0; x < canvas.Width(); ++x) {
            const raster::Rgb pixel = canvas.Pixel(x, y);
            std::uint8_t* const at = row.data() + static_cast<std::size_t>(x) * channels;
            at[0] = static_cast<std::uint8_t>(pixel >> 16);
            at[1] = static_cast<std::uint8_t>(pixel >> 8);
            at[2] = static_cast<std::uint8_t>(pixel);
            if (alpha) {
                at[3] = static_cast<std::uint8_t>(pixel >> 24);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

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
