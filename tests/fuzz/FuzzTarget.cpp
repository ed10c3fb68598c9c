// The libFuzzer target: every input goes through the fuzz harness, and a
// failed check stops the fuzzer with the harness's account of it.
#include <cstdio>
#include <cstdlib>

#include "FuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = quilmo::fuzz::RunFuzzInput({data, size});
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz check failed %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
