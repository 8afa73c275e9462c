// Runs the benchmarks and ends with a table of medians and their ratios to the baselines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "baseline.h"

namespace bench {

namespace {

std::vector<std::pair<std::string, std::string>>& comparisons() {
  static std::vector<std::pair<std::string, std::string>> pairs;
  return pairs;
}

// The console output as usual, and at the end one line per compared benchmark. The ratio is of
// CPU-time medians: other processes on the machine stretch wall time more than CPU time. The
// many-drive benchmarks report CPU time of their own (the slowest drive's) as their manual time.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  bool ReportContext(const Context& context) override {
    cpus_ = context.cpu_info.num_cpus;
    return ConsoleReporter::ReportContext(context);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians_[nameOf(run)] = medianOf(run);
      } else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) {
        medians_[nameOf(run)] = medianOf(run);  // a single run is its own median
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nMedians of CPU time per iteration, %d CPUs\n", cpus_);
    std::printf("%-44s %12s %12s %8s\n", "benchmark", "median", "baseline", "ratio");
    for (const auto& [name, baseline] : comparisons()) {
      const auto measured = medians_.find(name);
      const auto base = medians_.find(baseline);
      if (measured == medians_.end()) continue;  // filtered out
      std::printf("%-44s %9.3f %-2s", name.c_str(), measured->second.time, measured->second.unit);
      if (base == medians_.end()) {
        std::printf(" %12s %8s\n", "-", "-");
      } else {
        std::printf(" %9.3f %-2s %7.2fx\n", base->second.time, base->second.unit,
                    measured->second.seconds() / base->second.seconds());
      }
    }
  }

 private:
  struct Median {
    double time;
    const char* unit;
    double perSecond;
    double seconds() const { return time / perSecond; }
  };
  // A benchmark that measures its own time (command/drives/N: the slowest drive's CPU time) is
  // named here as registered, without the "/manual_time" that Google Benchmark adds.
  static bool measuresOwnTime(const Run& run) { return run.run_name.time_type == "manual_time"; }
  static std::string nameOf(const Run& run) {
    if (!measuresOwnTime(run)) return run.run_name.str();
    benchmark::BenchmarkName name = run.run_name;
    name.time_type.clear();
    return name.str();
  }
  static Median medianOf(const Run& run) {
    return {measuresOwnTime(run) ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime(),
            benchmark::GetTimeUnitString(run.time_unit), benchmark::GetTimeUnitMultiplier(run.time_unit)};
  }
  std::map<std::string, Median> medians_;
  int cpus_ = 0;
};

}  // namespace

void noteBaseline(const std::string& name, const std::string& baseline) { comparisons().emplace_back(name, baseline); }

}  // namespace bench

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--timeline-memory") {
    bench::printTimelineMemory();
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--page-size") {
    bench::printPageSize();
    return 0;
  }
  bench::registerCommandBenchmarks();
  bench::registerDriveBenchmarks();
  bench::registerReportBenchmarks();
  bench::registerTestEndBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  bench::printDriveRecordSizes();
  return 0;
}
