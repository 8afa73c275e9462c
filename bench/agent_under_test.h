// The agent as a host drives it: the callback table from initAgent, a configuration and a drive
// registered through the stand-in host, and a test started on a temporary data file.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "agent/callbacks.h"
#include "capture/config.h"
#include "capture/drive_timing.h"
#include "capture/timeline.h"
#include "host/agent_callbacks.h"
#include "host/standin_host.h"
#include "report/model/report_paths.h"
#include "capture/clock.h"
#include "platform/counter.h"
#include "platform/ticker.h"

namespace bench {

struct AgentUnderTest {
  standin::HostConfig hostConfig;
  standin::HostDrive hostDrive;
  standin::HostEventLog eventLog;
  trelvane::DriveContext context;
  trelvane::AgentCallbacks table{};
  void* config = nullptr;
  void* drive = nullptr;
  std::string dataFile;
  bool ready = false;

  // Starts a test at `resolutionUs` on a counter of `frequency` ticks per second.
  AgentUnderTest(std::uint64_t frequency, std::uint32_t resolutionUs) {
    context.eventLog = &eventLog;
    dataFile = (std::filesystem::temp_directory_path() /
                ("histogram_bench_" + std::to_string(std::random_device{}()) + ".dat"))
                   .string();
    if (initAgent(&table) != 0 || table.registerConfig(&hostConfig) != 0) return;
    config = hostConfig.configData();
    if (!hostConfig.setOption("Sampling Resolution", std::to_string(resolutionUs)).empty() ||
        !hostConfig.setOption("Datafile Path", dataFile).empty() ||
        !hostConfig.setOption("Create GNUPlot", "false").empty() || table.registerDrive(&hostDrive) != 0) {
      return;
    }
    drive = hostDrive.driveData();
    // As if the machine's counter ran at this rate: registerDrive read the real one. The agent's
    // own readings of the counter (its timeline's start and end, and its clock, which a thread of
    // the benchmark's keeps as the agent's does) run at the same rate.
    timing().counterFrequency = frequency;
    counterScale = static_cast<double>(frequency) / static_cast<double>(histogram::platform::counterFrequency());
    timing().timeline.counter = histogram::CounterReader{&scaledCounter, &counterScale};
    hostDrive.variable("LastStatusByte") = 0;
    context.opCount = histogram::WARMUP_OPS;
    ready = table.onTestStart(&context, config, drive) == 0;
    if (!ready) return;
    // The agent's own clock thread reads the machine's counter: the drive follows the benchmark's.
    histogram::stopWatchingClock(timing());
    scaledClock.store(scaledCounter(&counterScale));
    timing().clock = &scaledClock;
    clockThread = histogram::platform::startTicker(&publishScaled, this);
    ready = clockThread != nullptr;
  }

  ~AgentUnderTest() {
    histogram::platform::stopTicker(clockThread);
    // Every file the report may have written beside the data file, named while the configuration
    // is there.
    std::vector<std::string> written = {dataFile};
    if (config != nullptr) {
      const histogram::DriveFiles f = histogram::driveFiles(configuration(), 1);
      written = {f.data,           f.plot,         f.qosJson,      f.qosText,      f.exceedanceData,
                 f.exceedancePlot, f.timelineData, f.timelinePlot, f.histogramLog, f.reportPage,
                 f.drivesText,     f.drivesJson,   f.drivesPage};
    }
    if (drive != nullptr) table.releaseDrive(drive);
    if (config != nullptr) table.releaseConfig(config);
    std::error_code ignored;
    for (const std::string& path : written) std::filesystem::remove(path, ignored);
  }

  AgentUnderTest(const AgentUnderTest&) = delete;
  AgentUnderTest& operator=(const AgentUnderTest&) = delete;

  // The machine's counter at the rate the benchmark gives the agent.
  static std::uint64_t scaledCounter(void* scale) {
    return static_cast<std::uint64_t>(static_cast<double>(histogram::platform::counterNow()) *
                                      *static_cast<double*>(scale));
  }
  // As the agent's clock thread does: the reading published, and the wait until the drive's
  // window ends (a second at most), in the machine's microseconds.
  static std::uint64_t publishScaled(void* agent) {
    auto& self = *static_cast<AgentUnderTest*>(agent);
    const std::uint64_t now = scaledCounter(&self.counterScale);
    self.scaledClock.store(now, std::memory_order_seq_cst);
    const double due = static_cast<double>(histogram::windowEndDue(self.timing(), now));
    const double frequency = static_cast<double>(self.timing().counterFrequency);
    return due >= frequency ? 1000000u : static_cast<std::uint64_t>(due * 1e6 / frequency) + 1;
  }
  double counterScale = 1.0;
  histogram::ClockReading scaledClock{0};
  histogram::platform::Ticker* clockThread = nullptr;

  histogram::DriveTiming& timing() { return *static_cast<histogram::DriveTiming*>(drive); }
  histogram::HistogramConfig& configuration() { return *static_cast<histogram::HistogramConfig*>(config); }
};

}  // namespace bench
