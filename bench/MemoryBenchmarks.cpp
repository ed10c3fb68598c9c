// The peak memory of quilmo-cli's scan and render on each generated file,
// measured on the real program in a child process of its own, with the
// polygons found and the bytes the polygon index takes for each; and of scan
// on a sparse file of 100 GiB.
#include "MemoryBenchmarks.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "GeneratedFiles.h"
#include "base/Cores.h"
#include "support/ChildProcess.h"
#include "support/ModelBuilder.h"
#include "support/QuietCore.h"

namespace quilmo::bench {

namespace {

using test::Child;
using test::ChildEnd;
using test::ChildStream;

constexpr double kMiB = 1024.0 * 1024.0;

// Runs quilmo-cli with `arguments`, its output thrown away, to its end.
ChildEnd RunCliChild(const std::vector<std::string>& arguments) {
    // A forked child starts with this process's pages, and its peak counts
    // them until the exec: the memory that earlier benchmarks freed goes back
    // to the system first, so that the peak is the program's own.
    ::malloc_trim(0);
    Child child(
        {.arguments = arguments, .out = ChildStream::Discarded, .err = ChildStream::Discarded});
    return child.Finish(std::nullopt);
}

// The polygons a load of `path` finds and the bytes its index takes.
std::pair<double, double> IndexOf(const std::string& path) {
    test::QuietCore quiet;
    quiet.Load(path);
    return {static_cast<double>(quiet.core.Count()),
            static_cast<double>(quiet.core.Index().BytesHeld())};
}

void MeasureProgram(benchmark::State& state, const std::string& path, std::uint64_t size,
                    const std::vector<std::string>& arguments) {
    ChildEnd run;
    for (auto _ : state) {
        run = RunCliChild(arguments);
        if (!run.ExitedWith(0)) {
            state.SkipWithError("quilmo-cli failed");
            return;
        }
        state.SetIterationTime(run.seconds);
    }
    const auto [polygons, indexBytes] = IndexOf(path);
    state.counters["polygons"] = polygons;
    state.counters["index_B_per_polygon"] = polygons > 0 ? indexBytes / polygons : 0;
    // With the pages of the mapped file that were resident at the peak.
    state.counters["peak_MiB"] = static_cast<double>(run.peakResidentKiB) * 1024.0 / kMiB;
    state.counters["file_MiB"] = static_cast<double>(size) / kMiB;
}

constexpr std::uint64_t kSparseSize = std::uint64_t{100} << 30;

// A file of 100 GiB in `directory`, holes but for the first MiB of the
// model-like shape at its start, in its middle and at its end; made on first
// use, on a file system that keeps holes.
std::optional<std::string> SparseFile(const std::filesystem::path& directory, std::string& error) {
    const std::string path = (directory / "sparse-100G.mdl").string();
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 &&
        static_cast<std::uint64_t>(info.st_size) == kSparseSize) {
        return path;
    }
    constexpr std::int64_t kPiece = 1 << 20;
    constexpr auto kLength = static_cast<std::int64_t>(kSparseSize);
    test::ModelBuilder piece;
    piece.Raw(GenerateModelBytes(ModelShape::Model, SEED, kPiece));
    try {
        if (!test::WriteSparseFile(path, kLength,
                                   {{0, piece}, {kLength / 2, piece}, {kLength - kPiece, piece}})) {
            error = "the benchmark folder's file system keeps no holes";
            return std::nullopt;
        }
    } catch (const std::runtime_error& failed) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);  // not taken for a whole file by a later run
        error = failed.what();
        return std::nullopt;
    }
    return path;
}

// A folder of `count` model-like files, file k of the size `sizeOf(k)`
// and seed k + 1, made on first use; their paths.
template <typename SizeOf>
std::optional<std::vector<std::string>> BatchFolder(const std::filesystem::path& folder, int count,
                                                    SizeOf sizeOf, std::string& error) {
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    std::vector<std::string> paths;
    for (int k = 0; k < count; ++k) {
        const std::string path = (folder / ("f" + std::to_string(k) + ".mdl")).string();
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 ||
            static_cast<std::uint64_t>(info.st_size) != sizeOf(k)) {
            if (const auto why = WriteModelFile(path, ModelShape::Model,
                                                static_cast<std::uint64_t>(k) + 1, sizeOf(k))) {
                error = *why;
                return std::nullopt;
            }
        }
        paths.push_back(path);
    }
    return paths;
}

// Reads every file with read() and counts its 0x1A bytes with memchr, the
// files shared out among `threads` threads as each takes the next.
std::size_t ReadAndMemchr(const std::vector<std::string>& paths, int threads) {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> found{0};
    const auto work = [&] {
        std::vector<char> buffer(1 << 20);
        for (std::size_t k; (k = next++) < paths.size();) {
            const int fd = ::open(paths[k].c_str(), O_RDONLY | O_CLOEXEC);
            std::size_t hits = 0;
            for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer.data(), buffer.size())) > 0;) {
                const char* const end = buffer.data() + got;
                for (const char* at = buffer.data();
                     (at = static_cast<const char*>(std::memchr(at, 0x1A, end - at))) != nullptr;
                     ++at) {
                    ++hits;
                }
            }
            if (fd >= 0) {
                ::close(fd);
            }
            found += hits;
        }
    };
    std::vector<std::thread> running;
    for (int t = 1; t < threads; ++t) {
        running.emplace_back(work);
    }
    work();
    for (std::thread& thread : running) {
        thread.join();
    }
    return found;
}

double Median(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return values.empty() ? 0 : *middle;
}

void RegisterBatch(const GeneratedFiles& files, const std::string& name, int count,
                   std::uint64_t (*sizeOf)(int)) {
    const std::filesystem::path folder = files.Directory() / ("batch-" + name);
    const auto prepared = [folder, count, sizeOf](benchmark::State& state) {
        std::string error;
        auto paths = BatchFolder(folder, count, sizeOf, error);
        if (!paths) {
            state.SkipWithError(error.c_str());
        }
        return paths;
    };
    const std::string suffix = "/" + name + "/" + std::to_string(count);
    benchmark::RegisterBenchmark(
        ("BatchScan" + suffix).c_str(),
        [prepared, folder](benchmark::State& state) {
            if (!prepared(state)) {
                return;
            }
            for (auto _ : state) {
                const ChildEnd run = RunCliChild({"scan", "--json", "--quiet", folder.string()});
                if (!run.ExitedWith(0)) {
                    state.SkipWithError("quilmo-cli scan failed");
                    return;
                }
                state.SetIterationTime(run.seconds);
            }
            state.counters["cores"] = UsableCores();
        })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
    // The two in turn, a pair an iteration: the ratio of each pair holds
    // when the machine's speed drifts over the run, as it does here by a
    // third between runs. The median of the pairs' ratios, and of each side.
    benchmark::RegisterBenchmark(
        ("BatchPairs" + suffix).c_str(),
        [prepared, folder](benchmark::State& state) {
            const auto paths = prepared(state);
            if (!paths) {
                return;
            }
            std::vector<double> scans;
            std::vector<double> passes;
            std::vector<double> ratios;
            for (auto _ : state) {
                const ChildEnd run = RunCliChild({"scan", "--json", "--quiet", folder.string()});
                if (!run.ExitedWith(0)) {
                    state.SkipWithError("quilmo-cli scan failed");
                    return;
                }
                const auto start = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(ReadAndMemchr(*paths, UsableCores()));
                const double pass =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                scans.push_back(run.seconds);
                passes.push_back(pass);
                ratios.push_back(run.seconds / pass);
                state.SetIterationTime(run.seconds);
            }
            state.counters["scan_ms"] = 1000 * Median(scans);
            state.counters["memchr_ms"] = 1000 * Median(passes);
            state.counters["ratio"] = Median(ratios);
            state.counters["cores"] = UsableCores();
        })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(15);
    benchmark::RegisterBenchmark(
        ("ReadMemchr" + suffix).c_str(),
        [prepared](benchmark::State& state) {
            const auto paths = prepared(state);
            if (!paths) {
                return;
            }
            for (auto _ : state) {
                benchmark::DoNotOptimize(ReadAndMemchr(*paths, UsableCores()));
            }
            state.counters["cores"] = UsableCores();
        })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
}

}  // namespace

void ScanMemory(benchmark::State& state, const std::string& path, std::uint64_t size) {
    MeasureProgram(state, path, size, {"scan", path});
}

void RenderMemory(benchmark::State& state, const std::string& path, std::uint64_t size) {
    MeasureProgram(state, path, size, {"render", path, "-o", "/dev/null"});
}

void RegisterSparseMemory(const GeneratedFiles& files) {
    benchmark::RegisterBenchmark("ScanMemory/sparse/100G",
                                 [&files](benchmark::State& state) {
                                     std::string error;
                                     const std::optional<std::string> path =
                                         SparseFile(files.Directory(), error);
                                     if (!path) {
                                         state.SkipWithError(error.c_str());
                                         return;
                                     }
                                     ScanMemory(state, *path, kSparseSize);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
}

void RegisterBatchScans(const GeneratedFiles& files) {
    RegisterBatch(files, "small", 10000, [](int k) {
        return std::uint64_t{4096} + static_cast<std::uint64_t>(k) * 7919 % 61 * 1024;
    });
    RegisterBatch(files, "1M", 1000, [](int) { return std::uint64_t{1} << 20; });
}

}  // namespace quilmo::bench
