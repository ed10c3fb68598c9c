// MemoryBenchmarks.h: "ScanMemory/SHAPE/SIZE" and "RenderMemory/SHAPE/SIZE":
// quilmo-cli scan and render of the generated file, run once
// as a program of its own; the time is the whole run's, and the counters give
// the polygons, the bytes of polygon index per polygon, the program's peak
// resident memory (the pages of the mapped file included) and the file's
// size. "ScanMemory/sparse/100G": the same for a file of 100 GiB that is
// holes but for three MiB of model-like data. "BatchScan/small/10000" and
// "BatchScan/1M/1000": quilmo-cli scan --json --quiet of a folder of 10,000
// model-like files of 4 to 64 KiB, and of 1,000 of 1 MiB; "ReadMemchr/..."
// beside each, a read() and memchr pass over the same files on as many
// threads as the process has cores (run under taskset for fewer).
#pragma once

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

namespace quilmo::bench {

class GeneratedFiles;

void ScanMemory(benchmark::State& state, const std::string& path, std::uint64_t size);
void RenderMemory(benchmark::State& state, const std::string& path, std::uint64_t size);
// Registers ScanMemory/sparse/100G, its file made in the files' folder.
void RegisterSparseMemory(const GeneratedFiles& files);
// Registers the batch scans and their passes, their folders made in the
// files' folder.
void RegisterBatchScans(const GeneratedFiles& files);

}  // namespace quilmo::bench
