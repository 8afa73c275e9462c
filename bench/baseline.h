// Benchmarks that are compared against a baseline measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

namespace bench {

// Notes that the median of `name` is to be divided by the median of `baseline` in the closing table.
void noteBaseline(const std::string& name, const std::string& baseline);

template <class Function, class... Arguments>
benchmark::internal::Benchmark* registerCompared(const std::string& name, const std::string& baseline,
                                                 Function&& function, Arguments&&... arguments) {
  noteBaseline(name, baseline);
  return benchmark::RegisterBenchmark(name.c_str(), std::forward<Function>(function),
                                      std::forward<Arguments>(arguments)...);
}

void registerCommandBenchmarks();
// command/drives/N: N drives completing commands at once, against one drive.
void registerDriveBenchmarks();
// What a drive record holds at resolutions 1 and 100 us.
void printDriveRecordSizes();
// What a drive's timeline holds after tests of an hour and a day (histogram_bench --timeline-memory).
void printTimelineMemory();
void printPageSize();
void registerReportBenchmarks();
// test_ends/drives/N/Rus: N drives ending their tests together, against one drive.
void registerTestEndBenchmarks();

}  // namespace bench
