// How large a drive's report page is after a test of one hour at resolution 1 at 100,000 commands
// a second: the commands of the per-command benchmark, completing 10 us apart on a counter that the
// run sets, through the agent's own callbacks, the report written by its test end as a host's
// would be. Run with --page-size (about a minute): not part of the timed benchmarks.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>
#include <string>
#include <system_error>

#include "agent_under_test.h"
#include "capture/drive_timing.h"
#include "capture/timeline.h"
#include "commands.h"
#include "steady_run.h"
#include "report/page/figures_json.h"
#include "report/model/report_paths.h"
#include "report/report_sequence.h"

namespace bench {

namespace {

std::uintmax_t sizeOf(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// With `drives` registered, each other drive holding a report as large as this one's: the size of
// the drives page that this drive's report then writes.
std::uintmax_t drivesPageSize(AgentUnderTest& agent, unsigned drives) {
  std::vector<std::unique_ptr<standin::HostDrive>> others;
  for (unsigned i = 1; i < drives; ++i) {
    others.push_back(std::make_unique<standin::HostDrive>());
    if (agent.table.registerDrive(others.back().get()) != 0) break;
    static_cast<histogram::DriveTiming*>(others.back()->driveData())->latestReport = agent.timing().latestReport;
  }
  // The drive's share is kept only when it is not alone: its report once more, with the others there.
  histogram::writeReport(&agent.context, agent.configuration(), agent.timing());
  for (const auto& drive : others) {
    static_cast<histogram::DriveTiming*>(drive->driveData())->latestReport = agent.timing().latestReport;
  }
  histogram::writeReport(&agent.context, agent.configuration(), agent.timing());
  const std::string page = histogram::driveFiles(agent.configuration(), 1).drivesPage;
  const std::uintmax_t size = sizeOf(page);
  for (const auto& drive : others) {
    if (drive->driveData() != nullptr) agent.table.releaseDrive(drive->driveData());
  }
  return size;
}

void measure(std::uint64_t seconds) {
  constexpr std::uint64_t kFrequency = 1000000000;  // ticks are nanoseconds
  constexpr std::uint64_t kPerSecond = 100000;
  constexpr std::uint32_t kResolutionUs = 1;
  const Commands commands = prepare(kFrequency, kResolutionUs);
  AgentUnderTest agent(kFrequency, kResolutionUs);
  if (!agent.ready) {
    std::printf("  the test did not start\n");
    return;
  }
  SteadyRun run(agent);
  run.complete(commands, seconds, kPerSecond);
  agent.table.onTestEnd(&agent.context, agent.config, agent.drive, 0);
  const histogram::DriveFiles files = histogram::driveFiles(agent.configuration(), 1);
  const std::string heatmap =
      histogram::heatmapJson(histogram::buildReportModel(agent.timing(), agent.configuration()));
  std::printf(
      "  %llu s: %llu windows; page %ju B (the heatmap's JSON %zu B, B.timeline.dat %ju B, B.qos.json %ju B, "
      "the data file %ju B)\n",
      static_cast<unsigned long long>(seconds), static_cast<unsigned long long>(agent.timing().timeline.windowCount()),
      sizeOf(files.reportPage), heatmap.size(), sizeOf(files.timelineData), sizeOf(files.qosJson), sizeOf(files.data));
  std::printf("  the drives page of 256 such drives: %ju B\n", drivesPageSize(agent, 256));
}

}  // namespace

void printPageSize() {
  std::printf(
      "Report page of one drive at resolution 1 us, 100,000 commands a second (log-normal times, median "
      "316 us):\n");
  for (const std::uint64_t seconds : {60u, 3600u}) measure(seconds);
}

}  // namespace bench
