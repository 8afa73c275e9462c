// The figures of a drive's page as JSON, from the report model: the data file's lines, the
// exceedance curves, the timeline's rows and the heatmap's cells. Each is JSON safe inside a
// script element (it holds no outside text).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "report/model/report_model.h"
#include "report/page/page_frame.h"

namespace histogram {

// The data file's groups of bins as it writes them, {"binned": [[time (ms) as the file writes it,
// reads, writes] ...]}, and the whole test's buckets of fio's layout with commands, "buckets":
// [[bucket, reads, writes] ...] (capture/latency_buckets.h: 64 to each doubling of time, bucket b
// of group g = b / 64 of 2 or more from (64 + b % 64) 2^(g-1) ns to (65 + b % 64) 2^(g-1) ns,
// below 128 ns from b to b + 1 ns). The buckets carry the long commands too, so that the page is
// as long whatever their number. Handed to `write` in pieces as it is made.
void writeHistogramJson(const ReportModel& model, const PieceWriter& write);

// The exceedance file's curves, whatever "Create GNUPlot" says: one block per direction with
// commands, {"title": its label, "count": its commands, "rows": [[time (ms) as the file writes it,
// commands taking at least that long] ...]}; a point's fraction is its commands over "count", the
// same double as the file's. The curves are drawn in steps: of a run of points of equal counts, the
// first and the last alone.
std::string exceedanceJson(const ReportModel& model);
// One such block of `direction`'s `points`, with at most about `atMost` of the points that shape it
// (every so many, and the last).
void appendExceedanceJson(std::string& text, const NamedDirection& direction, std::uint64_t count,
                          const std::vector<ExceedancePoint>& points, std::size_t atMost);

// The timeline file's rows: an array of one block (none without a window), {"title", "indexed":
// [the percentile columns], "rows": [[start, length, then each lane's count, p50, p99, p99.9 and
// max, null for a missing figure] ...], "values": [...]}, the numbers as the file writes them but
// the percentile columns as indices into "values", the distinct figures in the order first met. A
// percentile is a bucket's edge, so that an hour's windows name a few dozen of them. Windows one
// after another (the timeline's are) leave out each row's start and length: "first_s" is the first
// one's start, each next one 1 s later and 1 s long, the last one "last_length_s" long where given.
std::string timelineJson(const ReportModel& model);
// The same handed to `write` in pieces as it is made: an hour's rows are never held whole.
void writeTimelineJson(const ReportModel& model, const PieceWriter& write);

// The heatmap's cells (report/model/report_model.h): {"window_s", "windows_per_column",
// "band_edges_ms", "columns": [[column, then each band with commands and their count] ...],
// "column_count"}.
std::string heatmapJson(const ReportModel& model);

}  // namespace histogram
