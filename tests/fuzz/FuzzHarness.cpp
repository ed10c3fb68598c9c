/*
 * Splits one byte string into a model file and a list of operations, then drives two ViewerCore
 * objects through that list in step. RunFuzzInput decodes the operations: those of the window go
 * through its run lambda, which clears a viewer's records, acts, applies Check and then Compare,
 * while the others change the ModelFile on disk. Both viewers read the same path, so the file must
 * stay as it is between the two halves of a step. Problems travel as strings, with "" for success,
 * and the first one ends the run. Window operations are also kept as text steps, which CheckReplay
 * runs last.
 */
#include "FuzzHarness.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "cli/Commands.h"
#include "support/FakePorts.h"
#include "support/MiniJson.h"
#include "support/ModelBuilder.h"
#include "support/ReferenceWalk.h"
#include "ui/ViewerCore.h"

namespace quilmo::fuzz {

namespace {

namespace fs = std::filesystem;

using test::CanvasCall;

// One ViewerCore wired to recording ports. Forget has to run before each operation, because Check
// and Compare take the records for the effect of a single one.
struct Viewer {
    explicit Viewer(test::WalkMethod method, FastWalkShape shape = {}) {
        core.SetWalk(test::WalkOf(method), shape);
        // Whatever this sends to the ports is dropped by the Forget before the first operation.
        core.InitWindow();
    }
    // Empties the records only; the core keeps its index, position and fields.
    void Forget() {
        canvas.calls.clear();
        status.writes.clear();
        status.navigation.clear();
        beeps.count = 0;
        errors.errors.clear();
        errors.memory.clear();
        errors.limits.clear();
    }
    // The test ports, without a journal: they keep what one operation did.
    test::LoggingCanvas canvas;
    test::LoggingStatus status;
    test::CountingBeeper beeps;
    test::ErrorLog errors;
    // Must stay below the ports: members are constructed in this order and destroyed in reverse,
    // so the ports exist for the whole life of the core that is given them.
    ViewerCore core{canvas, status, beeps, errors};
};

// What a person could see of a viewer, taken before an operation.
struct Seen {
    StatusFields fields;
    std::int64_t count;
    std::int64_t current;
    bool navigation;

    explicit Seen(const ViewerCore& core)
        : fields(core.Fields()),
          count(core.Count()),
          current(core.Current()),
          navigation(core.NavigationEnabled()) {}
};

// Chooses what Check demands beyond the common rules: Recall for Next, Previous and Show, Load for
// Scan, Other for nothing more. Load also makes run weigh the cost for the reference viewer and
// note the bytes loaded.
enum class Kind { Recall, Load, Other };

// The model file the viewers read, as the harness last wrote it. The harness
// alone writes it; the viewers must not.
class ModelFile {
  public:
    explicit ModelFile(const fs::path& folder) : folder_(folder), path_(folder / "model.mdl") {}

    const fs::path& Folder() const { return folder_; }
    std::string Path() const { return path_.string(); }
    // Still the last written bytes after a Remove; truncating, growing and overwriting start from
    // them.
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    bool Present() const { return present_; }

    // Also brings a removed file back, since Put marks it present.
    void Write(std::vector<std::uint8_t> bytes) {
        bytes_ = std::move(bytes);
        Put();
    }
    // Leaves bytes_ alone, so that Restore can put the same content back. remove_all takes a file
    // as well as a directory left by an earlier Remove, so two in a row work.
    void Remove(bool directoryInstead) {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
        if (directoryInstead) {
            fs::create_directory(path_, ignored);
        }
        present_ = false;
    }
    void Restore() { Put(); }

    // "" when the file on disk holds exactly what the harness wrote.
    std::string Unwritten() const {
        if (!present_) {
            return "";
        }
        // Opened at its end, the stream tells the file's size. If the open fails, tellg gives -1,
        // which is raised to 0 to keep the vector's size valid; the failed stream then makes the
        // return below report a problem, so a file that vanished counts as changed too.
        std::ifstream in(path_, std::ios::binary | std::ios::ate);
        std::vector<std::uint8_t> onDisk(
            static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(onDisk.data()),
                static_cast<std::streamsize>(onDisk.size()));
        return in && onDisk == bytes_ ? "" : "the model file was written to";
    }

  private:
    void Put() {
        std::error_code ignored;
        // A directory left by Remove cannot be opened as a file, so it has to go first.
        if (fs::is_directory(path_, ignored)) {
            fs::remove_all(path_, ignored);
        }
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes_.data()),
                  static_cast<std::streamsize>(bytes_.size()));
        present_ = true;
    }

    fs::path folder_;
    fs::path path_;
    std::vector<std::uint8_t> bytes_;
    bool present_ = false;
};

std::string Describe(const CanvasPoint& p) {
    std::ostringstream text;
    text << '(' << p.x << ", " << p.y << ')';
    return text.str();
}

// Every outline starts with the pen and ends with the line back to its start.
std::string CheckOutlines(const std::vector<CanvasCall>& calls) {
    // First pass: start holds the pen position of the outline under way, and lined tells whether
    // it has a line yet. Any call other than LineTo ends the outline, and only SetPen begins
    // another, so the calls SetPen, LineTo, some third kind, LineTo fail at the last one.
    std::optional<CanvasPoint> start;
    bool lined = false;
    for (const CanvasCall& call : calls) {
        if (call.kind == CanvasCall::LineTo) {
            if (!start) {
                return "a line drawn without a pen position";
            }
            lined = true;
            continue;
        }
        if (start && !lined) {
            return "an outline without a line";
        }
        start.reset();
        lined = false;
        if (call.kind == CanvasCall::SetPen) {
            start = call.point;
        }
    }
    // The loop notices an outline without a line only when a later call ends it; the last outline
    // has no such call.
    if (start && !lined) {
        return "an outline without a line";
    }
    // The closing line of each outline goes back to its pen position.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].kind != CanvasCall::SetPen) {
            continue;
        }
        // The first pass made sure that a LineTo follows each SetPen, so i + 1 is a valid index.
        // With SetPen at 4 and lines at 5, 6 and 7, last ends at 7.
        std::size_t last = i + 1;
        while (last + 1 < calls.size() && calls[last + 1].kind == CanvasCall::LineTo) {
            ++last;
        }
        if (!(calls[last].point == calls[i].point)) {
            return "an outline not closed: starts at " + Describe(calls[i].point) + ", ends at " +
                   Describe(calls[last].point);
        }
    }
    return "";
}

// What must hold after one operation of one viewer.
std::string Check(const Viewer& v, const Seen& before, Kind kind) {
    const ViewerCore& core = v.core;
    // Polygons are numbered from 1, and 0 is the position after a load, so Count itself is still
    // in range.
    if (core.Current() < 0 || core.Current() > core.Count()) {
        return "Current " + std::to_string(core.Current()) + " outside 0.." +
               std::to_string(core.Count());
    }
    if (v.beeps.count != 0 && v.beeps.count != BEEPS_PER_OPERATION) {
        return std::to_string(v.beeps.count) + " beeps";
    }
    if (std::string problem = CheckOutlines(v.canvas.calls); !problem.empty()) {
        return problem;
    }
    // A reported error settles the matter here, before the rules by kind: a refused load must not
    // beep, and a refused recall need not show a polygon.
    if (!v.errors.errors.empty()) {
        const OpenError& error = v.errors.errors.front();
        if (v.errors.errors.size() != 1) {
            return "more than one error for one operation";
        }
        if (error.path != core.Text(Field::Label1) || error.reason.empty()) {
            return "a refusal that does not name the path and a reason: " + error.Message();
        }
        if (v.beeps.count != 0 || !v.canvas.calls.empty() || !v.status.writes.empty() ||
            !v.status.navigation.empty() || core.Count() != before.count ||
            core.Current() != before.current || core.NavigationEnabled() != before.navigation) {
            return "a refused operation changed something: " + error.Message();
        }
        return "";
    }
    if (kind == Kind::Recall) {
        // Judged by the count from before the operation, the one the recall had to work with.
        if (before.count == 0) {
            if (v.beeps.count != 0 || !v.canvas.calls.empty() || !v.status.writes.empty() ||
                core.Current() != 0) {
                return "a recall with an empty index did something";
            }
            return "";
        }
        // The number field carries a leading space: Current 3 must read " 3". Which polygon a
        // recall should reach is not checked here; Compare only sees to it that both viewers reach
        // the same one.
        if (core.Current() < 1 || v.beeps.count != BEEPS_PER_OPERATION ||
            core.Text(Field::Label2) != " " + std::to_string(core.Current())) {
            return "a recall that did not show polygon " + std::to_string(core.Current());
        }
    }
    // Holds for a load that found no polygon too: Count plays no part, and navigation must be on
    // all the same.
    if (kind == Kind::Load && (core.Current() != 0 || !core.NavigationEnabled() ||
                               v.beeps.count != BEEPS_PER_OPERATION)) {
        return "a load that did not end as a load ends";
    }
    return "";
}

// Sets the records of the last operation side by side, so both viewers must have run the same one
// since their Forget. Fields, beeps, number of errors, count and position must agree in any case;
// the drawing is compared only on request, which run makes while the file holds the bytes last
// loaded.
std::string Compare(const Viewer& fast, const Viewer& reference, bool compareDrawing) {
    if (fast.status.writes != reference.status.writes ||
        fast.status.navigation != reference.status.navigation) {
        return "the fast walk's fields differ from the step-by-step walk's";
    }
    if (fast.beeps.count != reference.beeps.count ||
        fast.errors.errors.size() != reference.errors.errors.size() ||
        fast.core.Count() != reference.core.Count() ||
        fast.core.Current() != reference.core.Current()) {
        return "the fast walk's state differs from the step-by-step walk's";
    }
    if (compareDrawing && fast.canvas.calls != reference.canvas.calls) {
        return "the fast walk's drawing differs from the step-by-step walk's";
    }
    return "";
}

// How many points the step-by-step walk reads loading these bytes: it reads
// every point of every point list, up to 32767 at each tag. Inputs that would
// make it read a great many load with the fast walk alone.
std::int64_t StepByStepPointReads(const std::vector<std::uint8_t>& bytes) {
    // Bytes past the end read as 0, so a tag cut off by the end of the file needs no test of its
    // own: a final 1A 00 01 passes as a tag with 0 points.
    const auto at = [&](std::size_t i) -> std::uint8_t { return i < bytes.size() ? bytes[i] : 0; };
    std::int64_t reads = 0;
    for (std::size_t o = 0; o < bytes.size(); ++o) {
        // Every offset is tried, so a tag that lies within another list's points counts as well.
        if ((at(o) == 0x1A || at(o) == 0x29) && at(o + 1) == 0 && at(o + 2) == 1 &&
            at(o + 3) == 0) {
            // The count is a signed 16-bit number, low byte first: 01 02 is 513, while 00 80 is
            // -32768 and adds nothing.
            reads += std::max(
                0, static_cast<int>(static_cast<std::int16_t>(at(o + 4) | at(o + 5) << 8)));
        }
    }
    return reads;
}

// The most point reads one load may cost the reference viewer. Exactly 20000 is still allowed,
// while a single tag that claims 32767 points is over it.
constexpr std::int64_t kReferencePointReads = 20000;

// quilmo-cli replay of the same window operations: every line parses as JSON
// with exactly its keys, and the exit status tells whether a step failed.
std::string CheckReplay(const std::vector<std::string>& steps) {
    std::ostringstream out, err;
    const int status = cli::RunReplay(steps, out, err);
    if (status != cli::EXIT_OK && status != cli::EXIT_FAILED) {
        return "replay exited with " + std::to_string(status);
    }
    // Compared as a vector below, so the order of the keys counts as well as their names.
    static const std::vector<std::string> kKeys = {
        "step", "outlines", "fields", "count", "current", "navigation_enabled", "beeps", "erased"};
    std::istringstream lines(out.str());
    std::size_t count = 0;
    bool anyError = false;
    for (std::string line; std::getline(lines, line); ++count) {
        test::JsonValue json;
        try {
            json = test::JsonReader::Parse(line);
        } catch (const std::runtime_error&) {
            return "replay printed a line that is no JSON: " + line;
        }
        if (json.kind != test::JsonValue::Kind::Object || !json.Has("fields")) {
            return "replay printed a line with other keys: " + line;
        }
        std::vector<std::string> keys = json.names;
        // The line of a failed step has one more key, which must be "error" and come last. It is
        // taken off so that the others can be compared with kKeys.
        if (keys.size() == kKeys.size() + 1 && keys.back() == "error") {
            anyError = true;
            keys.pop_back();
        }
        if (keys != kKeys || json["fields"].names.size() != FIELD_COUNT) {
            return "replay printed a line with other keys: " + line;
        }
    }
    // One line more than there are steps: two steps must give three lines.
    if (count != steps.size() + 1) {
        return "replay printed " + std::to_string(count) + " lines for " +
               std::to_string(steps.size()) + " steps";
    }
    // Failure shows in three places, an error key, the exit status and text on stderr, and they
    // must all say the same.
    if (anyError != (status == cli::EXIT_FAILED) || anyError != !err.str().empty()) {
        return "replay's exit status, error lines and stderr disagree";
    }
    return "";
}

// A reading position in the operation bytes. Take at the end gives 0 and does not move, so an
// operation cut short still gets its arguments and the sequence then ends. It keeps a span, not a
// copy, so the input must outlive it.
class Operations {
  public:
    explicit Operations(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool Done() const { return at_ >= bytes_.size(); }
    std::uint8_t Take() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// Indexed by the enum's value, so the order must follow Operation. Apart from "show", the names up
// to "load" also serve as replay steps, so changing one changes what replay is given.
const char* Name(Operation op) {
    static const char* kNames[] = {"next", "prev",      "show",   "clear",   "magnif", "right",
                                   "left", "up",        "down",   "reset",   "load",   "truncate",
                                   "grow", "overwrite", "remove", "restore", "choose"};
    return kNames[op];
}

}  // namespace

// Builds what RunFuzzInput takes apart: operations 0A 00 and file FF become 02 0A 00 FF. Operation
// bytes past the 63rd are dropped, which keeps the length byte below 64, where the modulo leaves
// it unchanged.
std::vector<std::uint8_t> JoinFuzzInput(const std::vector<std::uint8_t>& operations,
                                        const std::vector<std::uint8_t>& file) {
    const std::size_t count = std::min<std::size_t>(operations.size(), MAX_OPERATION_BYTES);
    std::vector<std::uint8_t> input = {static_cast<std::uint8_t>(count)};
    input.insert(input.end(), operations.begin(),
                 operations.begin() + static_cast<std::ptrdiff_t>(count));
    input.insert(input.end(), file.begin(), file.end());
    return input;
}

std::string RunFuzzInput(std::span<const std::uint8_t> input) {
    // A single byte is already a full input: no operations and an empty model file.
    if (input.empty()) {
        return "";
    }
    // The length is capped by what is there: a first byte of 200 asks for 200 % 64 = 8 operation
    // bytes, and if only 5 follow, all of them are operations and the file is empty.
    const std::size_t operationBytes =
        std::min<std::size_t>(input[0] % (MAX_OPERATION_BYTES + 1), input.size() - 1);
    Operations operations(input.subspan(1, operationBytes));
    const auto fileBytes = input.subspan(1 + operationBytes);

    // A folder of its own for each input, gone when the input is done, also
    // when a fuzzer's worker is stopped between inputs.
    const test::TempDir folder;
    ModelFile file(folder.Path());
    file.Write({fileBytes.begin(), fileBytes.end()});

    // The fast viewer searches the file in about three stretches, so that
    // search windows run across their ends.
    Viewer fast(test::WalkMethod::Fast,
                FastWalkShape{0, static_cast<std::int64_t>(fileBytes.size() / 3 + 1)});
    Viewer reference(test::WalkMethod::StepByStep);
    // The reference follows the fast viewer until a load would cost it too much.
    bool compared = true;
    // The bytes both viewers loaded last, while the file still holds them.
    std::optional<std::vector<std::uint8_t>> loaded;

    std::string step = "choose";
    // Calls operation once for each viewer, so it must not use anything up: arguments are taken
    // from operations before run is called, or the second viewer would get different ones.
    const auto run = [&](Kind kind, auto&& operation) -> std::string {
        // Once false, compared stays false, because a reference that missed a load holds an older
        // index. Present is asked since Bytes outlives a removed file.
        if (kind == Kind::Load && compared && file.Present() &&
            StepByStepPointReads(file.Bytes()) > kReferencePointReads) {
            compared = false;
        }
        for (Viewer* v : {&fast, &reference}) {
            if (v == &reference && !compared) {
                break;
            }
            const Seen before(v->core);
            v->Forget();
            operation(v->core);
            if (std::string problem = Check(*v, before, kind); !problem.empty()) {
                return problem;
            }
        }
        // After a refused load the older bytes stay noted, as the viewer keeps its older index
        // too.
        if (kind == Kind::Load && fast.errors.errors.empty()) {
            loaded = file.Bytes();
        }
        // Goes by content, not by whether the file was touched: once an overwrite has been undone,
        // drawings are compared again.
        const bool unchanged = loaded && file.Present() && *loaded == file.Bytes();
        if (compared) {
            if (std::string problem = Compare(fast, reference, unchanged); !problem.empty()) {
                return problem;
            }
        }
        return file.Unwritten();
    };
    // Captures step by reference, so the text names the operation under way when it is called.
    const auto fail = [&](const std::string& problem) { return "after " + step + ": " + problem; };

    if (auto problem = run(Kind::Other, [&](ViewerCore& c) { c.ChooseFile(file.Path()); });
        !problem.empty()) {
        return fail(problem);
    }
    step = "load";
    if (auto problem = run(Kind::Load, [](ViewerCore& c) { c.Scan(); }); !problem.empty()) {
        return fail(problem);
    }

    // The window operations again, as replay steps.
    std::vector<std::string> steps = {"choose=" + file.Path(), "load"};
    while (!operations.Done()) {
        const auto op = static_cast<Operation>(operations.Take() % OPERATION_COUNT);
        step = Name(op);
        // These names are complete steps as they stand. Show and choose need their text and add
        // their own steps below, and changes to the file have no step.
        if (op <= OP_LOAD && op != OP_SHOW) {
            steps.push_back(step);
        }
        std::string problem;
        switch (op) {
            case OP_NEXT:
                problem = run(Kind::Recall, [](ViewerCore& c) { c.Next(); });
                break;
            case OP_PREVIOUS:
                problem = run(Kind::Recall, [](ViewerCore& c) { c.Previous(); });
                break;
            case OP_SHOW: {
                std::string typed;
                // A length byte of 18 gives 2 characters. Any byte value may be among them, and
                // when the operations run out the rest are zero bytes.
                for (int n = operations.Take() % 16; n > 0; --n) {
                    typed += static_cast<char>(operations.Take());
                }
                steps.push_back("show=" + typed);
                problem = run(Kind::Recall, [&](ViewerCore& c) { c.Show(typed); });
                break;
            }
            case OP_CLEAR:
                problem = run(Kind::Other, [](ViewerCore& c) { c.ClearView(); });
                break;
            case OP_MAGNIFY:
                problem = run(Kind::Other, [](ViewerCore& c) { c.StepMagnification(); });
                break;
            case OP_RIGHT:
                problem = run(Kind::Other, [](ViewerCore& c) { c.MoveCenterRight(); });
                break;
            case OP_LEFT:
                problem = run(Kind::Other, [](ViewerCore& c) { c.MoveCenterLeft(); });
                break;
            case OP_UP:
                problem = run(Kind::Other, [](ViewerCore& c) { c.MoveCenterUp(); });
                break;
            case OP_DOWN:
                problem = run(Kind::Other, [](ViewerCore& c) { c.MoveCenterDown(); });
                break;
            case OP_RESET_CENTER:
                problem = run(Kind::Other, [](ViewerCore& c) { c.ResetCenter(); });
                break;
            case OP_LOAD:
                problem = run(Kind::Load, [](ViewerCore& c) { c.Scan(); });
                break;
            case OP_TRUNCATE: {
                std::vector<std::uint8_t> bytes = file.Bytes();
                // Multiplied before dividing, since a/255 alone would be 0 for all but 255: 100
                // bytes with 128 keep 12800 / 255 = 50.
                bytes.resize(bytes.size() * operations.Take() / 255);
                file.Write(std::move(bytes));
                break;
            }
            case OP_GROW: {
                std::vector<std::uint8_t> bytes = file.Bytes();
                const std::size_t size = bytes.size();
                // The source index wraps at the size from before the loop: 3 bytes grown by 5 get
                // copies of bytes 0, 1, 2, 0, 1. An empty file grows by zeros, without a modulo by
                // zero.
                for (int n = operations.Take() % 64 + 1, i = 0; i < n; ++i) {
                    bytes.push_back(size == 0 ? 0 : bytes[static_cast<std::size_t>(i) % size]);
                }
                file.Write(std::move(bytes));
                break;
            }
            case OP_OVERWRITE: {
                std::vector<std::uint8_t> bytes = file.Bytes();
                const std::size_t offset = operations.Take() + 256u * operations.Take();
                // Taken even when the file is empty, so that the operations after this one decode
                // the same whatever the file holds.
                const std::uint8_t low = operations.Take();
                const std::uint8_t high = operations.Take();
                if (!bytes.empty()) {
                    const std::size_t at = offset % bytes.size();
                    bytes[at] = low;
                    // At the file's last byte only the first value fits; the length never changes.
                    if (at + 1 < bytes.size()) {
                        bytes[at + 1] = high;
                    }
                }
                file.Write(std::move(bytes));
                break;
            }
            case OP_REMOVE:
                file.Remove(operations.Take() % 2 == 1);
                break;
            case OP_RESTORE:
                file.Restore();
                break;
            case OP_CHOOSE: {
                const int which = operations.Take() % 3;
                const std::string path = which == 0   ? file.Path()
                                         : which == 1 ? std::string()
                                                      : file.Folder().string();
                steps.push_back("choose=" + path);
                problem = run(Kind::Other, [&](ViewerCore& c) { c.ChooseFile(path); });
                break;
            }
            // Never chosen, as op is a remainder modulo this value.
            case OPERATION_COUNT:
                break;
        }
        if (!problem.empty()) {
            return fail(problem);
        }
    }
    step = "replay";
    // Replay begins by choosing and loading this file. Left removed, it would give that load no
    // model, and the last Unwritten nothing to compare.
    if (!file.Present()) {
        file.Restore();
    }
    if (std::string problem = CheckReplay(steps); !problem.empty()) {
        return fail(problem);
    }
    // Replay does not go through run, so the file is looked at once more.
    return file.Unwritten().empty() ? "" : fail(file.Unwritten());
}

}  // namespace quilmo::fuzz
