// quilmo_bench: load throughput on generated model files, beside plain memchr
// and memmem passes over the same files, and the drawing cost per outline.
// Run it by hand; it is never part of the test suite.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "GeneratedFiles.h"
#include "LoadBenchmarks.h"
#include "RatioReporter.h"

namespace {

void PrintHelp() {
    std::cout << "quilmo_bench: load throughput on generated model files.\n\n"
              << quilmo::bench::ENVIRONMENT_HELP << '\n';
    benchmark::PrintDefaultHelp();
}

// The ratio table goes with the console format only; other formats are left to
// the library's own reporters.
bool WantsConsoleFormat(int argc, char** argv) {
    constexpr std::string_view kFormat = "--benchmark_format=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.substr(0, kFormat.size()) == kFormat) {
            return argument.substr(kFormat.size()) == "console";
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quilmo::bench;
    const bool console = WantsConsoleFormat(argc, argv);
    benchmark::Initialize(&argc, argv, PrintHelp);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::string error;
    const std::optional<BenchSettings> settings = SettingsFromEnvironment(error);
    if (!settings) {
        std::cerr << "quilmo_bench: " << error << '\n';
        return 2;
    }
    std::optional<GeneratedFiles> files;
    try {
        files.emplace(settings->keepDirectory);
    } catch (const std::exception& failure) {
        std::cerr << "quilmo_bench: " << failure.what() << '\n';
        return 1;
    }
    std::cerr << "Generated files in " << files->Directory().string() << "; largest size "
              << FormatSize(settings->maxSize) << ", for dense-tags and packed-records "
              << FormatSize(settings->hostileMaxSize) << "\n";
    RegisterLoadBenchmarks(*files, *settings);

    if (console) {
        RatioReporter reporter(::isatty(STDOUT_FILENO) != 0 ? benchmark::ConsoleReporter::OO_Color
                                                            : benchmark::ConsoleReporter::OO_None);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
