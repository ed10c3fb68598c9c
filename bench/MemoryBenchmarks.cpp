// The peak memory of quilmo-cli's scan and render on each generated file,
// measured on the real program in a child process of its own, with the
// polygons found and the bytes the polygon index takes for each; and of scan
// on a sparse file of 100 GiB.
#include "bench/MemoryBenchmarks.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "bench/GeneratedFiles.h"
#include "cli/HeadlessPorts.h"
#include "ui/ViewerCore.h"

namespace quilmo::bench {

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

struct ChildRun {
    bool ran = false;
    double seconds = 0;
    double peakBytes = 0;  // the child's peak resident set
};

// Runs quilmo-cli with `arguments`, its output thrown away.
ChildRun RunCliChild(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    std::string program = QUILMO_CLI_PATH;
    argv.push_back(program.data());
    std::vector<std::string> words = arguments;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // A forked child starts with this process's pages, and its peak counts
    // them until the exec: the memory that earlier benchmarks freed goes back
    // to the system first, so that the peak is the program's own.
    ::malloc_trim(0);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int nothing = ::open("/dev/null", O_RDWR);
        ::dup2(nothing, 0);
        ::dup2(nothing, 1);
        ::dup2(nothing, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ChildRun run;
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) {
        return run;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;  // given in KiB
    return run;
}

// The polygons a load of `path` finds and the bytes its index takes.
std::pair<double, double> IndexOf(const std::string& path) {
    cli::BlankCanvas canvas;
    cli::QuietStatus status;
    cli::CountingBeeper beeper;
    cli::KeptErrors errors;
    ViewerCore core(canvas, status, beeper, errors);
    core.InitWindow();
    core.ChooseFile(path);
    core.Scan();
    return {static_cast<double>(core.Count()), static_cast<double>(core.Index().BytesHeld())};
}

void MeasureProgram(benchmark::State& state, const std::string& path, std::uint64_t size,
                    const std::vector<std::string>& arguments) {
    ChildRun run;
    for (auto _ : state) {
        run = RunCliChild(arguments);
        if (!run.ran) {
            state.SkipWithError("quilmo-cli failed");
            return;
        }
        state.SetIterationTime(run.seconds);
    }
    const auto [polygons, indexBytes] = IndexOf(path);
    state.counters["polygons"] = polygons;
    state.counters["index_B_per_polygon"] = polygons > 0 ? indexBytes / polygons : 0;
    // With the pages of the mapped file that were resident at the peak.
    state.counters["peak_MiB"] = run.peakBytes / kMiB;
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
    constexpr std::size_t kPiece = 1 << 20;
    const std::vector<std::uint8_t> piece = GenerateModelBytes(ModelShape::Model, SEED, kPiece);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool made = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(kSparseSize)) == 0;
    for (const std::uint64_t at : {std::uint64_t{0}, kSparseSize / 2, kSparseSize - kPiece}) {
        made = made && ::pwrite(fd, piece.data(), piece.size(), static_cast<off_t>(at)) ==
                           static_cast<ssize_t>(piece.size());
    }
    const bool holes = made && ::lseek(fd, 0, SEEK_HOLE) < static_cast<off_t>(kSparseSize);
    if (fd >= 0) {
        ::close(fd);
    }
    if (!holes) {
        ::unlink(path.c_str());
        error = made ? "the benchmark folder's file system keeps no holes" : "cannot write " + path;
        return std::nullopt;
    }
    return path;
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

}  // namespace quilmo::bench
