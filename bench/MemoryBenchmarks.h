// MemoryBenchmarks.h: "ScanMemory/SHAPE/SIZE" and "RenderMemory/SHAPE/SIZE":
// quilmo-cli scan and render of the generated file, run once
// as a program of its own; the time is the whole run's, and the counters give
// the polygons, the bytes of polygon index per polygon, and the program's
// peak resident memory with and without the size of the file it maps.
#pragma once

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

namespace quilmo::bench {

void ScanMemory(benchmark::State& state, const std::string& path, std::uint64_t size);
void RenderMemory(benchmark::State& state, const std::string& path, std::uint64_t size);

}  // namespace quilmo::bench
