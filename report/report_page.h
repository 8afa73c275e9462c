// The report pages: beside each drive's QoS files B.report.html, one self-contained page of the
// drive's report (what the test was, the QoS table, the histogram, the exceedance curves, the
// timeline and a latency heatmap over time); with more than one drive, beside drive 1's files
// B.drives.html, the drives side by side. Each page is one file that needs no network and no other
// file: the figures are embedded as JSON (the same numbers as the text files, taken from their
// texts), the chart library and the page's script inline. Every text from outside (a path, the
// time written) is escaped for where it stands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture/config.h"
#include "capture/drive_timing.h"
#include "capture/histogram_log.h"
#include "host/trelvane.h"
#include "report/histogram_view.h"
#include "report/tail_figures.h"

namespace histogram {

// The pages' names are fields of the drive's table of files (report/report_paths.h): reportPage
// and drivesPage.

// Text for HTML's content or a quoted attribute: & < > " ' as references, control characters
// shown as U+FFFD's neighbour (a space), bytes that are not UTF-8 as U+FFFD.
std::string htmlText(const std::string& text);

// The timeline file's table (comment lines "#", blocks apart by blank lines, "-" for a missing
// figure) as JSON: an array of blocks, each {"title": the first comment's text before its ':',
// "indexed": [the columns], "rows": [[numbers or null] ...], "values": [...]}, the numbers as the
// text has them but each block's percentile columns (each lane's p50, p99 and p99.9) as indices
// into its "values", the distinct figures in the order first met. A percentile is a bucket's edge,
// so that an hour's windows name a few dozen of them.
std::string timelineTableJson(const std::string& table);

// The exceedance file's curves, whatever "Create GNUPlot" says: one block per direction with
// commands, {"title": its label, "count": its commands, "rows": [[time (ms) as the file writes it,
// commands taking at least that long] ...]}; a point's fraction is its commands over "count", the
// same double as the file's. The curves are drawn in steps: of a run of points of equal counts, the
// first and the last alone.
std::string exceedanceJson(const HistogramConfig& config, const HistogramView& view, const TailReport& tail);

// The heatmap's cells from the histogram log: at most kHeatmapColumns columns (the log's windows
// merged in even runs) and two latency bands to each doubling of time (fio's buckets merged 32 at
// a time), all commands of both directions.
constexpr std::size_t kHeatmapColumns = 360;
constexpr unsigned kHeatmapBucketsPerBand = 32;
std::string heatmapJson(const HistogramLog& log);

// Everything a drive's page shows, its texts built beforehand.
struct DrivePageData {
  std::uint32_t driveNumber = 1;
  std::string dataPath;
  std::string writtenAt;
  std::uint32_t division = 1;  // the data file's group size
  std::string qosJson;         // B.qos.json's text
  std::string timelineData;    // B.timeline.dat's text
  std::string drivesPagePath;  // the drives page, or empty with one drive
};
std::string drivePageText(const HistogramConfig& config, const HistogramView& view, const TailReport& tail,
                          const DriveTiming& drive, const DrivePageData& data);

// A drive's share of the drives page, kept with its latest report: its p99.9 over time (all
// commands, or each side's worst) and its exceedance curve of all commands, as JSON.
std::string drivesPageSeries(const HistogramView& view, const TailReport& tail, const DriveTiming& drive);

struct DrivesPageRow {
  std::uint32_t number;
  const std::string* pageName;  // the file name of the drive's own page, or null or empty: none
  const std::string* series;    // drivesPageSeries() of its latest report, or null
};
// `drivesJson`: B.drives.json's text.
std::string drivesPageText(const std::string& drivesJson, const std::vector<DrivesPageRow>& rows,
                           const std::string& writtenAt);

// The last name of a path, as a page beside it links to it.
std::string fileNameOf(const std::string& path);

// Writes a page (aside, then renamed into place) and logs where it is; one warning when it cannot.
bool writeReportPage(trelvane::DriveContext* context, const std::string& path, const std::string& text,
                     const char* what);

}  // namespace histogram
