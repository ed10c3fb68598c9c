#include "bench/RatioReporter.h"

#include <algorithm>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string_view>

namespace quilmo::bench {

namespace {

constexpr std::string_view kLoadKinds[] = {"Load/", "ImageLoad/"};

std::string Milliseconds(double seconds) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(seconds < 0.01 ? 3 : 1) << seconds * 1e3 << " ms";
    return text.str();
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) {
            continue;
        }
        const std::string& name = run.run_name.function_name;
        const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
        const auto [entry, added] = seconds_.emplace(name, seconds);
        if (!added) {
            entry->second = std::min(entry->second, seconds);
            continue;
        }
        for (std::string_view kind : kLoadKinds) {
            if (std::string_view(name).substr(0, kind.size()) == kind) {
                const std::string file = name.substr(kind.size());
                if (std::find(loads_.begin(), loads_.end(), file) == loads_.end()) {
                    loads_.push_back(file);
                }
            }
        }
    }
}

void RatioReporter::Finalize() {
    benchmark::ConsoleReporter::Finalize();
    if (loads_.empty()) {
        return;
    }
    std::ostream& out = GetOutputStream();
    const auto time = [&](const std::string& name) -> const double* {
        const auto found = seconds_.find(name);
        return found == seconds_.end() ? nullptr : &found->second;
    };
    const auto ratio = [&](const double* numerator, const double* denominator) {
        std::ostringstream text;
        if (numerator != nullptr && denominator != nullptr && *denominator > 0) {
            text << std::fixed << std::setprecision(2) << *numerator / *denominator << "x";
        } else {
            text << "-";
        }
        return text.str();
    };
    out << "\nLoads beside the plain passes over the same mapped file (fastest run of each):\n"
        << std::left << std::setw(22) << "file" << std::right << std::setw(13) << "memchr"
        << std::setw(13) << "memmem" << std::setw(13) << "load" << std::setw(13) << "load/memchr"
        << std::setw(13) << "load/memmem" << std::setw(13) << "image load" << std::setw(13)
        << "image/memchr" << '\n';
    for (const std::string& file : loads_) {
        const double* memchr = time("Memchr/" + file);
        const double* memmem = time("Memmem/" + file);
        const double* load = time("Load/" + file);
        const double* image = time("ImageLoad/" + file);
        const auto shown = [](const double* seconds) {
            return seconds == nullptr ? std::string("-") : Milliseconds(*seconds);
        };
        out << std::left << std::setw(22) << file << std::right << std::setw(13) << shown(memchr)
            << std::setw(13) << shown(memmem) << std::setw(13) << shown(load) << std::setw(13)
            << ratio(load, memchr) << std::setw(13) << ratio(load, memmem) << std::setw(13)
            << shown(image) << std::setw(13) << ratio(image, memchr) << '\n';
    }
}

}  // namespace quilmo::bench
