// ModelColors.h: what quilmo-cli's exports and filled pictures share: the
// palette color of each point list a load goes through, and a picture's
// polygons filled in those colors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/ModelReader.h"
#include "model/Palette.h"
#include "model/PolygonScanner.h"
#include "view/PolygonFill.h"
#include "view/ViewSettings.h"

namespace quilmo::cli {

// The palette entry of each point list, as a recall of its polygons names
// its color. It reads the file through a mapping of its own, as the load goes
// forward through it, and lets the pages it read go behind, so that its
// memory stays small whatever the file's size.
class PointListColors {
  public:
    std::optional<OpenError> Open(const std::string& path) { return reader_.Open(path); }
    // The entry of the point list at `offset`; the last one is kept.
    int Of(std::int64_t offset);

  private:
    ModelReader reader_;
    std::int64_t last_ = -1;
    int entry_ = 0;
    std::int64_t released_ = 0;  // pages before this are let go
};

// An sRGB channel (0 to 255) as the linear value, 0 to 1, that Blender's
// importer and glTF take a color in.
double LinearValue(std::uint32_t channel);

// The palette color as a pixel, 0xAARRGGBB.
raster::Rgb PixelColorOf(const PaletteColor& color);

// Where a polygon's canvas points go in the picture: scaled, then moved.
struct CanvasFit {
    float scale = 1.0f;
    float dx = 0.0f;
    float dy = 0.0f;
};

// Fills each polygon a load accepts into a picture, in its point list's
// color, nearer over farther in the window's projection; then tells `next`.
class FilledPolygons : public PolygonListener {
  public:
    FilledPolygons(FillSink& fill, PointListColors& colors, const ViewSettings& view,
                   CanvasFit fit = {}, PolygonListener* next = nullptr)
        : fill_(fill), colors_(colors), view_(view), fit_(fit), next_(next) {}
    void PolygonAccepted(const AcceptedPolygon& polygon) override;

  private:
    FillSink& fill_;
    PointListColors& colors_;
    const ViewSettings& view_;
    CanvasFit fit_;
    PolygonListener* next_;
    std::vector<FillPoint> points_;
};

}  // namespace quilmo::cli
