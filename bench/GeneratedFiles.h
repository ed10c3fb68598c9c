// GeneratedFiles.h: the model files the load benchmarks read, generated on
// first use and reused by every benchmark of the run, and the file sizes a run
// covers, taken from the environment.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/ModelGenerator.h"

namespace quilmo::bench {

using test::ALL_SHAPES;
using test::FormatSize;
using test::GenerateModelBytes;
using test::GENERATOR_VERSION;
using test::ModelShape;
using test::ParseSize;
using test::ShapeName;
using test::WriteModelFile;

inline constexpr std::uint64_t SEED = 1;

// Dense tags and packed records are the shapes on which a step-by-step scan
// costs far more than one read per byte.
bool IsHostile(ModelShape shape);

struct BenchSettings {
    std::uint64_t maxSize = std::uint64_t{64} << 20;           // QUILMO_BENCH_MAX_SIZE
    std::uint64_t hostileMaxSize = std::uint64_t{8} << 20;     // QUILMO_BENCH_HOSTILE_MAX_SIZE
    std::uint64_t stepByStepMaxSize = std::uint64_t{1} << 20;  // QUILMO_BENCH_STEP_MAX_SIZE
    bool stepByStepDenseTags = false;                          // QUILMO_BENCH_STEP_DENSE_TAGS=1
    std::string keepDirectory;                                 // QUILMO_BENCH_DIR, empty: none

    // The sizes measured for a shape: 1M, 8M, 64M, 256M, 1G, up to its maximum.
    std::vector<std::uint64_t> Sizes(ModelShape shape) const;
    // Whether the file is also walked step by step (and fast, beside it). The
    // step-by-step walk of dense tags takes minutes per MiB, so it is left out
    // unless asked for.
    bool WalkStepByStep(ModelShape shape, std::uint64_t size) const;
};

// The settings from the environment, or why they cannot be read.
std::optional<BenchSettings> SettingsFromEnvironment(std::string& error);

// The help text for the environment variables above.
extern const char* const ENVIRONMENT_HELP;

class GeneratedFiles {
  public:
    // Files go into `keepDirectory` and stay there for later runs, or, when it
    // is empty, into a fresh temporary directory that is removed at the end.
    explicit GeneratedFiles(const std::string& keepDirectory);
    ~GeneratedFiles();
    GeneratedFiles(const GeneratedFiles&) = delete;
    GeneratedFiles& operator=(const GeneratedFiles&) = delete;

    const std::filesystem::path& Directory() const { return directory_; }

    // The path of the file of this shape and size (seed SEED), written on the
    // first call. Nothing when it cannot be written; `error` then says why.
    std::optional<std::string> Path(ModelShape shape, std::uint64_t size, std::string& error);

  private:
    std::filesystem::path directory_;
    bool temporary_ = false;
    std::map<std::pair<ModelShape, std::uint64_t>, std::string> paths_;
};

}  // namespace quilmo::bench
