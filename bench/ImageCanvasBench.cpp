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

ImageCanvas MakeWindowSizedCanvas() {
    // A light gray like a window's background; the color does not change the cost.
    return ImageCanvas(QSize(kCanvasPixels, kCanvasPixels), QColor(240, 240, 240));
}

void DrawOutlineIntoImage(benchmark::State& state) {
    ImageCanvas canvas = MakeWindowSizedCanvas();
    MeasureDrawOutline(state, canvas);
    benchmark::DoNotOptimize(canvas.Image().constBits());
}

BENCHMARK(DrawOutlineIntoImage)->Apply(VertexCounts);

}  // namespace

void LoadIntoImage(benchmark::State& state, const std::string& path, std::uint64_t size) {
    ImageCanvas canvas = MakeWindowSizedCanvas();
    MeasureLoad(state, path, size, canvas);
    benchmark::DoNotOptimize(canvas.Image().constBits());
}

}  // namespace quilmo::bench
