// PngFile.h: a raster canvas's picture as a PNG file (8-bit RGB, or RGBA
// where the picture has see-through pixels), written through libpng into a
// stream.
#pragma once

#include <ostream>
#include <string>

#include "view/RasterCanvas.h"

namespace quilmo::cli {

class OutputFile;

// Writes the picture to `out`. False, with `error` set, when libpng fails; a
// failing stream shows in the stream's own state.
// With `alpha`, each pixel's top byte is its opacity (0 for see-through).
bool WritePng(const RasterCanvas& canvas, std::ostream& out, std::string& error,
              bool alpha = false);

// Writes the picture into `png` and puts it in place; a failure is said on
// `err`. Gives the exit status.
int WritePngFile(const RasterCanvas& canvas, OutputFile& png, std::ostream& err,
                 bool alpha = false);

}  // namespace quilmo::cli
