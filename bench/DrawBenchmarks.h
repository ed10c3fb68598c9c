// DrawBenchmarks.h: the cost of drawing one outline into a given canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <benchmark/benchmark.h>

#include "view/Canvas.h"

namespace quilmo::bench {

// The timed loop: DrawOutline of one polygon of state.range(0) vertices over
// fixed points, in red, into `canvas`; outlines and lines per second. A canvas
// that draws later than it is called gives `finish`, which returns once all is
// drawn; it is timed too, after every so many outlines.
void MeasureDrawOutline(benchmark::State& state, Canvas& canvas,
                        const std::function<void()>& finish = {});

// The vertex counts measured: 3 and 4, the usual faces; 12; 42, the records of
// a window packed with "2A 00"; 50, the most a load accepts.
inline const std::vector<std::int64_t> kVertexCounts = {3, 4, 12, 42, 50};
void VertexCounts(benchmark::internal::Benchmark* benchmark);

}  // namespace quilmo::bench
