// RatioReporter.h: the console report, followed by a table that sets each
// load beside the plain passes over the same file of the same run.
#pragma once

#include <iosfwd>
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
    // A time (`per` empty) or the ratio of two times, of the row's file.
    struct Column {
        std::string kind;
        std::string per;
        std::string heading;
    };

    // The fastest time per iteration of "KIND/FILE", in seconds; null if it did not run.
    const double* Seconds(const std::string& kind, const std::string& file) const;
    // One row for each file whose first column ran.
    void PrintTable(std::ostream& out, const char* title, const std::vector<Column>& columns) const;

    // The fastest time per iteration, in seconds, of each benchmark by name.
    std::map<std::string, double> seconds_;
    // "SHAPE/SIZE" of every file measured, in the order they ran.
    std::vector<std::string> files_;
};

}  // namespace quilmo::bench
