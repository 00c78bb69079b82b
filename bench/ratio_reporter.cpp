/*
 * Prints the library's usual table and then a second one that divides each operation's median time
 * by its floor's. ReportRuns gathers times by benchmark name as results arrive; Finalize, called
 * after the last of them, looks up both names of each comparison. A name without a time yields
 * 0.0, and its row is left out.
 */
#include "ratio_reporter.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <unistd.h>

namespace vantrixer::bench {

// Colour codes are written only to a terminal, so output sent to a file stays plain text.
RatioReporter::RatioReporter(std::vector<Comparison> comparisons)
    : ConsoleReporter(::isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular),
      comparisons_(std::move(comparisons))
{
}

void RatioReporter::ReportRuns(const std::vector<Run>& reports)
{
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        if (run.error_occurred) {
            continue;
        }
        // The adjusted time is per iteration in the run's own unit. Dividing by units per second
        // and multiplying by 1000 gives milliseconds, whatever unit was registered.
        const double milliseconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
        const std::string& name = run.run_name.function_name;
        if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
            millisecondsByName_[name].push_back(milliseconds);
        } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
            reportedMedian_[name] = milliseconds;
        }
    }
}

double RatioReporter::medianMilliseconds(const std::string& name) const
{
    // With --benchmark_report_aggregates_only only the library's own median arrives.
    if (const auto reported = reportedMedian_.find(name); reported != reportedMedian_.end()) {
        return reported->second;
    }
    const auto found = millisecondsByName_.find(name);
    if (found == millisecondsByName_.end() || found->second.empty()) {
        return 0.0;
    }
    // Sorts a copy, as this method is const and the samples stay in arrival order.
    std::vector<double> times = found->second;
    std::sort(times.begin(), times.end());
    const std::size_t middle = times.size() / 2;
    // An even count takes the mean of the middle two: 1, 2, 4, 9 gives 3.
    return times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
}

void RatioReporter::Finalize()
{
    std::ostream& out = GetOutputStream();
    out << "\nRatio to the zlib floor (median real time; 1.00 = as fast as bare zlib)\n";
    char line[160];
    std::snprintf(line, sizeof line, "%-26s %10s  %-18s %10s %8s\n", "operation", "ms", "floor", "floor ms",
                  "ratio");
    out << line;
    for (const Comparison& comparison : comparisons_) {
        const double time = medianMilliseconds(comparison.operation);
        const double floor = medianMilliseconds(comparison.floor);
        if (time == 0.0 || floor == 0.0) {
            continue;  // filtered out or failed
        }
        std::snprintf(line, sizeof line, "%-26s %10.4f  %-18s %10.4f %8.3f\n", comparison.operation.c_str(),
                      time, comparison.floor.c_str(), floor, time / floor);
        out << line;
    }
    out.flush();
    ConsoleReporter::Finalize();
}

}  // namespace vantrixer::bench
