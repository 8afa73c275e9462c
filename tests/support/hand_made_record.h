// A configuration and a drive record built by hand for the report's tests: bins sized for the
// resolution, long times listed newest first, as the capture leaves them.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "capture/config.h"
#include "capture/drive_timing.h"

class HandMadeRecord {
 public:
  explicit HandMadeRecord(std::uint32_t resolution = 100)
      : readBins(histogram::binCountFor(resolution)), writeBins(histogram::binCountFor(resolution)) {
    config.samplingResolutionUs = resolution;
    drive.binsOf(histogram::Direction::Reads) = readBins.data();
    drive.binsOf(histogram::Direction::Writes) = writeBins.data();
    drive.geometry = histogram::HistogramGeometry::of(resolution, false);
  }
  // Any number of bins of 1 us, as no resolution gives them: for the passes over the bins.
  struct BinCount {
    std::uint32_t count;
  };
  explicit HandMadeRecord(BinCount bins) : HandMadeRecord(1) {
    readBins.assign(bins.count, 0);
    writeBins.assign(bins.count, 0);
    drive.binsOf(histogram::Direction::Reads) = readBins.data();
    drive.binsOf(histogram::Direction::Writes) = writeBins.data();
    drive.geometry.binCount = bins.count;
  }
  HandMadeRecord(const HandMadeRecord&) = delete;
  HandMadeRecord& operator=(const HandMadeRecord&) = delete;

  void longRead(std::uint64_t timeUs) { push(drive.readLongTimes, timeUs); }
  void longWrite(std::uint64_t timeUs) { push(drive.writeLongTimes, timeUs); }

  histogram::HistogramConfig config;
  histogram::DriveTiming drive;
  std::vector<std::uint64_t> readBins;
  std::vector<std::uint64_t> writeBins;

 private:
  void push(histogram::LongTimeNode*& head, std::uint64_t timeUs) {
    nodes_.push_back(histogram::LongTimeNode{timeUs, head});
    head = &nodes_.back();
  }
  std::deque<histogram::LongTimeNode> nodes_;  // stable addresses
};
