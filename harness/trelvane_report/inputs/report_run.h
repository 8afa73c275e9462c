// A drive's report as the agent wrote it, read back and checked: its QoS figures (B.qos.json), its
// windows in fio's histogram-log layout (B.clat_hist.log) and its timeline (B.timeline.dat). A
// file of another layout, or one cut short, is refused with a message that names it and the line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "trelvane_report/merge/fio_buckets.h"

namespace trelvane_report {

// The percentiles of the QoS files, in their order.
constexpr std::size_t kPercentiles = 6;
extern const char* const kPercentileNames[kPercentiles];  // "50" ... "99.999"
extern const std::uint32_t kPercentilePpm[kPercentiles];

// A figure that may be absent (null in the JSON: too few commands).
struct Figure {
  bool present = false;
  double value = 0;
};

// One direction's line of the QoS table.
struct DirectionQos {
  bool present = false;
  std::uint64_t count = 0;
  Figure meanExactMs, stddevExactMs, minMs, maxExactMs;
  std::array<Figure, kPercentiles> fineMs;
};

enum Side { kRead = 0, kWrite = 1, kAll = 2 };
constexpr std::size_t kSides = 3;
extern const char* const kSideNames[kSides];  // "read", "write", "all"

// A report's steady-state verdict of all commands (B.qos.json's "steady_state", one a round length
// of 1, 10 and 60 s): the shortest round length that reached it.
struct SteadyVerdict {
  bool given = false;   // false: a report older than the verdict
  bool judged = false;  // a round length of rounds enough was judged
  bool steady = false;
  std::uint64_t roundSeconds = 0;  // with `steady`
  std::uint64_t fromSecond = 0;    // the measurement window's first second from the test's start
};

// A bucket that holds commands, and how many.
using BucketCount = std::pair<std::uint16_t, std::uint64_t>;

// The non-empty buckets of one window's direction, in rising order.
struct BucketCounts {
  const BucketCount* first = nullptr;
  const BucketCount* last = nullptr;
  const BucketCount* begin() const { return first; }
  const BucketCount* end() const { return last; }
  bool empty() const { return first == last; }
};

// One window of the histogram log: its end in ms and where each direction's buckets (reads, writes;
// with "Combine Stats" all commands are the reads' line) lie among the run's `bucketCounts`.
struct LogWindow {
  std::uint64_t endMs = 0;
  std::array<std::size_t, 2> from = {};
  std::array<std::size_t, 2> to = {};
};

struct TimelineFile {
  std::vector<std::string> columns;       // as its "Columns:" line names them
  std::vector<std::vector<Figure>> rows;  // a row a window, "-" absent
};

struct ReportRun {
  std::string base;  // B: every file is B with its own ending
  std::uint32_t resolutionUs = 0;
  bool combineStats = false;
  std::array<DirectionQos, kSides> qos;
  SteadyVerdict steady;
  std::uint64_t windowSeconds = 1;
  std::vector<LogWindow> windows;
  std::vector<BucketCount> bucketCounts;  // every window's, a line after another
  TimelineFile timeline;

  BucketCounts bucketsOf(const LogWindow& window, std::size_t direction) const {
    const BucketCount* counts = bucketCounts.data();
    return {counts + window.from[direction], counts + window.to[direction]};
  }
};

// Where the files of one report are: `argument` is its base B, one of its files (B.qos.json,
// B.clat_hist.log ..., or its data file), or a folder that holds one report. Empty `error` or why
// not.
struct BaseFound {
  std::string base;
  std::string error;
};
BaseFound findReportBase(const std::string& argument);

// The bases of every report in a folder (each B.qos.json), sorted; none when it holds none.
std::vector<std::string> reportBasesIn(const std::string& folder);

struct RunRead {
  ReportRun run;
  std::string error;  // empty when the run was read whole
};
RunRead readReportRun(const std::string& base);
// The same into `run`, whose memory a reader of many reports keeps from one to the next; without
// `timelineRows` the timeline's header alone (its windows' length), for a reader that draws none.
// Empty, or why the report cannot be read.
std::string readReportRun(const std::string& base, ReportRun& run, bool timelineRows);

// The parts, for the tests.
std::string readQos(const std::string& path, std::string_view text, ReportRun& run);
std::string readHistogramLog(const std::string& path, std::string_view text, ReportRun& run);
std::string readTimeline(const std::string& path, std::string_view text, ReportRun& run);

}  // namespace trelvane_report
