// quilmo-modelgen: writes one generated model file, for benchmarks and for
// trying the viewer on large or hostile files.
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>

#include "support/ModelGenerator.h"

namespace {

// The exit statuses listed at the end are the ones main returns, so a change to either must be
// made in both.
constexpr const char* kUsage =
    "Usage: quilmo-modelgen SHAPE SIZE OUT [SEED]\n"
    "\n"
    "Writes a generated model file of SIZE bytes to OUT. The same SHAPE, SEED and\n"
    "SIZE always give the same bytes; a smaller file is the start of a larger one.\n"
    "\n"
    "  SHAPE  noise           random bytes with a point-list tag now and then\n"
    "         model           point lists of both kinds, each followed by a few\n"
    "                         valid polygon records, with filler between\n"
    "         dense-tags      a tag every 6 bytes claiming 32767 points\n"
    "         packed-records  search windows full of overlapping valid records\n"
    "         zeros           all zeros\n"
    "         amplified       1700 tags whose windows all lie over one run of valid\n"
    "                         records: 4 million polygons in 20 KB\n"
    "  SIZE   bytes, or with a suffix K, M or G (1024, 1024^2, 1024^3): 1M, 64M, 1G\n"
    "  SEED   a number, 1 when left out\n"
    "\n"
    "Exit status: 0 when the file was written, 1 when it could not be, 2 for a\n"
    "usage error.\n";

// Returns the exit status so that main can hand it straight back. The whole usage text follows the
// message on stderr, while --help prints it on stdout.
int UsageError(std::string_view message) {
    std::cerr << "quilmo-modelgen: " << message << "\n\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quilmo::test;
    // Help counts only as the sole argument: with "--help x" argc is 3, and the check below makes
    // it a usage error.
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    // argc counts the program's name too: 4 is SHAPE SIZE OUT, and 5 adds SEED. The reads of
    // argv[1] to argv[3] below rely on this check.
    if (argc < 4 || argc > 5) {
        return UsageError("expected SHAPE SIZE OUT [SEED]");
    }
    const std::optional<ModelShape> shape = ParseShape(argv[1]);
    if (!shape) {
        return UsageError("unknown shape '" + std::string(argv[1]) + "'");
    }
    const std::optional<std::uint64_t> size = ParseSize(argv[2]);
    if (!size) {
        return UsageError("cannot read size '" + std::string(argv[2]) + "'");
    }
    const std::string out = argv[3];
    std::uint64_t seed = 1;
    if (argc == 5) {
        // A seed is a plain number: the size suffixes do not apply.
        const std::string_view text = argv[4];
        // Only digits pass: "1K" is refused for its K, even where ParseSize reads it as 1024.
        const std::optional<std::uint64_t> parsed = ParseSize(text);
        if (!parsed || text.find_first_not_of("0123456789") != std::string_view::npos) {
            return UsageError("cannot read seed '" + std::string(text) + "'");
        }
        seed = *parsed;
    }
    // A value here is the reason the write failed, and an empty optional means success. The
    // arguments have all been read by now, so a usage error leaves OUT untouched.
    if (const std::optional<std::string> error = WriteModelFile(out, *shape, seed, *size)) {
        std::cerr << "quilmo-modelgen: cannot write \"" << out << "\": " << *error << '\n';
        return 1;
    }
    return 0;
}
