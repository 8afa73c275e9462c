// The report's figures computed the plain way, bin by bin over the drive record, as the tests'
// reference for what the report reads from its view of the histograms: the points of a group size
// and the group size search, the counts of a range, both sections of the data file, and the
// statistics.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "capture/config.h"
#include "capture/drive_timing.h"
#include "report/model/statistics.h"

namespace reference {

inline std::uint64_t countAt(const std::uint64_t* bins, std::uint64_t bin) { return bins == nullptr ? 0 : bins[bin]; }

// A copy of a record as its plot draws it: with a logarithmic time axis, bin 0's counts added to
// bin 1's. The long times are the record's own.
struct Plotted {
  explicit Plotted(const histogram::DriveTiming& original) : drive(original) {
    for (const histogram::Direction side : {histogram::Direction::Reads, histogram::Direction::Writes}) {
      const std::uint64_t* bins = original.binsOf(side);
      if (bins == nullptr) continue;
      std::vector<std::uint64_t>& copy = side == histogram::Direction::Reads ? reads : writes;
      copy.assign(bins, bins + original.geometry.binCount);
      if (original.geometry.logscaleX) {
        copy[1] += copy[0];
        copy[0] = 0;
      }
      drive.binsOf(side) = copy.data();
    }
  }
  Plotted(const Plotted&) = delete;
  Plotted& operator=(const Plotted&) = delete;
  std::vector<std::uint64_t> reads;
  std::vector<std::uint64_t> writes;
  histogram::DriveTiming drive;
};

inline bool holdsACount(const histogram::DriveTiming& drive, std::uint64_t bin) {
  return countAt(drive.binsOf(histogram::Direction::Reads), bin) != 0 ||
         countAt(drive.binsOf(histogram::Direction::Writes), bin) != 0;
}

// Groups of `groupSize` aligned bins that hold at least one non-zero read or write counter, in one
// pass that skips the rest of a group once it has found a count.
inline std::uint64_t pointsOf(const histogram::DriveTiming& drive, std::uint32_t binCount, std::uint32_t groupSize) {
  std::uint64_t points = 0;
  for (std::uint64_t bin = 0; bin < binCount;) {
    if (holdsACount(drive, bin)) {
      ++points;
      bin = (bin / groupSize + 1) * groupSize;
    } else {
      ++bin;
    }
  }
  return points;
}

// Doubling while there are too many points, then bit by bit below the top bit.
inline std::uint32_t groupSize(const histogram::DriveTiming& drive, std::uint32_t binCount,
                               std::uint32_t maxNumPoints) {
  const std::uint32_t largest = binCount > 0x80000000u ? 0x80000000u : binCount;
  std::uint32_t division = 1;
  while (pointsOf(drive, binCount, division) > maxNumPoints && division < largest) division *= 2;
  if (division > 2) {
    std::uint32_t trial = 0;
    for (std::uint32_t step = division / 2; step >= 1; step /= 2) {
      trial |= step;
      if (pointsOf(drive, binCount, trial) <= maxNumPoints) {
        division = trial;
        trial &= ~step;
      }
    }
  }
  return division;
}

inline histogram::DirectionCounts countsIn(const histogram::DriveTiming& drive, std::uint64_t first,
                                           std::uint64_t end) {
  histogram::DirectionCounts counts;
  for (std::uint64_t bin = first; bin < std::min<std::uint64_t>(end, drive.geometry.binCount); ++bin) {
    counts.reads += countAt(drive.binsOf(histogram::Direction::Reads), bin);
    counts.writes += countAt(drive.binsOf(histogram::Direction::Writes), bin);
  }
  return counts;
}

inline void appendLine(std::string& text, bool combineStats, double timeMs, std::uint64_t reads, std::uint64_t writes) {
  if (reads == 0 && writes == 0) return;
  char line[128];
  const auto r = static_cast<unsigned long long>(reads);
  const auto w = static_cast<unsigned long long>(writes);
  if (combineStats) {
    std::snprintf(line, sizeof line, "%20.3f  %9llu\n", timeMs, r + w);
  } else if (writes == 0) {
    std::snprintf(line, sizeof line, "%20.3f  %9llu          .\n", timeMs, r);
  } else if (reads == 0) {
    std::snprintf(line, sizeof line, "%20.3f          .  %9llu\n", timeMs, w);
  } else {
    std::snprintf(line, sizeof line, "%20.3f  %9llu  %9llu\n", timeMs, r, w);
  }
  text += line;
}

// Both sections of the plotted bins: every group of the group size summed bin by bin, then the long
// times sorted.
inline std::string dataFile(const histogram::HistogramConfig& config, const histogram::DriveTiming& counted) {
  const Plotted plotted(counted);
  const histogram::DriveTiming& drive = plotted.drive;
  const histogram::HistogramGeometry& geometry = drive.geometry;
  const std::uint32_t division = groupSize(drive, geometry.binCount, config.maxNumPoints);
  std::string text;
  for (std::uint64_t start = 0; start < geometry.binCount; start += division) {
    const histogram::DirectionCounts counts = countsIn(drive, start, start + division);
    appendLine(text, config.combineStats, static_cast<double>(std::uint64_t{geometry.resolutionUs} * start) / 1000.0,
               counts.reads, counts.writes);
  }
  std::vector<std::pair<std::uint64_t, bool>> longTimes;
  for (const histogram::LongTimeNode* node = drive.readLongTimes; node != nullptr; node = node->next) {
    longTimes.emplace_back(node->timeUs, true);
  }
  for (const histogram::LongTimeNode* node = drive.writeLongTimes; node != nullptr; node = node->next) {
    longTimes.emplace_back(node->timeUs, false);
  }
  std::sort(longTimes.begin(), longTimes.end());
  for (std::size_t first = 0; first < longTimes.size();) {
    std::uint64_t reads = 0;
    std::uint64_t writes = 0;
    std::size_t next = first;
    for (; next < longTimes.size() && longTimes[next].first == longTimes[first].first; ++next) {
      ++(longTimes[next].second ? reads : writes);
    }
    appendLine(text, config.combineStats, static_cast<double>(longTimes[first].first) / 1000.0, reads, writes);
    first = next;
  }
  return text;
}

// Mean and sample deviation over the chosen sources, each bin at its lower edge; any source may be
// absent. The bins are of `resolutionUs`, binCountFor(resolutionUs) of them.
struct Sources {
  const std::uint64_t* readBins = nullptr;
  const histogram::LongTimeNode* readLongTimes = nullptr;
  const std::uint64_t* writeBins = nullptr;
  const histogram::LongTimeNode* writeLongTimes = nullptr;
};

inline void addMoments(const Sources& sources, std::uint32_t resolutionUs, double mean, std::uint64_t& n, double& sum,
                       double& squares) {
  const auto addBins = [&](const std::uint64_t* bins) {
    if (bins == nullptr) return;
    for (std::uint32_t bin = 0; bin < histogram::binCountFor(resolutionUs); ++bin) {
      const double time = static_cast<double>(std::uint64_t{bin} * resolutionUs) / 1000.0;
      sum += static_cast<double>(bins[bin]) * time;
      squares += static_cast<double>(bins[bin]) * ((time - mean) * (time - mean));
      n += bins[bin];
    }
  };
  const auto addLong = [&](const histogram::LongTimeNode* node) {
    for (; node != nullptr; node = node->next) {
      const double time = static_cast<double>(node->timeUs) / 1000.0;
      sum += time;
      squares += (time - mean) * (time - mean);
      ++n;
    }
  };
  addBins(sources.readBins);
  addLong(sources.readLongTimes);
  addBins(sources.writeBins);
  addLong(sources.writeLongTimes);
}

inline double mean(const Sources& sources, std::uint32_t resolutionUs) {
  std::uint64_t n = 0;
  double sum = 0.0, squares = 0.0;
  addMoments(sources, resolutionUs, 0.0, n, sum, squares);
  return n == 0 ? 0.0 : sum / static_cast<double>(n);
}

inline double stdDev(double mean, const Sources& sources, std::uint32_t resolutionUs) {
  std::uint64_t n = 0;
  double sum = 0.0, squares = 0.0;
  addMoments(sources, resolutionUs, mean, n, sum, squares);
  return n < 2 ? 0.0 : std::sqrt(squares / static_cast<double>(n - 1));
}

// The statistics the plot uses, over its plotted bins, of all commands or of one direction
// (deviation only around a mean above 0).
inline histogram::CountedStats stats(const histogram::DriveTiming& record, histogram::Direction which) {
  const Plotted plotted(record);
  const histogram::DriveTiming& drive = plotted.drive;
  Sources sources;
  if (which != histogram::Direction::Writes)
    sources.readBins = drive.binsOf(histogram::Direction::Reads), sources.readLongTimes = drive.readLongTimes;
  if (which != histogram::Direction::Reads)
    sources.writeBins = drive.binsOf(histogram::Direction::Writes), sources.writeLongTimes = drive.writeLongTimes;
  const std::uint32_t resolution = drive.geometry.resolutionUs;
  histogram::CountedStats counted;
  double sum = 0.0, squares = 0.0;
  addMoments(sources, resolution, 0.0, counted.commands, sum, squares);
  counted.stats.mean = mean(sources, resolution);
  if (which == histogram::Direction::All || counted.stats.mean > 0.0) {
    counted.stats.stdDev = stdDev(counted.stats.mean, sources, resolution);
  }
  return counted;
}

}  // namespace reference

#include "capture/tick_conversion.h"
#include "report/model/tail_figures.h"

namespace reference {

// The commands of one direction (or both) in time order, as (time, count) runs: each bin at its
// upper edge, then each long time on its own.
inline std::vector<std::pair<std::uint64_t, std::uint64_t>> timeRuns(const histogram::DriveTiming& drive,
                                                                     histogram::Direction which) {
  const bool reads = which != histogram::Direction::Writes;
  const bool writes = which != histogram::Direction::Reads;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
  for (std::uint64_t bin = 0; bin < drive.geometry.binCount; ++bin) {
    const std::uint64_t count = (reads ? countAt(drive.binsOf(histogram::Direction::Reads), bin) : 0) +
                                (writes ? countAt(drive.binsOf(histogram::Direction::Writes), bin) : 0);
    if (count != 0) runs.emplace_back((bin + 1) * drive.geometry.resolutionUs, count);
  }
  std::vector<std::uint64_t> longTimes;
  if (reads)
    for (const histogram::LongTimeNode* n = drive.readLongTimes; n != nullptr; n = n->next)
      longTimes.push_back(n->timeUs);
  if (writes)
    for (const histogram::LongTimeNode* n = drive.writeLongTimes; n != nullptr; n = n->next)
      longTimes.push_back(n->timeUs);
  std::sort(longTimes.begin(), longTimes.end());
  for (const std::uint64_t t : longTimes) runs.emplace_back(t, 1);
  return runs;
}

// The tail figures by the plain route: the rank as floor(N * ppm / 10^6) from the exact
// multiply-divide, plus one for a remainder; each percentile found by its own walk.
inline histogram::TailFigures tail(const histogram::DriveTiming& drive, histogram::Direction which) {
  histogram::TailFigures figures;
  const histogram::CountedStats counted = stats(drive, which);
  figures.stats = counted.stats;
  const auto runs = timeRuns(drive, which);
  for (const auto& run : runs) figures.count += run.second;
  if (figures.count == 0) return figures;
  const std::uint64_t million = 1000000;
  // The lower edge of the first bin, or the first long time.
  bool firstIsBin = false;
  for (std::uint64_t bin = 0; bin < drive.geometry.binCount && !firstIsBin; ++bin) {
    firstIsBin =
        (which != histogram::Direction::Writes && countAt(drive.binsOf(histogram::Direction::Reads), bin) != 0) ||
        (which != histogram::Direction::Reads && countAt(drive.binsOf(histogram::Direction::Writes), bin) != 0);
  }
  figures.minUs = runs.front().first - (firstIsBin ? drive.geometry.resolutionUs : 0);
  figures.maxUs = runs.back().first;
  for (int i = 0; i < histogram::kPercentileCount; ++i) {
    const std::uint32_t ppm = histogram::kPercentilePpm[i];
    std::uint64_t rank = histogram::mulDivFloor(figures.count, ppm, million);
    if ((figures.count % million) * ppm % million != 0) ++rank;
    if (rank == 0) rank = 1;
    figures.hasPercentile[i] = histogram::mulDivFloor(figures.count, million - ppm, million) >= 1;
    std::uint64_t seen = 0;
    for (const auto& run : runs) {
      seen += run.second;
      if (seen >= rank) {
        figures.percentileUs[i] = run.first;
        break;
      }
    }
  }
  return figures;
}

// The number of commands of a direction taking `us` or longer: bins from the one starting at `us`
// (a bin edge), from sums taken bin by bin from the last, and long times of at least `us`.
class AtLeast {
 public:
  AtLeast(const histogram::DriveTiming& drive, histogram::Direction which)
      : resolutionUs_(drive.geometry.resolutionUs), fromBin_(drive.geometry.binCount + std::size_t{1}, 0) {
    const bool reads = which != histogram::Direction::Writes;
    const bool writes = which != histogram::Direction::Reads;
    for (std::size_t bin = drive.geometry.binCount; bin-- > 0;) {
      fromBin_[bin] = fromBin_[bin + 1] + (reads ? countAt(drive.binsOf(histogram::Direction::Reads), bin) : 0) +
                      (writes ? countAt(drive.binsOf(histogram::Direction::Writes), bin) : 0);
    }
    if (reads)
      for (const histogram::LongTimeNode* n = drive.readLongTimes; n != nullptr; n = n->next)
        longTimes_.push_back(n->timeUs);
    if (writes)
      for (const histogram::LongTimeNode* n = drive.writeLongTimes; n != nullptr; n = n->next)
        longTimes_.push_back(n->timeUs);
  }
  std::uint64_t operator()(std::uint64_t us) const {
    const std::uint64_t bin = us / resolutionUs_;
    std::uint64_t count = bin < fromBin_.size() ? fromBin_[bin] : 0;
    for (const std::uint64_t t : longTimes_) count += t >= us;
    return count;
  }

 private:
  std::uint64_t resolutionUs_;
  std::vector<std::uint64_t> fromBin_;
  std::vector<std::uint64_t> longTimes_;
};

}  // namespace reference
