// RasterImage.h: a QImage over the pixels of a raster canvas, without a copy.
#pragma once

#include <QImage>

#include "view/RasterCanvas.h"

namespace quilmo {

// The canvas's picture with every line drawn so far. It reads the canvas's
// memory: valid until the next drawing call or the canvas's end; copy it to
// keep it longer.
QImage RasterImage(const RasterCanvas& canvas);

}  // namespace quilmo
