// RatioReporter.h: the console report, followed by a table that sets each
// load beside the plain passes over the same file of the same run.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace quilmo::bench {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    using benchmark::ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

  private:
    // The fastest time per iteration, in seconds, of each benchmark by name.
    std::map<std::string, double> seconds_;
    // "SHAPE/SIZE" of every load, in the order they ran.
    std::vector<std::string> loads_;
};

}  // namespace quilmo::bench
