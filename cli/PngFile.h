// PngFile.h: a raster canvas's picture as a PNG file (8-bit RGB), written
// through libpng into a stream.
#pragma once

#include <ostream>
#include <string>

#include "view/RasterCanvas.h"

namespace quilmo::cli {

// Writes the picture to `out`. False, with `error` set, when libpng fails; a
// failing stream shows in the stream's own state.
bool WritePng(const RasterCanvas& canvas, std::ostream& out, std::string& error);

}  // namespace quilmo::cli
