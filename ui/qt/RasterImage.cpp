#include "RasterImage.h"

namespace quilmo {

QImage RasterImage(const RasterCanvas& canvas) {
    // 0xffRRGGBB in native order is what Format_RGB32 holds.
    return QImage(reinterpret_cast<const uchar*>(canvas.Pixels().data()), canvas.Width(),
                  canvas.Height(), canvas.Width() * static_cast<int>(sizeof(raster::Rgb)),
                  QImage::Format_RGB32);
}

}  // namespace quilmo
