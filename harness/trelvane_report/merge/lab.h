// A lab in one view: every drive's report of every host, each drive's figures and its p99.9 over
// time, and all their commands merged exactly, bucket by bucket, in fio's histogram-log layout.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "trelvane_report/inputs/report_run.h"

namespace trelvane_report {

// The heatmap's columns a drive at most: a longer timeline's windows merged in even runs.
constexpr std::size_t kMaxHeatmapColumns = 360;

struct LabHost {
  std::string name;  // given (NAME=DIR), or the folder's own name
  std::string folder;
};

struct LabDrive {
  std::string host;
  std::string drive;  // the report's base name in its folder (h, h-drive2 ...)
  std::string base;
  std::array<DirectionQos, kSides> qos;
  SteadyVerdict steady;
  // p99.9 of all commands in each column of windows, in ns (0: too few commands).
  std::vector<std::uint64_t> p99_9OverTimeNs;
  std::uint64_t windowsPerColumn = 1;
  std::uint64_t windowSeconds = 1;
};

struct LabMergedSide {
  std::uint64_t count = 0;
  Buckets buckets;
  std::array<Figure, kPercentiles> percentilesMs;
  Figure maxExactMs;
};

// The merged log's windows: the commands of every drive whose window ends in a slot, a slot the
// longest window of any drive.
struct MergedLogWindow {
  std::uint64_t endMs = 0;
  std::array<Buckets, 2> buckets;
};

struct Lab {
  std::vector<LabHost> hosts;
  std::vector<LabDrive> drives;  // slowest first
  std::array<LabMergedSide, kSides> merged;
  std::uint64_t slotSeconds = 1;
  std::vector<MergedLogWindow> mergedLog;
};

// The host of an argument: NAME=DIR, or DIR named by its last folder name.
LabHost labHostOf(const std::string& argument);

struct LabRead {
  Lab lab;
  std::string error;
};
// Reads every report of every host, merges them and sorts the drives (slowest at p99.9 of all
// commands first).
LabRead buildLab(const std::vector<LabHost>& hosts);

}  // namespace trelvane_report
