/*
 * Prints benchmark results as the console reporter does, then ends with two tables that set the
 * times of related benchmarks side by side for each file. ReportRuns keeps the fastest time per
 * iteration under the benchmark's name and notes which files get a row. Finalize, which comes once
 * the runs are over, has PrintTable read both back, with Seconds as the lookup.
 */
#include "RatioReporter.h"

#include <algorithm>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string_view>

namespace quilmo::bench {

namespace {

// The benchmarks whose files get a row: "KIND/SHAPE/SIZE".
constexpr std::string_view kRowKinds[] = {"Load/", "RasterLoad/", "StepByStepWalk/"};

constexpr int kFileWidth = 22;
constexpr int kColumnWidth = 13;

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Aggregates such as a median arrive here as well and are left out, as are failed runs. A
        // run of no iterations would make the division below one by zero.
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) {
            continue;
        }
        const std::string& name = run.run_name.function_name;
        const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
        const auto [entry, added] = seconds_.emplace(name, seconds);
        // emplace leaves an existing entry alone, so a repeated benchmark comes here and can only
        // lower it: 0.5 s and then 0.4 s keeps 0.4 s.
        if (!added) {
            entry->second = std::min(entry->second, seconds);
            continue;
        }
        for (std::string_view kind : kRowKinds) {
            // The slash that ends each kind keeps "LoadTold/model/1M" from matching "Load/", while
            // "Load/model/1M" gives the file "model/1M".
            if (std::string_view(name).substr(0, kind.size()) == kind) {
                const std::string file = name.substr(kind.size());
                if (std::find(files_.begin(), files_.end(), file) == files_.end()) {
                    files_.push_back(file);
                }
            }
        }
    }
}

const double* RatioReporter::Seconds(const std::string& kind, const std::string& file) const {
    const auto found = seconds_.find(kind + "/" + file);
    return found == seconds_.end() ? nullptr : &found->second;
}

void RatioReporter::PrintTable(std::ostream& out, const char* title,
                               const std::vector<Column>& columns) const {
    std::vector<const std::string*> rows;
    for (const std::string& file : files_) {
        // A file gets a row only if the first column's kind has a time for it, so columns must not
        // be empty.
        if (Seconds(columns.front().kind, file) != nullptr) {
            rows.push_back(&file);
        }
    }
    if (rows.empty()) {
        return;
    }
    out << '\n' << title << '\n' << std::left << std::setw(kFileWidth) << "file" << std::right;
    for (const Column& column : columns) {
        out << std::setw(kColumnWidth) << column.heading;
    }
    out << '\n';
    for (const std::string* file : rows) {
        out << std::left << std::setw(kFileWidth) << *file << std::right;
        for (const Column& column : columns) {
            const double* value = Seconds(column.kind, *file);
            const double* base = column.per.empty() ? nullptr : Seconds(column.per, *file);
            // Each cell is built in a stream of its own so that setw pads number and unit as one,
            // and the precision does not stay set on out.
            std::ostringstream cell;
            cell << std::fixed;
            if (value == nullptr || (!column.per.empty() && (base == nullptr || *base <= 0))) {
                cell << "-";
            } else if (column.per.empty()) {
                // 0.0042 s prints as "4.200 ms" and 0.25 s as "250.0 ms".
                cell << std::setprecision(*value < 0.01 ? 3 : 1) << *value * 1e3 << " ms";
            } else {
                cell << std::setprecision(2) << *value / *base << "x";
            }
            out << std::setw(kColumnWidth) << cell.str();
        }
        out << '\n';
    }
}

void RatioReporter::Finalize() {
    benchmark::ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    PrintTable(out,
               "Loads beside the plain passes over the same mapped file (fastest run of each):",
               {{"Load", "", "load"},
                {"Memchr", "", "memchr"},
                {"Memmem", "", "memmem"},
                {"Load", "Memchr", "load/memchr"},
                {"Load", "Memmem", "load/memmem"},
                {"RasterLoad", "", "raster load"},
                {"RasterLoad", "Load", "raster/load"},
                {"RasterLoadAlone", "RasterLoad", "alone/raster"},
                {"Export", "Memchr", "export/memchr"}});
    PrintTable(out, "The walk alone, step by step beside fast (fastest run of each):",
               {{"StepByStepWalk", "", "step-by-step"},
                {"FastWalk", "", "fast"},
                {"StepByStepWalk", "FastWalk", "step/fast"}});
}

}  // namespace quilmo::bench
