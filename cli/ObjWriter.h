// ObjWriter.h: the polygons of a load as a Wavefront OBJ file and its
// material file, so that a model keeps its parts, its colors and its shared
// corners in other tools.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "PointNumbers.h"
#include "cli/ModelColors.h"
#include "model/Palette.h"
#include "model/PolygonScanner.h"

namespace quilmo::cli {

// A material's name in OBJ and MTL, where a name ends at a blank: the
// color's name with '_' for each blank ("Dark_Gray").
std::string ObjMaterialName(std::string_view colorName);

// What one unit of the coordinates is, for the files' comments.
inline constexpr std::string_view UNIT_NOTE =
    "one unit is one step of the model's 16-bit coordinates, which carry no length; at\n"
    "# magnification 1 the window draws it as half a twip. Taken as a millimetre\n"
    "# (import at scale 0.001) a model of +-2400 is 4.8 m wide";

// Writes each polygon as the load accepts it: an object for each point list
// ("o point_list_OFFSET") with the material of its color, each point its
// polygons name written once as a "v" line (again only where the load has
// since put other coordinates in that slot), and the polygon's element: "f"
// for three or more vertices, "l" for two, "p" for one. The lines are
// formatted with to_chars and written in blocks of 1 MiB.
class ObjWriter : public PolygonListener {
  public:
    // `header` goes out with the first polygon, or at Finish, so that a file
    // that cannot be opened writes nothing.
    ObjWriter(std::ostream& out, std::string header, PointListColors& colors);
    void PolygonAccepted(const AcceptedPolygon& polygon) override;
    // The last line, with the count of polygons, and what is buffered.
    void Finish(std::int64_t polygons);
    // The palette entries that a point list used, in the order first used.
    const std::vector<int>& ColorsUsed() const { return colorsUsed_; }

  private:
    static constexpr std::size_t BLOCK = std::size_t{1} << 20;
    // The most text one polygon gives: the object's lines, a comment, a
    // vertex line for each vertex and the element's line.
    static constexpr std::size_t LONGEST_POLYGON = 256 + MAX_POLY_VERTICES * (24 + 21);

    void Start();
    void Flush();
    void Text(std::string_view text);
    void Number(std::int64_t value);

    std::ostream& out_;
    std::string header_;
    PointListColors& colors_;
    std::unique_ptr<char[]> buffer_;
    char* at_;
    std::int64_t list_ = -1;            // the offset of the point list of the last polygon
    std::uint64_t lists_ = 0;           // point lists with polygons so far
    PointNumbers<std::int64_t> taken_;  // by their "v" lines' numbers
    std::int64_t vertices_ = 0;         // "v" lines so far
    std::array<bool, PALETTE_SIZE> used_{};
    std::vector<int> colorsUsed_;
};

// The material file of the colors used.
std::string MtlText(const std::string& source, const std::vector<int>& colors);

}  // namespace quilmo::cli
