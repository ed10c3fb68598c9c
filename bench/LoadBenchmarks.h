// LoadBenchmarks.h: the load throughput benchmarks and the plain passes over
// the same mapped files that they are read against.
//
// Names: "Load/SHAPE/SIZE" (ChooseFile and Scan, drawing into a canvas that
// draws nothing), "Memchr/SHAPE/SIZE" (memchr finding every byte 0x1A, the
// first byte of the 6-byte tag), "Memmem/SHAPE/SIZE" (memmem finding every tag
// of both kinds), "FastWalk/SHAPE/SIZE" and "StepByStepWalk/SHAPE/SIZE" (the
// walk alone by either method, with no field written, at the smaller sizes),
// "RasterLoad/SHAPE/SIZE" (drawing into the raster canvas, by as many threads
// as it takes by itself) and "RasterLoadAlone/SHAPE/SIZE" (the same drawn on
// the calling thread), "Export/SHAPE/SIZE" (quilmo-cli export to /dev/null,
// for the shapes whose export is not of many gigabytes), "LoadTold/SHAPE/SIZE"
// (Load with a progress port told every tenth of a second, as a terminal's
// progress line is). All of them open
// and map the file each time through the model reader, so they pay the same
// mapping costs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include "GeneratedFiles.h"
#include "cli/HeadlessPorts.h"
#include "model/PolygonScanner.h"
#include "view/Canvas.h"

namespace quilmo::bench {

// A canvas that draws nothing: the load's own cost, drawing calls included.
using NullCanvas = cli::BlankCanvas;

// Registers every benchmark above for every shape at the sizes the settings
// allow, each size's plain passes next to its loads.
void RegisterLoadBenchmarks(GeneratedFiles& files, const BenchSettings& settings);

// The timed loop of a load: the window's ChooseFile and Scan of `path`, drawing
// into `canvas`, with bytes per second and the polygons found. A canvas that
// draws later than it is called gives `finish`, timed after each load, which
// returns once the load's picture is drawn.
// `progress`, when given, is told how far each load has come, as the window's
// and the progress line's are.
void MeasureLoad(benchmark::State& state, const std::string& path, std::uint64_t size,
                 Canvas& canvas, const std::function<void()>& finish = {},
                 WalkProgress* progress = nullptr);

// MeasureLoad into the raster canvas of the window's size, drawn by as many
// threads as it takes by itself or, `alone`, on the calling thread; in
// bench/RasterCanvasBench.cpp.
void LoadIntoRaster(benchmark::State& state, const std::string& path, std::uint64_t size,
                    bool alone);

// With the window: the load as a double-click in File1 runs it, in
// bench/WindowLoadBench.cpp (QUILMO_BENCH_WINDOW), "WindowLoad/SHAPE/SIZE".
void LoadInWindow(benchmark::State& state, const std::string& path, std::uint64_t size);

}  // namespace quilmo::bench
