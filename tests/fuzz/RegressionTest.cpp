// Every input that ever failed a fuzz run, kept as a file under
// regressions/ of the test data, replayed through the same harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "FuzzHarness.h"

namespace quilmo::fuzz {
namespace {

namespace fs = std::filesystem;

const fs::path kRegressions = fs::path(QUILMO_TEST_DATA) / "regressions";

std::vector<std::string> RegressionFiles() {
    std::vector<std::string> names;
    if (!fs::is_directory(kRegressions)) {
        return names;
    }
    for (const auto& entry : fs::directory_iterator(kRegressions)) {
        if (entry.is_regular_file()) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

class FuzzRegression : public ::testing::TestWithParam<std::string> {};
// Until a fuzz run first fails there is nothing to replay.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzRegression);

TEST_P(FuzzRegression, PassesEveryCheck) {
    std::ifstream in(kRegressions / GetParam(), std::ios::binary);
    ASSERT_TRUE(in) << GetParam();
    const std::vector<std::uint8_t> input{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    EXPECT_EQ(RunFuzzInput(input), "");
}

INSTANTIATE_TEST_SUITE_P(Regressions, FuzzRegression, ::testing::ValuesIn(RegressionFiles()),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

}  // namespace
}  // namespace quilmo::fuzz
