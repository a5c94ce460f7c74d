// The console reporter of the benchmark programs that compare rates: it
// prints as the console does and keeps each run's items per second (the
// median when the runs are repeated), so a program can print its ratios
// after the runs.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class RatesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const auto items = run.counters.find("items_per_second");
            if (items != run.counters.end()) per_second[run.run_name.str()] = items->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Items per second of the run named `name`, or of the first run below it
    // ("name/..."); 0 when there is none.
    double rate(const std::string& name) const {
        for (const auto& [run, value] : per_second) {
            if (run == name || run.rfind(name + "/", 0) == 0) return value;
        }
        return 0;
    }

private:
    std::map<std::string, double> per_second;
};

}  // namespace bench
