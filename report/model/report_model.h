// The report of one test end as figures: everything any of the report's files and pages shows,
// worked out once from the drive record and the configuration. It is the one part of the report
// that reads the record; every file and page is rendered from it alone, so that the same figure
// is the same number wherever it stands.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "capture/config.h"
#include "capture/drive_timing.h"
#include "report/model/exceedance_points.h"
#include "report/model/fine_tail.h"
#include "report/model/report_paths.h"
#include "report/model/statistics.h"
#include "report/model/steady_state.h"
#include "report/model/tail_figures.h"
#include "report/model/timeline_figures.h"

namespace histogram {

// One line of the data file's binned section (a group of bins) or of its long-time section (one
// distinct long time).
struct DataFileLine {
  std::uint64_t timeUs;  // a group's lower edge or a long time, whole microseconds
  std::uint64_t reads;
  std::uint64_t writes;
};

// The heatmap's cells: the log's windows merged into at most kHeatmapColumns columns (even runs of
// windows), fio's buckets merged kHeatmapBucketsPerBand at a time into bands (two to each doubling
// of time), all commands of both directions.
constexpr std::size_t kHeatmapColumns = 360;
constexpr unsigned kHeatmapBucketsPerBand = 32;
struct HeatmapCell {
  std::size_t column;
  unsigned band;
  std::uint64_t count;
};
struct Heatmap {
  std::uint64_t windowSeconds = 1;
  std::size_t windowsPerColumn = 1;
  std::size_t columnCount = 0;
  std::vector<std::uint64_t> bandEdgesNs;  // the bands' edges, the last one's upper edge last
  std::vector<std::size_t> columns;        // the columns with commands, in order
  std::vector<HeatmapCell> cells;          // their bands with commands, by column, then band
};

// A drive's share of the drives page: the p99.9 of all commands in each of at most
// kDrivesPagePoints even runs of the log's windows (none where a run has fewer than 1000 commands).
constexpr std::size_t kDrivesPagePoints = 240;
struct P999Point {
  bool has = false;
  std::uint64_t ns = 0;
};
struct DrivesPageSeries {
  std::uint64_t pointSeconds = 1;
  std::vector<P999Point> points;
};

// A bucket of fio's histogram-log layout over the whole test with commands (the ones the fine
// percentiles come from).
struct TestBucket {
  unsigned bucket;
  std::uint64_t reads;
  std::uint64_t writes;
};

// Which parts a test end needs: the pages' figures too, or the specified files and the drives
// table alone.
enum class ModelParts { FilesAndPages, FilesOnly };

// It holds the configuration record, which takes a cache line of its own: padded to it, as meant.
#if defined(_MSC_VER)
#pragma warning(push)
#pragma warning(disable : 4324)
#endif
struct ReportModel {
  HistogramConfig config;      // as the test ended
  HistogramGeometry geometry;  // the bins as the test laid them out
  std::uint32_t driveNumber = 1;
  DriveFiles names;            // every file of the drive's report
  ReportStats stats;           // the plot legend's mean and deviation
  TailReport tail;             // percentiles, minimum and maximum from the bins
  ExactMoments exact[3];       // by Direction: from every command's ticks
  FineTail fine[3];            // by Direction: from the timeline's buckets
  DirectionCounts counted;     // every counted command
  DirectionCounts inFirstBin;  // the counted bins' bin 0

  // The data file: the plotted bins in groups of `groupSize` (the smallest whose non-empty groups
  // stay within "Max Num Points"), then the long times.
  std::uint32_t groupSize = 1;
  bool firstGroupCounted = false;  // the first group holds a command
  std::vector<DataFileLine> binnedLines;
  std::vector<DataFileLine> longLines;

  // By Direction; empty for a direction without a command.
  std::vector<ExceedancePoint> exceedance[3];
  std::uint64_t exceedanceEndUs[3] = {};  // the first time no command of the direction took

  TimelineFigures timeline;
  std::vector<SteadyRounds> steady;  // steady state of all commands, by round length

  // Only with ModelParts::FilesAndPages.
  Heatmap heatmap;
  DrivesPageSeries drivesSeries;
  std::vector<TestBucket> testBuckets;  // in order, those with commands
};
#if defined(_MSC_VER)
#pragma warning(pop)
#endif

// Throws std::bad_alloc when memory runs out; the record is left as it was.
ReportModel buildReportModel(const DriveTiming& drive, const HistogramConfig& config,
                             ModelParts parts = ModelParts::FilesAndPages);

// A line's time as the data file writes it (in ms with three decimals, without its padding).
void appendDataFileTime(std::string& text, std::uint64_t timeUs);

}  // namespace histogram
