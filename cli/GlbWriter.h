// GlbWriter.h: the polygons of a load as a glTF 2.0 binary file: a mesh for
// each point list, a material for each color, the axes as the window shows
// them. A binary glTF file gives the sizes of its parts before them, so it is
// made in two loads of the same file: the first counts what each point list
// gives, the second writes the points and indices.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "PointNumbers.h"
#include "cli/ModelColors.h"
#include "model/Palette.h"
#include "model/PolygonIndex.h"
#include "model/PolygonScanner.h"

namespace quilmo::cli {

// What one point list with polygons gives.
struct ListSummary {
    std::int64_t offset = 0;
    std::int64_t firstPolygon = 0;  // the number of its first polygon
    std::uint32_t polygons = 0;
    std::uint32_t vertices = 0;
    std::uint32_t triangleIndices = 0;
    std::uint32_t lineIndices = 0;
    std::uint32_t pointIndices = 0;
    std::int16_t low[3] = {0, 0, 0};  // the least and most raw coordinates
    std::int16_t high[3] = {0, 0, 0};
    std::uint8_t color = 0;  // its palette entry
    friend bool operator==(const ListSummary&, const ListSummary&) = default;
};

// Takes each point list's polygons as the load accepts them: its points each
// once, its faces fanned into triangles, its lines and points. The first
// load keeps only a summary of each point list; the second writes them.
class GlbLists : public PolygonListener {
  public:
    // Counting: every summary is kept.
    explicit GlbLists(PointListColors& colors) : colors_(colors) {}
    // Writing: the binary part of each point list goes to `out`, and each
    // summary is held against `expected`, what the first load counted.
    GlbLists(PointListColors& colors, std::ostream& out, const std::vector<ListSummary>& expected)
        : colors_(colors), out_(&out), expected_(&expected) {}

    void PolygonAccepted(const AcceptedPolygon& polygon) override;
    // Ends the last point list. False when the second load did not find
    // what the first did (the file changed between them).
    bool Finish();
    const std::vector<ListSummary>& Summaries() const { return summaries_; }

  private:
    void EndList();

    PointListColors& colors_;
    std::ostream* out_ = nullptr;
    const std::vector<ListSummary>* expected_ = nullptr;
    bool matches_ = true;
    std::vector<ListSummary> summaries_;  // counting only
    std::size_t lists_ = 0;
    bool open_ = false;
    ListSummary current_;
    PointNumbers<std::uint16_t> taken_;  // by their vertex numbers in the point list's mesh
    std::vector<float> positions_;
    std::vector<std::uint16_t> triangles_, lines_, points_;
};

// The bytes of the binary part that the summaries' point lists give.
std::uint64_t BinaryLength(const std::vector<ListSummary>& lists);

// The file's header and JSON part, with each mesh's point-list offset and
// its polygons' numbers and record offsets (from `index`) in its extras,
// and the header of the binary part, which the second load then writes.
// False, with nothing written, for a file past the 4 GiB that the format's
// sizes can tell.
bool WriteGlbHead(std::ostream& out, const std::string& source,
                  const std::vector<ListSummary>& lists, const PolygonIndex& index);

}  // namespace quilmo::cli
