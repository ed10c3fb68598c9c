// DrawBenchmarks.h: the cost of drawing one outline into a given canvas.
#pragma once

#include <benchmark/benchmark.h>

#include "view/Canvas.h"

namespace quilmo::bench {

// The timed loop: DrawOutline of one polygon of state.range(0) vertices over
// fixed points, in red, into `canvas`; outlines and lines per second.
void MeasureDrawOutline(benchmark::State& state, Canvas& canvas);

// The vertex counts measured: 3 and 4, the usual faces; 12; 42, the records of
// a window packed with "2A 00"; 50, the most a load accepts.
void VertexCounts(benchmark::internal::Benchmark* benchmark);

}  // namespace quilmo::bench
