// The cost of drawing one outline: DrawOutline projecting every vertex and
// calling the canvas once per line.
#include "DrawBenchmarks.h"

#include <cstdint>

#include "LoadBenchmarks.h"
#include "model/PointRecords.h"
#include "view/OutlineDrawer.h"
#include "view/ViewSettings.h"

namespace quilmo::bench {

// The body shared by the outline benchmarks: the caller owns the canvas and the points are built
// before timing, so only DrawOutline and finish are measured.
void MeasureDrawOutline(benchmark::State& state, Canvas& canvas,
                        const std::function<void()>& finish) {
    const auto vertexCount = static_cast<std::int16_t>(state.range(0));
    PointTables tables;
    for (std::size_t slot = 1; slot <= MAX_POLY_VERTICES; ++slot) {
        const auto s = static_cast<std::int16_t>(slot);
        // Linear in the slot, so the coordinates are the same in each run: slot 10 gets -530, 270
        // and 110.
        tables.Set(slot, static_cast<std::int16_t>(s * 37 - 900),
                   static_cast<std::int16_t>(500 - s * 23), static_cast<std::int16_t>(s * 11),
                   1.0f);
    }
    VertexList vertices;
    for (std::int16_t k = 1; k <= vertexCount; ++k) {
        // Scatters the vertices over slots 1 to 50: k = 1, 7, 8 give 8, 50, 7. As 7 and 50 share
        // no factor, even 50 vertices name 50 different slots.
        vertices[static_cast<std::size_t>(k)] = static_cast<std::int16_t>((k * 7) % 50 + 1);
    }
    ViewSettings view;
    view.InitViewSettings();
    // Outlines drawn between two waits: many, so that waiting costs the
    // drawing threads little of their head start.
    constexpr benchmark::IterationCount kOutlinesPerWait = 20000;
    // The inner loop must draw exactly one batch, or the iteration count would no longer equal the
    // outlines drawn.
    while (state.KeepRunningBatch(kOutlinesPerWait)) {
        for (benchmark::IterationCount k = 0; k < kOutlinesPerWait; ++k) {
            DrawOutline(canvas, SCAN_COLOR, vertices.All(), vertexCount, tables.Scaled(), view);
        }
        if (finish) {
            finish();
        }
    }
    state.SetItemsProcessed(state.iterations());
    // One line per vertex: 4 vertices over 20000 outlines count 80000 lines, which kIsRate divides
    // by the time.
    state.counters["lines"] = benchmark::Counter(
        static_cast<double>(vertexCount) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

void VertexCounts(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("vertices");
    for (std::int64_t count : kVertexCounts) {
        benchmark->Arg(count);
    }
}

namespace {

void DrawOutlineIntoNullCanvas(benchmark::State& state) {
    NullCanvas canvas;
    MeasureDrawOutline(state, canvas);
}

BENCHMARK(DrawOutlineIntoNullCanvas)->Apply(VertexCounts);

}  // namespace

}  // namespace quilmo::bench
