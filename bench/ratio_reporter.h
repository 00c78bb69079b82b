#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace vantrixer::bench {

// The usual console table, followed by one that sets each operation beside the zlib loop it
// cannot beat: time / floor time, from the median of all repetitions of each.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Comparison {
        std::string operation;
        std::string floor;
    };

    explicit RatioReporter(std::vector<Comparison> comparisons);

    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

private:
    double medianMilliseconds(const std::string& name) const;

    std::vector<Comparison> comparisons_;
    std::map<std::string, std::vector<double>> millisecondsByName_;
    std::map<std::string, double> reportedMedian_;
};

}  // namespace vantrixer::bench
