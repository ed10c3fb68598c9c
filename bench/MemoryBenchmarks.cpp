// The peak memory of quilmo-cli's scan and render on each generated file,
// measured on the real program in a child process of its own, with the
// polygons found and the bytes the polygon index takes for each.
#include "bench/MemoryBenchmarks.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string_view>
#include <vector>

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
    state.counters["peak_MiB"] = run.peakBytes / kMiB;
    // The file's pages that the load touched count in the resident set; this
    // leaves them out, as if every page were resident at the peak.
    state.counters["peak_less_file_MiB"] = (run.peakBytes - static_cast<double>(size)) / kMiB;
}

}  // namespace

void ScanMemory(benchmark::State& state, const std::string& path, std::uint64_t size) {
    MeasureProgram(state, path, size, {"scan", path});
}

void RenderMemory(benchmark::State& state, const std::string& path, std::uint64_t size) {
    MeasureProgram(state, path, size, {"render", path, "-o", "/dev/null"});
}

}  // namespace quilmo::bench
