// With the real image canvas: the loads and the outlines drawn into the Qt
// image canvas that the window shows, at the pixel size of the window's
// canvas. Built only when the image canvas is.
#include <QColor>
#include <QSize>

#include "bench/DrawBenchmarks.h"
#include "bench/LoadBenchmarks.h"
#include "view/Projector.h"
#include "view/qt/ImageCanvas.h"

namespace quilmo::bench {

namespace {

constexpr int kCanvasPixels = CANVAS_SIZE / TWIPS_PER_PIXEL;

const QSize kWindowCanvas(kCanvasPixels, kCanvasPixels);

// A light gray like a window's background; the color does not change the cost.
const QColor kBackground(240, 240, 240);

// Timed until every outline is in the picture.
void DrawOutlineIntoImage(benchmark::State& state) {
    ImageCanvas canvas(kWindowCanvas, kBackground, static_cast<int>(state.range(1)));
    MeasureDrawOutline(state, canvas,
                       [&canvas] { benchmark::DoNotOptimize(canvas.Image().constBits()); });
}

// Each vertex count drawn on the calling thread and by the canvas's own
// threads, as many as it takes by itself.
void VertexCountsAndThreads(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"vertices", "threads"});
    benchmark->ArgsProduct({kVertexCounts, {0, ImageCanvas::DefaultDrawingThreads(kWindowCanvas)}});
}

BENCHMARK(DrawOutlineIntoImage)->Apply(VertexCountsAndThreads);

}  // namespace

// Timed until the picture of each load is complete.
void LoadIntoImage(benchmark::State& state, const std::string& path, std::uint64_t size) {
    ImageCanvas canvas(kWindowCanvas, kBackground);
    MeasureLoad(state, path, size, canvas,
                [&canvas] { benchmark::DoNotOptimize(canvas.Image().constBits()); });
}

}  // namespace quilmo::bench
