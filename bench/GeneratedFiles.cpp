/*
 * Decides which model files a benchmark run covers and makes them on demand.
 * SettingsFromEnvironment fills a BenchSettings, whose Sizes and WalkStepByStep then choose the
 * work for each shape. GeneratedFiles takes the directory from those settings and writes a file
 * when Path first asks for it; later calls are answered from its map, and later runs from a kept
 * directory. A temporary directory goes with the object, so the object must outlive every use of
 * the paths it gave out.
 */
#include "GeneratedFiles.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace quilmo::bench {

namespace {

constexpr std::uint64_t kSizes[] = {
    std::uint64_t{1} << 20,   std::uint64_t{8} << 20, std::uint64_t{64} << 20,
    std::uint64_t{256} << 20, std::uint64_t{1} << 30,
};

// Returns false only for text that ParseSize refuses. An unset or empty variable succeeds and
// leaves `size` as it came, which is how the defaults in BenchSettings survive.
bool SizeFromEnvironment(const char* name, std::uint64_t& size, std::string& error) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return true;
    }
    const std::optional<std::uint64_t> parsed = ParseSize(text);
    if (!parsed) {
        error = std::string(name) + "='" + text + "' is not a size such as 8M or 1G";
        return false;
    }
    size = *parsed;
    return true;
}

}  // namespace

const char* const ENVIRONMENT_HELP =
    "Environment:\n"
    "  QUILMO_BENCH_MAX_SIZE=SIZE          largest file loaded for noise, model and\n"
    "                                      zeros (default 64M; sizes 1M 8M 64M 256M 1G)\n"
    "  QUILMO_BENCH_HOSTILE_MAX_SIZE=SIZE  largest file for dense-tags and\n"
    "                                      packed-records (default 8M)\n"
    "  QUILMO_BENCH_STEP_MAX_SIZE=SIZE     largest file walked step by step, beside\n"
    "                                      the fast walk (default 1M; 0 for none)\n"
    "  QUILMO_BENCH_STEP_DENSE_TAGS=1      walk dense-tags step by step too (about\n"
    "                                      100 s per MiB)\n"
    "  QUILMO_BENCH_DIR=DIR                keep the generated files in DIR and reuse\n"
    "                                      them in later runs (default: a temporary\n"
    "                                      directory, removed at the end)\n";

// These shapes take their limit from hostileMaxSize instead of maxSize, and the export benchmarks
// leave them out.
bool IsHostile(ModelShape shape) {
    return shape == ModelShape::DenseTags || shape == ModelShape::PackedRecords ||
           shape == ModelShape::Amplified;
}

std::vector<std::uint64_t> BenchSettings::Sizes(ModelShape shape) const {
    const std::uint64_t largest = IsHostile(shape) ? hostileMaxSize : maxSize;
    std::vector<std::uint64_t> sizes;
    // 20 KB of the amplified shape hold 4 million polygons, 1 MB reaches the
    // polygon limit.
    static constexpr std::uint64_t kAmplifiedSizes[] = {20000, 100000, 1000000};
    // The two arrays differ in length, so both branches are made spans to give the conditional one
    // type.
    for (std::uint64_t size : shape == ModelShape::Amplified
                                  ? std::span<const std::uint64_t>(kAmplifiedSizes)
                                  : std::span<const std::uint64_t>(kSizes)) {
        // The limit is inclusive and need not be one of the sizes: 100M stops at 64M. A limit
        // below the smallest size gives an empty list, and so no benchmarks for the shape.
        if (size <= largest) {
            sizes.push_back(size);
        }
    }
    return sizes;
}

// With the default of 1M a 1M file qualifies and an 8M one does not; 0 rules out every file. Dense
// tags must pass the size test and be asked for as well.
bool BenchSettings::WalkStepByStep(ModelShape shape, std::uint64_t size) const {
    return size <= stepByStepMaxSize && (shape != ModelShape::DenseTags || stepByStepDenseTags);
}

std::optional<BenchSettings> SettingsFromEnvironment(std::string& error) {
    BenchSettings settings;
    // Reading stops at the first variable that fails, so `error` names that one.
    if (!SizeFromEnvironment("QUILMO_BENCH_MAX_SIZE", settings.maxSize, error) ||
        !SizeFromEnvironment("QUILMO_BENCH_HOSTILE_MAX_SIZE", settings.hostileMaxSize, error) ||
        !SizeFromEnvironment("QUILMO_BENCH_STEP_MAX_SIZE", settings.stepByStepMaxSize, error)) {
        return std::nullopt;
    }
    if (const char* dense = std::getenv("QUILMO_BENCH_STEP_DENSE_TAGS")) {
        // Only the exact text "1" turns this on; other text means off and is not an error.
        settings.stepByStepDenseTags = std::string_view(dense) == "1";
    }
    if (const char* directory = std::getenv("QUILMO_BENCH_DIR")) {
        // A variable that is set but empty leaves this empty, which GeneratedFiles takes as a
        // request for a temporary directory.
        settings.keepDirectory = directory;
    }
    return settings;
}

GeneratedFiles::GeneratedFiles(const std::string& keepDirectory) {
    if (!keepDirectory.empty()) {
        directory_ = keepDirectory;
        // An existing directory is accepted; a failure throws. temporary_ stays false on this
        // path, so the destructor leaves the directory alone.
        std::filesystem::create_directories(directory_);
        return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "quilmo-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the writable buffer, and `pattern` holds the
    // real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "cannot create " + pattern);
    }
    directory_ = pattern;
    temporary_ = true;
}

GeneratedFiles::~GeneratedFiles() {
    if (temporary_) {
        std::error_code ignored;
        // The error_code form reports a failure instead of throwing, which a destructor must not
        // do.
        std::filesystem::remove_all(directory_, ignored);
    }
}

std::optional<std::string> GeneratedFiles::Path(ModelShape shape, std::uint64_t size,
                                                std::string& error) {
    const auto key = std::make_pair(shape, size);
    if (const auto found = paths_.find(key); found != paths_.end()) {
        return found->second;
    }
    // Shape, size, seed and generator version are all in the name, so a kept file made with
    // another seed or generator version is not picked up for this one.
    const std::filesystem::path path =
        directory_ / (std::string(ShapeName(shape)) + "-" + FormatSize(size) + "-seed" +
                      std::to_string(SEED) + "-v" + std::to_string(GENERATOR_VERSION) + ".mdl");
    std::error_code code;
    // A kept file is whole: it is written under another name and renamed.
    if (!std::filesystem::exists(path, code) || std::filesystem::file_size(path, code) != size) {
        std::filesystem::path partial = path;
        partial += ".partial";
        if (const auto failure = WriteModelFile(partial.string(), shape, SEED, size)) {
            error = "cannot write " + partial.string() + ": " + *failure;
            std::filesystem::remove(partial, code);
            return std::nullopt;
        }
        // Both names lie in the same directory, so the rename replaces a file of the wrong size in
        // one step, and the final name never shows a half-written file.
        std::filesystem::rename(partial, path, code);
        if (code) {
            error = "cannot rename " + partial.string() + ": " + code.message();
            return std::nullopt;
        }
    }
    // Only a success is remembered; after a failure the next call tries to write the file again.
    return paths_.emplace(key, path.string()).first->second;
}

}  // namespace quilmo::bench
