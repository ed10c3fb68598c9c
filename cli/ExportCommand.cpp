// quilmo-cli export: every polygon a load finds, as a Wavefront OBJ file, so
// that the geometry can be taken into other tools.
#include <charconv>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "OutputFile.h"
#include "Progress.h"
#include "cli/Commands.h"
#include "cli/HeadlessPorts.h"
#include "cli/Options.h"
#include "ui/ViewerCore.h"
#include "view/OutlineDrawer.h"

namespace quilmo::cli {

namespace {

// Writes each polygon as the load accepts it, with the coordinates its vertex
// indices name at that moment. A load of a large file accepts millions, so
// the lines are formatted with to_chars into a buffer of their own and
// written in large blocks, and a vertex line that a slot gave before is
// copied again while the slot holds the same coordinates.
class ObjWriter : public PolygonListener {
  public:
    ObjWriter(std::ostream& out, std::string header)
        : out_(out), header_(std::move(header)), buffer_(new char[BLOCK + LONGEST_POLYGON]) {}
    // The header goes out with the first polygon, so that a file that cannot
    // be opened writes nothing, not even to standard output.
    void Start() {
        if (!header_.empty()) {
            Flush();
            out_.write(header_.data(), static_cast<std::streamsize>(header_.size()));
            header_.clear();
        }
    }
    void PolygonAccepted(const AcceptedPolygon& polygon) override {
        Start();
        Text("# polygon ");
        Number(polygon.Number);
        Text(": point list at ");
        Number(polygon.PointListOffset);
        Text(", polygon record at ");
        Number(polygon.PolygonOffset);
        *at_++ = '\n';
        const PointTables& tables = *polygon.Tables;
        if (vertexLines_.size() < tables.Slots()) {
            vertexLines_.resize(tables.Slots());
        }
        for (std::int16_t k = 1; k <= polygon.VertexCount; ++k) {
            const std::int16_t index = (*polygon.Vertices)[static_cast<std::size_t>(k)];
            const std::size_t slot = PointSlot(index, tables.Slots());
            VertexLine& line = vertexLines_[slot];
            const std::int16_t x = tables.RawX(slot), y = tables.RawY(slot), z = tables.RawZ(slot);
            if (line.size == 0 || line.x != x || line.y != y || line.z != z) {
                char* end = line.text;
                *end++ = 'v';
                for (const std::int16_t value : {x, y, z}) {
                    *end++ = ' ';
                    end = std::to_chars(end, line.text + sizeof line.text, value).ptr;
                }
                *end++ = '\n';
                line.x = x;
                line.y = y;
                line.z = z;
                line.size = static_cast<std::uint8_t>(end - line.text);
            }
            std::memcpy(at_, line.text, line.size);
            at_ += line.size;
        }
        Text(polygon.VertexCount >= 3 ? "f" : polygon.VertexCount == 2 ? "l" : "p");
        for (std::int16_t k = 1; k <= polygon.VertexCount; ++k) {
            *at_++ = ' ';
            Number(written_ + k);
        }
        *at_++ = '\n';
        written_ += polygon.VertexCount;
        if (at_ - buffer_.get() >= static_cast<std::ptrdiff_t>(BLOCK)) {
            Flush();
        }
    }
    // Writes what is buffered.
    void Flush() {
        out_.write(buffer_.get(), at_ - buffer_.get());
        at_ = buffer_.get();
    }
    void Line(std::string_view text) {
        Flush();
        out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

  private:
    // Written in blocks of about this many bytes.
    static constexpr std::size_t BLOCK = std::size_t{1} << 20;
    // The text of one polygon at most: a comment of three numbers, a vertex
    // line of three for each vertex, and an element line of an index each.
    static constexpr std::size_t LONGEST_POLYGON = 128 + MAX_POLY_VERTICES * (24 + 21);

    struct VertexLine {
        std::int16_t x = 0, y = 0, z = 0;
        std::uint8_t size = 0;  // 0: none yet
        char text[32];          // "v X Y Z\n"
    };

    void Text(std::string_view text) {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }
    void Number(std::int64_t value) { at_ = std::to_chars(at_, at_ + 21, value).ptr; }

    std::ostream& out_;
    std::string header_;  // until written
    std::unique_ptr<char[]> buffer_;
    char* at_ = buffer_.get();             // the end of what is not yet written
    std::vector<VertexLine> vertexLines_;  // by slot: the line it gave last
    std::int64_t written_ = 0;             // vertices written so far; OBJ numbers them from 1
};

// A path for the header comment, on one line.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20) {
            c = '?';
        }
    }
    return text;
}

}  // namespace

int RunExport(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    const CommandSpec& spec = Command("export");
    const ReadArguments read = ReadCommandArguments(spec, arguments);
    if (const auto status = HelpOrError(spec, read, out, err)) {
        return *status;
    }
    if (read.operands.size() != 1) {
        return UsageError(spec,
                          read.operands.empty() ? "no FILE given"
                                                : "unexpected argument '" + read.operands[1] + "'",
                          err);
    }
    const std::optional<std::string> file = read.operands.front();
    const std::string* output = read.Value("--output");
    if (output == nullptr) {
        return UsageError(spec, "no -o OUT.obj given", err);
    }
    const bool quiet = read.Has("--quiet");

    OutputFile obj(*output, *file, out);
    if (!obj.Error().empty()) {
        err << "quilmo-cli: " << obj.Error() << '\n';
        return EXIT_FAILED;
    }
    BlankCanvas canvas;
    QuietStatus status;
    CountingBeeper beeper;
    KeptErrors errors;
    ViewerCore core(canvas, status, beeper, errors);
    ObjWriter writer(obj.Stream(), "# QUILMO export of " + OneLine(*file) + '\n');
    LoadProgress progress(err, ProgressTerminal() && !quiet, *file, &writer);
    core.SetPolygonListener(&progress);
    core.SetLoadProgress(progress.Port());
    core.InitWindow();

    const auto error = LoadAsWindowDoes(core, errors, *file, err);
    progress.End();
    if (error) {
        err << "quilmo-cli: " << *error << '\n';
        return EXIT_FAILED;
    }
    writer.Start();
    writer.Line("# polygons: " + std::to_string(core.Count()) + '\n');
    if (!obj.Commit()) {
        err << "quilmo-cli: " << obj.Error() << '\n';
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

}  // namespace quilmo::cli
