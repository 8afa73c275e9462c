// Report cost: onTestEnd through the callback table at resolution 1 (2000000 bins), the data file
// written to a temporary file and no plot, against one sequential pass that sums both bin arrays;
// and the statistics' sums alone over the same bins, against the same pass.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "agent/callbacks.h"
#include "agent_under_test.h"
#include "baseline.h"
#include "capture/drive_timing.h"
#include "report/files/exceedance_files.h"
#include "report/model/histogram_view.h"
#include "report/files/qos_files.h"
#include "report/page/drive_page.h"
#include "report/report_sequence.h"
#include "report/model/sampling_division.h"
#include "report/model/statistics.h"
#include "report/model/tail_figures.h"
#include "report/files/timeline_files.h"

#if defined(_WIN32)
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define close _close
#else
#include <unistd.h>
#endif

namespace bench {

namespace {

constexpr std::uint32_t kResolutionUs = 1;

// Every bin holds reads, most also writes; the default limit of 100 points.
void fillDense(histogram::DriveTiming& timing, std::uint32_t binCount) {
  for (std::uint32_t bin = 0; bin < binCount; ++bin) {
    timing.binsOf(histogram::Direction::Reads)[bin] = 1 + bin % 7;
    timing.binsOf(histogram::Direction::Writes)[bin] = bin % 3;
  }
}

// 1500 non-empty bins spread evenly over the whole range, each moved a little at random, under a
// limit of 1000 points: the search doubles to 2048 and refines bit by bit below it, and nearly
// every pass of a plain search walks the whole range.
constexpr std::uint32_t kSparseBins = 1500;
constexpr const char* kSparseLimit = "1000";
void fillSparse(histogram::DriveTiming& timing, std::uint32_t binCount) {
  std::mt19937 random(5);
  const std::uint32_t spacing = binCount / kSparseBins;
  for (std::uint32_t i = 0; i < kSparseBins; ++i) {
    const std::uint32_t bin = i * spacing + random() % (spacing / 2);
    (random() % 10 < 7 ? timing.binsOf(histogram::Direction::Reads)
                       : timing.binsOf(histogram::Direction::Writes))[bin] += 1 + random() % 5;
  }
}

// Standard output to the null device while the report's own line would flood the results.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = dup(1);
#if defined(_WIN32)
    std::FILE* null = std::fopen("NUL", "w");
#else
    std::FILE* null = std::fopen("/dev/null", "w");
#endif
    if (null != nullptr) {
      dup2(fileno(null), 1);
      std::fclose(null);
    }
  }
  ~QuietStdout() {
    std::fflush(stdout);
    if (saved_ >= 0) {
      dup2(saved_, 1);
      close(saved_);
    }
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_ = -1;
};

template <void (*fill)(histogram::DriveTiming&, std::uint32_t)>
void onePass(benchmark::State& state) {
  AgentUnderTest agent(1000000000, kResolutionUs);
  if (!agent.ready) {
    state.SkipWithError("the test did not start");
    return;
  }
  const std::uint32_t binCount = histogram::binCountFor(kResolutionUs);
  fill(agent.timing(), binCount);
  const std::uint64_t* const reads = agent.timing().binsOf(histogram::Direction::Reads);
  const std::uint64_t* const writes = agent.timing().binsOf(histogram::Direction::Writes);
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (std::uint32_t bin = 0; bin < binCount; ++bin) sum += reads[bin] + writes[bin];
    benchmark::DoNotOptimize(sum);
  }
}

// The agent's test started with "Max Num Points" set and its bins filled, ready for its end; false
// (the benchmark skipped, saying why) when the test did not start.
template <void (*fill)(histogram::DriveTiming&, std::uint32_t)>
bool readyToEnd(AgentUnderTest& agent, benchmark::State& state, const char* maxNumPoints) {
  if (!agent.ready || !agent.hostConfig.setOption("Max Num Points", maxNumPoints).empty()) {
    state.SkipWithError("the test did not start");
    return false;
  }
  fill(agent.timing(), histogram::binCountFor(kResolutionUs));
  agent.context.opCount = 1000000;
  return true;
}

template <void (*fill)(histogram::DriveTiming&, std::uint32_t)>
void testEnd(benchmark::State& state, const char* maxNumPoints) {
  AgentUnderTest agent(1000000000, kResolutionUs);
  if (!readyToEnd<fill>(agent, state, maxNumPoints)) return;
  const QuietStdout quiet;
  for (auto _ : state) agent.table.onTestEnd(&agent.context, agent.config, agent.drive, 0);
  if (agent.eventLog.messages().empty() || agent.eventLog.messages().back().severity != trelvane::LOG_INFO) {
    state.SkipWithError("the report was not written");
  }
}

// The report page's share of a test end: its text rendered from the report model of the same
// record after a whole test end, the QoS file's text it embeds rendered beforehand as the report
// renders it. Against the
// test end with the page, so that the ratio is what the page adds (the test end without it costs
// the baseline's time less this one's).
template <void (*fill)(histogram::DriveTiming&, std::uint32_t)>
void pageText(benchmark::State& state, const char* maxNumPoints) {
  AgentUnderTest agent(1000000000, kResolutionUs);
  if (!readyToEnd<fill>(agent, state, maxNumPoints)) return;
  const QuietStdout quiet;
  agent.table.onTestEnd(&agent.context, agent.config, agent.drive, 0);
  const histogram::HistogramConfig& config = *static_cast<const histogram::HistogramConfig*>(agent.config);
  const histogram::ReportModel model = histogram::buildReportModel(agent.timing(), config);
  histogram::DrivePageFacts facts;
  facts.writtenAt = "2027-01-03T00:00:00Z";
  facts.qosJson = histogram::renderQosJson(model);
  for (auto _ : state) benchmark::DoNotOptimize(histogram::renderDrivePage(model, facts));
}

// A host of 64 drives at resolution 1: one drive's report at its test end, each other drive holding
// a report as large as its own (so that the drives table and the drives page hold 64 drives'), with
// the pages and without them.
constexpr unsigned kManyDrives = 64;
template <void (*fill)(histogram::DriveTiming&, std::uint32_t)>
void manyDrivesTestEnd(benchmark::State& state, const char* maxNumPoints, bool pages) {
  AgentUnderTest agent(1000000000, kResolutionUs);
  if (!readyToEnd<fill>(agent, state, maxNumPoints)) return;
  struct Others {
    const trelvane::AgentCallbacks& table;
    std::vector<std::unique_ptr<standin::HostDrive>> drives;
    ~Others() {
      for (const auto& drive : drives) {
        if (drive->driveData() != nullptr) table.releaseDrive(drive->driveData());
      }
    }
  } others{agent.table, {}};
  for (unsigned i = 1; i < kManyDrives; ++i) {
    others.drives.push_back(std::make_unique<standin::HostDrive>());
    if (agent.table.registerDrive(others.drives.back().get()) != 0) {
      state.SkipWithError("a drive could not be registered");
      return;
    }
  }
  const QuietStdout quiet;
  agent.table.onTestEnd(&agent.context, agent.config, agent.drive, 0);
  for (const auto& drive : others.drives) {
    static_cast<histogram::DriveTiming*>(drive->driveData())->latestReport = agent.timing().latestReport;
  }
  const histogram::ReportPages written = pages ? histogram::ReportPages::Written : histogram::ReportPages::Skipped;
  for (auto _ : state) histogram::writeReport(&agent.context, agent.configuration(), agent.timing(), written);
  if (agent.eventLog.messages().empty() || agent.eventLog.messages().back().severity != trelvane::LOG_INFO) {
    state.SkipWithError("the report was not written");
  }
}

// The mean and deviation of reads, writes and all commands over the dense bins and no long time.
void statistics(benchmark::State& state) {
  AgentUnderTest agent(1000000000, kResolutionUs);
  if (!agent.ready) {
    state.SkipWithError("the test did not start");
    return;
  }
  fillDense(agent.timing(), histogram::binCountFor(kResolutionUs));
  const histogram::HistogramView view(agent.timing());
  for (auto _ : state) benchmark::DoNotOptimize(histogram::reportStats(view));
}

}  // namespace

void registerReportBenchmarks() {
  benchmark::RegisterBenchmark("report/one_pass/dense", onePass<fillDense>)->Unit(benchmark::kMillisecond);
  registerCompared("report/test_end/dense", "report/one_pass/dense", testEnd<fillDense>, "100")
      ->Unit(benchmark::kMillisecond);
  registerCompared("report/stats/dense", "report/one_pass/dense", statistics)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("report/one_pass/sparse", onePass<fillSparse>)->Unit(benchmark::kMillisecond);
  registerCompared("report/test_end/sparse", "report/one_pass/sparse", testEnd<fillSparse>, kSparseLimit)
      ->Unit(benchmark::kMillisecond);
  registerCompared("report/page_text/dense", "report/test_end/dense", pageText<fillDense>, "100")
      ->Unit(benchmark::kMillisecond);
  registerCompared("report/page_text/sparse", "report/test_end/sparse", pageText<fillSparse>, kSparseLimit)
      ->Unit(benchmark::kMillisecond);
  // The 64-drive test end with its pages against the same without them: the pages' share.
  benchmark::RegisterBenchmark("report/test_end_64_drives/sparse/no_pages", manyDrivesTestEnd<fillSparse>, kSparseLimit,
                               false)
      ->Unit(benchmark::kMillisecond);
  registerCompared("report/test_end_64_drives/sparse/pages", "report/test_end_64_drives/sparse/no_pages",
                   manyDrivesTestEnd<fillSparse>, kSparseLimit, true)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("report/test_end_64_drives/dense/no_pages", manyDrivesTestEnd<fillDense>, "100", false)
      ->Unit(benchmark::kMillisecond);
  registerCompared("report/test_end_64_drives/dense/pages", "report/test_end_64_drives/dense/no_pages",
                   manyDrivesTestEnd<fillDense>, "100", true)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace bench
