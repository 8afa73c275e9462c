#include "report_model.h"

#include <algorithm>

#include "capture/latency_buckets.h"
#include "report/model/fine_tail.h"
#include "report/model/histogram_view.h"
#include "report/model/sampling_division.h"
#include "report/model/text_format.h"

namespace histogram {

namespace {

// Each line of the binned section, grouped by `division`: visit(timeUs, reads, writes) for each
// group that holds a count, at the lower edge of its first bin (in us).
template <class Visit>
void forEachBinnedLine(const HistogramView& view, std::uint32_t division, Visit visit) {
  const Bins bins = view.plotted();
  const std::uint32_t binCount = bins.binCount();
  // Empty groups write nothing: from each group that holds a count on to the next.
  for (std::uint64_t start = 0; start < binCount;) {
    const std::uint64_t end = std::min<std::uint64_t>(start + division, binCount);
    const DirectionCounts counts = bins.countsIn(start, end);
    // The lower edge of the group's first bin.
    if (counts.reads != 0 || counts.writes != 0) visit(bins.geometry().lowerEdgeUs(start), counts.reads, counts.writes);
    const std::uint64_t next = bins.nextOccupiedBin(end);
    if (next >= binCount) break;
    start = next / division * division;
  }
}

// Each line of the long section: one per run of equal times, with the exact time rather than a bin
// edge.
template <class Visit>
void forEachLongLine(const HistogramView& view, Visit visit) {
  for (const LongTimeEntry* first = view.longTimesBegin(); first != view.longTimesEnd();) {
    const std::uint64_t timeUs = first->timeUs;
    std::uint64_t reads = 0;
    std::uint64_t writes = 0;
    const LongTimeEntry* next = first;
    for (; next != view.longTimesEnd() && next->timeUs == timeUs; ++next)
      ++(next->side == Direction::Reads ? reads : writes);
    visit(timeUs, reads, writes);
    first = next;
  }
}

// How many of the log's windows go into one column when there are to be at most `columns`.
std::size_t windowsPerColumn(std::size_t windows, std::size_t columns) {
  return windows <= columns ? 1 : (windows + columns - 1) / columns;
}

// The p99.9 of a set of bucket counts: the upper edge of the bucket of its rank, in ns.
std::uint64_t p999OfBuckets(const std::vector<std::uint64_t>& buckets, std::uint64_t total) {
  // The command of rank ceil(0.999 total), counted from 1.
  const std::uint64_t rank = total - total / 1000;
  std::uint64_t seen = 0;
  for (unsigned bucket = 0; bucket < buckets.size(); ++bucket) {
    seen += buckets[bucket];
    if (seen >= rank) return bucketUpperNs(bucket);
  }
  return bucketUpperNs(kLastBucket);
}

Heatmap heatmapOf(const HistogramLog& log) {
  Heatmap heatmap;
  const std::size_t windows = log.windowCount();
  const std::size_t perColumn = windowsPerColumn(windows, kHeatmapColumns);
  constexpr unsigned bands = kLatencyBuckets / kHeatmapBucketsPerBand;
  heatmap.windowSeconds = log.windowSeconds();
  heatmap.windowsPerColumn = perColumn;
  heatmap.columnCount = (windows + perColumn - 1) / perColumn;
  for (unsigned band = 0; band <= bands; ++band) {
    heatmap.bandEdgesNs.push_back(band < bands ? bucketLowerNs(band * kHeatmapBucketsPerBand) : kBucketsEndNs);
  }
  std::vector<std::uint64_t> counts(bands, 0);
  for (std::size_t column = 0; column * perColumn < windows; ++column) {
    std::fill(counts.begin(), counts.end(), 0);
    const std::size_t from = column * perColumn;
    const std::size_t to = std::min(windows, from + perColumn);
    bool any = false;
    for (std::size_t window = from; window < to; ++window) {
      for (const Direction side : {Direction::Reads, Direction::Writes}) {
        log.forEachBucket(window, side, [&](unsigned bucket, std::uint64_t count) {
          counts[bucket / kHeatmapBucketsPerBand] += count;
          any = true;
        });
      }
    }
    if (!any) continue;
    heatmap.columns.push_back(column);
    for (unsigned band = 0; band < bands; ++band) {
      if (counts[band] != 0) heatmap.cells.push_back({column, band, counts[band]});
    }
  }
  return heatmap;
}

DrivesPageSeries drivesSeriesOf(const HistogramLog& log) {
  DrivesPageSeries series;
  const std::size_t windows = log.windowCount();
  const std::size_t perPoint = windowsPerColumn(windows, kDrivesPagePoints);
  series.pointSeconds = log.windowSeconds() * perPoint;
  std::vector<std::uint64_t> buckets(kLatencyBuckets, 0);
  for (std::size_t point = 0; point * perPoint < windows; ++point) {
    std::fill(buckets.begin(), buckets.end(), 0);
    std::uint64_t total = 0;
    const std::size_t from = point * perPoint;
    const std::size_t to = std::min(windows, from + perPoint);
    for (std::size_t window = from; window < to; ++window) {
      for (const Direction side : {Direction::Reads, Direction::Writes}) {
        log.forEachBucket(window, side, [&](unsigned bucket, std::uint64_t count) {
          buckets[bucket] += count;
          total += count;
        });
      }
    }
    // Too few commands for a p99.9: none.
    P999Point shown;
    if (total >= 1000) {
      shown.has = true;
      shown.ns = p999OfBuckets(buckets, total);
    }
    series.points.push_back(shown);
  }
  return series;
}

}  // namespace

void appendDataFileTime(std::string& text, std::uint64_t timeUs) {
  // Below 2^52 us the double of the time in ms lies within 2^-11 of its three decimals, so that
  // they are its rounding: the digits come from the whole microseconds, without a double.
  if (timeUs < (std::uint64_t{1} << 52)) {
    appendText(text, Thousandths{timeUs});
  } else {
    appendText(text, Fixed{static_cast<double>(timeUs) / 1000.0, 3});
  }
}

ReportModel buildReportModel(const DriveTiming& drive, const HistogramConfig& config, ModelParts parts) {
  ReportModel model;
  model.config = config;
  // Everything read of the histograms in one pass over the bins, with the test's own geometry.
  const HistogramView view(drive);
  model.geometry = view.geometry();
  model.driveNumber = drive.driveNumber;
  // The drive's own files: drives whose tests end together never share one.
  model.names = driveFiles(config, drive.driveNumber);
  model.stats = reportStats(view);
  model.tail = tailReport(view, model.stats);
  model.counted = view.totals();
  model.inFirstBin = view.counted().countsAt(0);
  for (const Direction which : {Direction::Writes, Direction::Reads, Direction::All}) {
    const unsigned at = static_cast<unsigned>(which);
    const TailFigures& figures = model.tail.of(which);
    model.exact[at] = exactMoments(drive.timeline, which, figures.count, drive.counterFrequency);
    model.fine[at] =
        fineTail(drive.timeline, which, drive.counterFrequency, {view.longTimesBegin(), view.longTimesEnd()});
    if (figures.count > 0) {
      model.exceedance[at] = exceedancePoints(view, which, figures);
      model.exceedanceEndUs[at] = endOfCommandsUs(view, figures, which);
    }
  }
  model.groupSize = groupSize(view, config.maxNumPoints);
  model.firstGroupCounted = view.plotted().countsIn(0, model.groupSize).total() != 0;
  forEachBinnedLine(view, model.groupSize, [&](std::uint64_t timeUs, std::uint64_t reads, std::uint64_t writes) {
    model.binnedLines.push_back({timeUs, reads, writes});
  });
  forEachLongLine(view, [&](std::uint64_t timeUs, std::uint64_t reads, std::uint64_t writes) {
    model.longLines.push_back({timeUs, reads, writes});
  });
  model.timeline = timelineFigures(drive.timeline, drive.counterFrequency, &view);
  model.steady = steadyState(model.timeline);
  if (parts == ModelParts::FilesAndPages) {
    model.heatmap = heatmapOf(drive.timeline.log);
    model.drivesSeries = drivesSeriesOf(drive.timeline.log);
    for (unsigned bucket = 0; bucket < kLatencyBuckets; ++bucket) {
      const std::uint64_t reads = drive.timeline.testBuckets[sideIndex(Direction::Reads)][bucket];
      const std::uint64_t writes = drive.timeline.testBuckets[sideIndex(Direction::Writes)][bucket];
      if (reads != 0 || writes != 0) model.testBuckets.push_back({bucket, reads, writes});
    }
  }
  return model;
}

}  // namespace histogram
