// The loads and the outlines drawn into the raster canvas that the window
// shows and quilmo-cli writes, at the pixel size of the window's canvas.
#include "DrawBenchmarks.h"
#include "LoadBenchmarks.h"
#include "base/Cores.h"
#include "view/Projector.h"
#include "view/RasterCanvas.h"

namespace quilmo::bench {

namespace {

constexpr int kCanvasPixels = CANVAS_SIZE / TWIPS_PER_PIXEL;

// A light gray like a window's background; the color does not change the cost.
constexpr raster::Rgb kBackground = 0xfff0f0f0;

// Timed until every outline is in the picture.
void DrawOutlineIntoRaster(benchmark::State& state) {
    RasterCanvas canvas(kCanvasPixels, kCanvasPixels, kBackground,
                        static_cast<int>(state.range(1)));
    MeasureDrawOutline(state, canvas,
                       [&canvas] { benchmark::DoNotOptimize(canvas.Pixels().data()); });
}

// Each vertex count drawn on the calling thread and by the canvas's own
// threads, as many as it takes by itself.
void VertexCountsAndThreads(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"vertices", "threads"});
    benchmark->ArgsProduct({kVertexCounts, {0, DrawingThreads()}});
}

BENCHMARK(DrawOutlineIntoRaster)->Apply(VertexCountsAndThreads);

}  // namespace

void LoadIntoRaster(benchmark::State& state, const std::string& path, std::uint64_t size,
                    bool alone) {
    RasterCanvas canvas = alone ? RasterCanvas(kCanvasPixels, kCanvasPixels, kBackground, 0)
                                : RasterCanvas(kCanvasPixels, kCanvasPixels, kBackground);
    MeasureLoad(state, path, size, canvas,
                [&canvas] { benchmark::DoNotOptimize(canvas.Pixels().data()); });
}

}  // namespace quilmo::bench
