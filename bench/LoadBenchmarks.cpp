/*
 * Measures how fast model files are searched, walked, loaded and exported, and registers those
 * measurements for each shape and size the settings allow. RegisterLoadBenchmarks only registers:
 * the library calls the bodies later, and each then asks GeneratedFiles for its path, so that
 * object must live until the benchmarks have run. The bodies are thin wrappers that hand a canvas,
 * a search or a walk function to MeasurePass, MeasureWalk or MeasureLoad. These report bytes as
 * iterations times the file's size, which makes the rates of different kinds comparable on one
 * file.
 */
#include "LoadBenchmarks.h"

#include <cstring>
#include <sstream>
#include <string_view>

#include "MemoryBenchmarks.h"
#include "cli/Commands.h"
#include "cli/HeadlessPorts.h"
#include "support/ReferenceWalk.h"
#include "ui/ViewerCore.h"

namespace quilmo::bench {

namespace {

// The first byte of kPoints6TagBytes alone, so the hits of the Memchr pass are places where such a
// tag could start, not a count of tags.
constexpr std::uint8_t kTagFirstByte = 0x1A;
constexpr std::uint8_t kPoints6TagBytes[4] = {0x1A, 0x00, 0x01, 0x00};
constexpr std::uint8_t kPoints12TagBytes[4] = {0x29, 0x00, 0x01, 0x00};

// Each search resumes one byte after the last hit, so the whole span is covered once however many
// hits there are. An empty span gives 0 without a call to memchr.
std::int64_t CountByte(std::span<const std::uint8_t> bytes, std::uint8_t value) {
    std::int64_t hits = 0;
    const std::uint8_t* at = bytes.data();
    const std::uint8_t* const end = at + bytes.size();
    while (at < end) {
        const void* found = std::memchr(at, value, static_cast<std::size_t>(end - at));
        if (found == nullptr) {
            break;
        }
        ++hits;
        at = static_cast<const std::uint8_t*>(found) + 1;
    }
    return hits;
}

// The array reference keeps the needle's length in its type; with a pointer parameter, sizeof
// would give the size of the pointer.
std::int64_t CountNeedle(std::span<const std::uint8_t> bytes, const std::uint8_t (&needle)[4]) {
    std::int64_t hits = 0;
    const std::uint8_t* at = bytes.data();
    const std::uint8_t* const end = at + bytes.size();
    while (at < end) {
        const void* found = ::memmem(at, static_cast<std::size_t>(end - at), needle, sizeof needle);
        if (found == nullptr) {
            break;
        }
        ++hits;
        // Resumes one byte after the start of the hit, not after its end. For the two tags here
        // the count is the same either way, since neither repeats its first byte and so cannot
        // overlap itself.
        at = static_cast<const std::uint8_t*>(found) + 1;
    }
    return hits;
}

// Opens and maps the file through the model reader, as a load does, and runs
// `pass` over its bytes; the count it gives is reported as `counter`.
template <typename Pass>
void MeasurePass(benchmark::State& state, const std::string& path, std::uint64_t size,
                 const char* counter, Pass pass) {
    ModelReader reader;
    std::int64_t count = 0;
    for (auto _ : state) {
        // Opening and closing stand inside the timed loop, so their cost is part of the pass, as
        // it is part of a load.
        if (const auto error = reader.Open(path)) {
            state.SkipWithError(error->Message().c_str());
            return;
        }
        count = pass(reader.Bytes());
        // Without this the compiler could drop a search whose result is not used.
        benchmark::DoNotOptimize(count);
        reader.Close();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
    // The count of the last iteration, not a sum over all of them.
    state.counters[counter] = static_cast<double>(count);
}

// Gives the walk the listener it requires while adding no work of its own to the time.
class IgnoredPolygons : public PolygonListener {
  public:
    void PolygonAccepted(const AcceptedPolygon&) override {}
};

// The walk alone, by either method, drawing into a canvas that draws nothing
// and told of no polygon: the step-by-step walk's cost beside the fast one's.
void MeasureWalk(benchmark::State& state, const std::string& path, std::uint64_t size,
                 PolygonScanner::WalkFunction walk) {
    ModelReader reader;
    ViewSettings view;
    view.InitViewSettings();
    PointTables tables;
    VertexList vertices;
    ColorState color;
    PolygonIndex index;
    NullCanvas canvas;
    IgnoredPolygons listener;
    for (auto _ : state) {
        if (const auto error = reader.Open(path)) {
            state.SkipWithError(error->Message().c_str());
            return;
        }
        // Emptied before each walk, so that index.Current, read after the loop, counts the
        // polygons of one walk and does not grow with the iterations.
        index.Empty();
        walk(reader, view, ScanState{tables, vertices, color, index}, canvas, listener,
             FastWalkShape{}, POLYGON_LIMIT);
        reader.Close();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
    state.counters["polygons"] = static_cast<double>(index.Current);
}

using FileBenchmark = void (*)(benchmark::State&, const std::string& path, std::uint64_t size);

void LoadWithoutDrawing(benchmark::State& state, const std::string& path, std::uint64_t size) {
    NullCanvas canvas;
    MeasureLoad(state, path, size, canvas);
}

// A progress port that only counts: what telling the progress costs a load.
class CountedProgress : public WalkProgress {
  public:
    bool Walked(std::int64_t, std::int64_t) override {
        ++told;
        return true;
    }
    std::int64_t told = 0;
};

void LoadTold(benchmark::State& state, const std::string& path, std::uint64_t size) {
    NullCanvas canvas;
    CountedProgress progress;
    MeasureLoad(state, path, size, canvas, {}, &progress);
    // `told` adds up over all iterations, so it is divided to give the calls per load: 300 calls
    // in 100 iterations are reported as 3.
    state.counters["told"] =
        static_cast<double>(progress.told) / static_cast<double>(state.iterations());
}

// Differs from RasterLoadAlone only in the last argument. Both wrappers exist to give
// LoadIntoRaster the signature of FileBenchmark.
void RasterLoad(benchmark::State& state, const std::string& path, std::uint64_t size) {
    LoadIntoRaster(state, path, size, false);
}

void RasterLoadAlone(benchmark::State& state, const std::string& path, std::uint64_t size) {
    LoadIntoRaster(state, path, size, true);
}

// quilmo-cli export of the file, in-process, written to /dev/null: the load,
// the formatting of every polygon and the writes, without the disk's time.
void ExportToNull(benchmark::State& state, const std::string& path, std::uint64_t size) {
    std::ostringstream out, err;
    for (auto _ : state) {
        if (cli::RunExport({"-o", "/dev/null", "--", path}, out, err) != 0) {
            state.SkipWithError(err.str().c_str());
            return;
        }
    }
    // Counts the bytes of the model file read, not those of the export written.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

// The same as a glTF binary file: two loads, the first counting.
void ExportGlbToNull(benchmark::State& state, const std::string& path, std::uint64_t size) {
    std::ostringstream out, err;
    for (auto _ : state) {
        if (cli::RunExport({"-o", "/dev/null", "--format", "glb", "--", path}, out, err) != 0) {
            state.SkipWithError(err.str().c_str());
            return;
        }
    }
    // The size counts once per export although the file is loaded twice, so the rate compares with
    // that of Export by file, not by bytes read.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

void MemchrPass(benchmark::State& state, const std::string& path, std::uint64_t size) {
    MeasurePass(state, path, size, "hits", [](std::span<const std::uint8_t> bytes) {
        return CountByte(bytes, kTagFirstByte);
    });
}

void MemmemPass(benchmark::State& state, const std::string& path, std::uint64_t size) {
    MeasurePass(state, path, size, "tags", [](std::span<const std::uint8_t> bytes) {
        // Two full searches, one for each tag, while the reported bytes count the file once: the
        // rate is that of finding both tags.
        return CountNeedle(bytes, kPoints6TagBytes) + CountNeedle(bytes, kPoints12TagBytes);
    });
}

// This and StepByStepWalk share MeasureWalk and differ only in the function passed, so the gap
// between their times is that of the two walks.
void FastWalk(benchmark::State& state, const std::string& path, std::uint64_t size) {
    MeasureWalk(state, path, size, &PolygonScanner::Walk);
}

void StepByStepWalk(benchmark::State& state, const std::string& path, std::uint64_t size) {
    MeasureWalk(state, path, size, &test::WalkStepByStep);
}

// Generates the file on the benchmark's first run, outside the timed loop.
// A benchmark timed by hand runs once: its time is that of the program it runs.
void Register(GeneratedFiles& files, std::string_view kind, ModelShape shape, std::uint64_t size,
              FileBenchmark run, bool timedByHand = false) {
    const std::string name =
        std::string(kind) + "/" + std::string(ShapeName(shape)) + "/" + FormatSize(size);
    // The body runs after Register has returned, so shape, size and run are copied; `files` is
    // captured by reference and must still exist then. The library may call the body several times
    // while it settles the iteration count, and the later calls get the path from the map.
    benchmark::internal::Benchmark* benchmark = benchmark::RegisterBenchmark(
        name.c_str(), [&files, shape, size, run](benchmark::State& state) {
            std::string error;
            const std::optional<std::string> path = files.Path(shape, size, error);
            if (!path) {
                state.SkipWithError(error.c_str());
                return;
            }
            run(state, *path, size);
        });
    benchmark->Unit(benchmark::kMillisecond);
    if (timedByHand) {
        // With manual time the library measures nothing itself: the body has to set the time of
        // its iteration.
        benchmark->Iterations(1)->UseManualTime();
    } else {
        // Wall time, because the library's default, the CPU time of the calling thread, would miss
        // work done on other threads.
        benchmark->UseRealTime();
        // Strictly above 1 MiB: the amplified sizes end at 1000000 bytes, below 1048576, so only
        // the larger dense-tags and packed-records files get the shorter minimum.
        if (IsHostile(shape) && size > (std::uint64_t{1} << 20)) {
            // One pass may take long here; the first one is enough.
            benchmark->MinTime(0.1);
        }
    }
}

}  // namespace

void MeasureLoad(benchmark::State& state, const std::string& path, std::uint64_t size,
                 Canvas& canvas, const std::function<void()>& finish, WalkProgress* progress) {
    // The ports of quilmo-cli: beeps counted, fields left to the core.
    cli::QuietStatus status;
    cli::CountingBeeper beeper;
    cli::KeptErrors errors;
    // Declared after the canvas and its ports, so the core is destroyed before the objects it was
    // given.
    ViewerCore core(canvas, status, beeper, errors);
    core.InitWindow();
    core.SetLoadProgress(progress);
    for (auto _ : state) {
        core.ChooseFile(path);
        core.Scan();
        // Inside the timed loop, so a canvas that draws on other threads is charged for the
        // drawing still to be done after Scan returns.
        if (finish) {
            finish();
        }
    }
    // Checked once after the loop, so a failed load does not end the iterations; it turns the
    // whole benchmark into an error, with no rate or count reported.
    if (errors.last) {
        state.SkipWithError(errors.last->c_str());
        return;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
    state.counters["polygons"] = static_cast<double>(core.Count());
}

// Benchmarks of one file are registered side by side, so its figures stand together in the
// results. With the default settings a shape that is not hostile gets files of 1M, 8M and 64M, and
// only the 1M file gets the two walks.
void RegisterLoadBenchmarks(GeneratedFiles& files, const BenchSettings& settings) {
    for (ModelShape shape : ALL_SHAPES) {
        for (std::uint64_t size : settings.Sizes(shape)) {
            Register(files, "Memchr", shape, size, MemchrPass);
            Register(files, "Memmem", shape, size, MemmemPass);
            Register(files, "Load", shape, size, LoadWithoutDrawing);
            Register(files, "LoadTold", shape, size, LoadTold);
            // The last argument marks a benchmark timed by hand, which runs a single iteration.
            Register(files, "ScanMemory", shape, size, ScanMemory, true);
            Register(files, "RenderMemory", shape, size, RenderMemory, true);
            if (settings.WalkStepByStep(shape, size)) {
                // Registered only together with the step-by-step walk, as its counterpart on the
                // same file.
                Register(files, "FastWalk", shape, size, FastWalk);
                Register(files, "StepByStepWalk", shape, size, StepByStepWalk);
            }
            Register(files, "RasterLoad", shape, size, RasterLoad);
            if (!IsHostile(shape)) {
                Register(files, "Export", shape, size, ExportToNull);
                Register(files, "Export/glb", shape, size, ExportGlbToNull);
            }
            Register(files, "RasterLoadAlone", shape, size, RasterLoadAlone);
#ifdef QUILMO_BENCH_WINDOW
            Register(files, "WindowLoad", shape, size, LoadInWindow);
#endif
        }
    }
    // Outside the loops because these two take neither a shape nor a size from here, and not the
    // settings either.
    RegisterSparseMemory(files);
    RegisterBatchScans(files);
}

}  // namespace quilmo::bench
