// trelvane-report's readers of the agent's files: the histogram log read a word at a time (its runs
// of empty buckets, its short numbers) against the counts written, its refusals, a file mapped
// into memory, and the lab's merge of many drives' windows by the second against a plain sum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "support/scratch_dir.h"
#include "trelvane_report/inputs/report_run.h"
#include "trelvane_report/merge/lab.h"
#include "trelvane_report/os/mapped_file.h"
#include "trelvane_report/page/lab_json.h"

namespace {

namespace fs = std::filesystem;
using trelvane_report::kLatencyBuckets;

struct LogLine {
  std::uint64_t ms;
  unsigned direction;
  std::vector<std::uint64_t> counts;  // all 1,856
};

std::string lineText(const LogLine& line, const char* end = "\n") {
  std::string text = std::to_string(line.ms) + ", " + std::to_string(line.direction) + ", 0";
  for (const std::uint64_t count : line.counts) text += ", " + std::to_string(count);
  return text + end;
}

// The text as the only bytes there are: a read past its end is one past the allocation.
trelvane_report::ReportRun readLog(const std::string& text, std::string& error) {
  const std::vector<char> bytes(text.begin(), text.end());
  trelvane_report::ReportRun run;
  error = trelvane_report::readHistogramLog("P.clat_hist.log", std::string_view(bytes.data(), bytes.size()), run);
  return run;
}

// Lines of every shape of run of empty buckets and of numbers of 1 to 19 digits, seeded.
std::vector<LogLine> variedLines() {
  std::vector<LogLine> lines;
  std::uint64_t state = 12345;
  const auto random = [&state](std::uint64_t below) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (state >> 33) % below;
  };
  const unsigned sharesFilled[] = {0, 1, 3, 10, 50, 90, 100};  // percent of buckets with commands
  std::uint64_t ms = 1000;
  for (unsigned i = 0; i < 60; ++i) {
    LogLine line{ms, i % 2, std::vector<std::uint64_t>(kLatencyBuckets, 0)};
    const unsigned share = sharesFilled[i / 2 % 7];
    for (std::uint64_t& count : line.counts) {
      if (random(100) >= share) continue;
      std::uint64_t digits = 1 + random(19);
      count = 1 + random(9);
      while (--digits > 0) count = count * 10 + random(10);
      if (count > (std::uint64_t{1} << 62)) count = std::uint64_t{1} << 62;
    }
    // The layout's first and last buckets, and the edges of runs of 8 and 16.
    if (i == 7) line.counts[0] = line.counts[15] = line.counts[16] = line.counts[24] = line.counts[1855] = 7;
    lines.push_back(line);
    if (i % 2 == 1) ms += 1000;
  }
  return lines;
}

TEST(HistogramLog, ReadsEveryCountOfLinesOfEveryShape) {
  const std::vector<LogLine> lines = variedLines();
  for (const char* end : {"\n", "\r\n"}) {
    SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
    std::string text;
    for (const LogLine& line : lines) text += lineText(line, end);
    std::string error;
    const trelvane_report::ReportRun run = readLog(text, error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(run.windows.size(), lines.size() / 2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(i);
      const trelvane_report::LogWindow& window = run.windows[i / 2];
      EXPECT_EQ(window.endMs, lines[i].ms);
      std::vector<std::uint64_t> read(kLatencyBuckets, 0);
      for (const trelvane_report::BucketCount& entry : run.bucketsOf(window, lines[i].direction)) {
        read[entry.first] = entry.second;
      }
      EXPECT_EQ(read, lines[i].counts);
    }
  }
}

TEST(HistogramLog, AWindowsLinesShareItsEnd) {
  const auto line = [](std::uint64_t ms, unsigned direction, std::uint64_t count) {
    LogLine made{ms, direction, std::vector<std::uint64_t>(kLatencyBuckets, 0)};
    made.counts[900] = count;
    return lineText(made);
  };
  const struct {
    const char* name;
    std::string text;
    std::vector<std::vector<std::uint64_t>> windows;  // each window's end, reads, writes (bucket 900)
  } cases[] = {
      {"reads and writes",
       line(1000, 0, 1) + line(1000, 1, 2) + line(2000, 0, 3) + line(2000, 1, 4),
       {{1000, 1, 2}, {2000, 3, 4}}},
      {"writes alone", line(1000, 1, 5) + line(2000, 1, 6), {{1000, 0, 5}, {2000, 0, 6}}},
      {"writes first", line(1000, 1, 5) + line(1000, 0, 6), {{1000, 6, 5}}},
      // The last window, cut short by the test's end, ending where the one before it does.
      {"two windows of one end",
       line(3000, 0, 1) + line(3000, 1, 2) + line(3000, 0, 3) + line(3000, 1, 4),
       {{3000, 1, 2}, {3000, 3, 4}}},
      {"an idle window", line(1000, 0, 0) + line(1000, 1, 0) + line(2000, 0, 8), {{1000, 0, 0}, {2000, 8, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const trelvane_report::ReportRun run = readLog(c.text, error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(run.windows.size(), c.windows.size());
    for (std::size_t w = 0; w < c.windows.size(); ++w) {
      EXPECT_EQ(run.windows[w].endMs, c.windows[w][0]);
      for (unsigned direction = 0; direction < 2; ++direction) {
        std::uint64_t count = 0;
        for (const trelvane_report::BucketCount& entry : run.bucketsOf(run.windows[w], direction)) {
          EXPECT_EQ(entry.first, 900);
          count += entry.second;
        }
        EXPECT_EQ(count, c.windows[w][1 + direction]);
      }
    }
  }
}

const char* const kNotALine =
    " is not a histogram log line (ms, direction, block size and counts, \", \" apart): not fio's format as the agent "
    "writes it; name a report's own files";
const char* const kAnotherVersion =
    ", which this version of the agent's files does not have: a file of another version; make the report again with "
    "this version's agent, or use the trelvane-report of its version";

TEST(HistogramLog, RefusesALineOfAnotherLayoutNamingIt) {
  const std::string zeros = [] {
    std::string text;
    for (unsigned i = 0; i < kLatencyBuckets; ++i) text += ", 0";
    return text;
  }();
  const std::string good = "1000, 0, 0" + zeros + "\n";
  const struct {
    const char* name;
    std::string text;
    std::string error;
  } cases[] = {
      {"a letter among the counts", good + "2000, 0, 0, 0, 0, x" + zeros.substr(9) + "\n",
       std::string("P.clat_hist.log: line 2") + kNotALine},
      {"no space after a comma", good + "2000, 0, 0,0" + zeros.substr(3) + "\n",
       std::string("P.clat_hist.log: line 2") + kNotALine},
      {"a count too large", good + "2000, 0, 0, 4611686018427387905" + zeros.substr(3) + "\n",
       std::string("P.clat_hist.log: line 2") + kNotALine},
      {"a count of 20 digits", good + "2000, 0, 0, 10000000000000000000" + zeros.substr(3) + "\n",
       std::string("P.clat_hist.log: line 2") + kNotALine},
      {"a blank line", good + "\n" + good, std::string("P.clat_hist.log: line 2") + kNotALine},
      {"1,855 counts", good + "2000, 0, 0" + zeros.substr(3) + "\n",
       std::string("P.clat_hist.log: line 2 with 1855 bucket counts (this version's layout: 1856)") + kAnotherVersion},
      {"1,857 counts", "1000, 0, 0" + zeros + ", 5\n",
       std::string("P.clat_hist.log: line 1 with 1857 bucket counts (this version's layout: 1856)") + kAnotherVersion},
      {"three fields alone", "1000, 0, 0\n",
       std::string("P.clat_hist.log: line 1 with 0 bucket counts (this version's layout: 1856)") + kAnotherVersion},
      {"direction 2", good + "2000, 2, 0" + zeros + "\n",
       std::string("P.clat_hist.log: line 2 of direction 2 (0 reads, 1 writes)") + kAnotherVersion},
      {"an end before the line above", good + "999, 1, 0" + zeros + "\n",
       "P.clat_hist.log: line 2 ends at 999 ms, before the line above it: not a log the agent wrote; name a report's "
       "own files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    readLog(c.text, error);
    EXPECT_EQ(error, c.error);
  }
}

// Cut at any byte of its last line, a log is one cut short, whatever the reader was in the midst
// of there (a run of empty buckets, a number, a separator).
TEST(HistogramLog, ALogCutAnywhereInALineIsCutShort) {
  LogLine first{1000, 0, std::vector<std::uint64_t>(kLatencyBuckets, 0)};
  LogLine second{1000, 1, std::vector<std::uint64_t>(kLatencyBuckets, 0)};
  for (unsigned b = 300; b < 400; b += 7) second.counts[b] = 123456789012u + b;
  for (unsigned b = 900; b < 1000; ++b) second.counts[b] = b;
  const std::string whole = lineText(first) + lineText(second);
  const std::size_t secondStart = lineText(first).size();
  for (std::size_t size = secondStart + 1; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    std::string error;
    readLog(whole.substr(0, size), error);
    ASSERT_EQ(error,
              "P.clat_hist.log: cut short at line 2 (the file ends inside it): the report that wrote it did not "
              "finish; make the report again");
  }
}

class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override { dir = makeScratchDir("trelvane-report-inputs"); }
  void TearDown() override { fs::remove_all(dir); }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(dir / fs::u8path(name), std::ios::binary) << text;
    return (dir / fs::u8path(name)).u8string();
  }
  fs::path dir;
};

using MappedFileTest = ScratchFolder;

TEST_F(MappedFileTest, MapsAFilesBytesAndRefusesWhatIsNoFile) {
  fs::create_directories(dir / "folder");
  const struct {
    const char* name;
    std::string path;
    bool opens;
    std::string bytes;
  } cases[] = {
      {"a file", write("a.clat_hist.log", "1000, 0, 0\n"), true, "1000, 0, 0\n"},
      {"an empty file", write("empty.clat_hist.log", ""), true, ""},
      {"a name beyond ASCII", write(u8"h\u00f6st-\u6e2c.qos.json", "{}\n"), true, "{}\n"},
      {"a missing file", (dir / "gone.qos.json").u8string(), false, ""},
      {"a folder", (dir / "folder").u8string(), false, ""},
  };
  trelvane_report::MappedFile file;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One object, file after file: each opening takes the place of the last.
    EXPECT_EQ(file.open(c.path), c.opens);
    EXPECT_EQ(std::string(file.data(), file.size()), c.bytes);
  }
}

#if !defined(_WIN32)
TEST_F(MappedFileTest, RefusesAPipeWithoutWaitingForAWriter) {
  const std::string pipe = (dir / "pipe.clat_hist.log").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  trelvane_report::MappedFile file;
  EXPECT_FALSE(file.open(pipe));
}
#endif

// A drive's report of `windows` windows of a second, from second `from` on, written by hand: a
// QoS file, a timeline's header and a histogram log whose window w holds `counts(w)`.
struct HandMadeDrive {
  std::string base;
  std::uint64_t from;
  std::uint64_t windows;
  std::uint64_t lastEndMs;  // the last window's end: cut short by the test's end, or whole
};

const char* const kQos =
    R"({"resolution_us": 1, "combine_stats": false,
 "read": {"count": 1, "mean_exact_ms": 0.1, "stddev_exact_ms": 0, "min_ms": 0.1, "max_exact_ms": 9.0, "percentiles_fine_ms": {"50": 0.1, "90": 0.1, "99": 0.1, "99.9": null, "99.99": null, "99.999": null}},
 "write": {"count": 1, "mean_exact_ms": 0.1, "stddev_exact_ms": 0, "min_ms": 0.1, "max_exact_ms": 9.0, "percentiles_fine_ms": {"50": 0.1, "90": 0.1, "99": 0.1, "99.9": null, "99.99": null, "99.999": null}},
 "all": {"count": 2, "mean_exact_ms": 0.1, "stddev_exact_ms": 0, "min_ms": 0.1, "max_exact_ms": 9.0, "percentiles_fine_ms": {"50": 0.1, "90": 0.1, "99": 0.1, "99.9": null, "99.99": null, "99.999": null}},
 "timeline": {"window_s": 1}}
)";

// Window w's count of bucket b for direction d of drive `drive`: a body, and a tail in some windows.
std::uint64_t handMadeCount(unsigned drive, std::uint64_t w, unsigned d, unsigned b) {
  if (b >= 900 && b < 910) return 100 + drive + (b - 900) * 3 + d;
  if (b == 1200 + drive && (w + d) % 3 == 0) return 1 + w % 4;
  if (b == 1500 && w % 7 == drive % 7) return 2;
  return 0;
}

using LabMerge = ScratchFolder;

// Drives whose windows lie in different seconds (across many of the merge's chunks of seconds),
// read at once: the merged log is every drive's window added to the second it ends in, and each
// drive's p99.9 over time that of its own windows.
TEST_F(LabMerge, TheMergedLogIsEveryDrivesWindowsSummedByTheSecondTheyEndIn) {
  std::vector<trelvane_report::LabHost> hosts;
  std::vector<HandMadeDrive> drives;
  for (unsigned d = 0; d < 24; ++d) {
    const std::string host = "host" + std::to_string(d % 4);
    if (d < 4) {
      fs::create_directories(dir / host);
      hosts.push_back({host, (dir / host).string()});
    }
    // Windows from second 1 to 1+130+..., one drive a longer run (columns of two windows), one
    // cut short 0.5 s into its last window.
    const std::uint64_t from = 1 + d * 9;
    const std::uint64_t windows = d == 5 ? 500 : 130 + d;
    const std::uint64_t lastEndMs = (from + windows - 1) * 1000 - (d == 3 ? 500 : 0);
    const std::string base = (dir / host / ("d" + std::to_string(d))).string();
    drives.push_back({base, from, windows, lastEndMs});
    std::ofstream(base + ".qos.json", std::ios::binary) << kQos;
    std::ofstream(base + ".timeline.dat", std::ios::binary)
        << "# The histogram log's windows: 1 s.\n# Columns: start (s), length (s), Read count, Read p50 (ms), Read "
           "p99 (ms), Read p99.9 (ms), Read max (ms)\n";
    std::ofstream log(base + ".clat_hist.log", std::ios::binary);
    for (std::uint64_t w = 0; w < windows; ++w) {
      for (unsigned direction = 0; direction < 2; ++direction) {
        LogLine line{w + 1 == windows ? lastEndMs : (from + w) * 1000, direction, {}};
        for (unsigned b = 0; b < kLatencyBuckets; ++b) line.counts.push_back(handMadeCount(d, w, direction, b));
        log << lineText(line);
      }
    }
  }
  const trelvane_report::LabRead read = trelvane_report::buildLab(hosts);
  ASSERT_EQ(read.error, "");
  // The plain sum, second by second, and each drive's p99.9 of each column of windows.
  std::map<std::uint64_t, std::vector<std::uint64_t>> seconds;  // reads' counts, then writes'
  for (unsigned d = 0; d < drives.size(); ++d) {
    SCOPED_TRACE(drives[d].base);
    const HandMadeDrive& drive = drives[d];
    const std::uint64_t perColumn = (drive.windows + 359) / 360;
    std::vector<std::uint64_t> expected;
    std::vector<std::uint64_t> column(kLatencyBuckets, 0);
    for (std::uint64_t w = 0; w < drive.windows; ++w) {
      const std::uint64_t endMs = w + 1 == drive.windows ? drive.lastEndMs : (drive.from + w) * 1000;
      std::vector<std::uint64_t>& second = seconds[(endMs + 999) / 1000];
      second.resize(2 * kLatencyBuckets);
      for (unsigned direction = 0; direction < 2; ++direction) {
        for (unsigned b = 0; b < kLatencyBuckets; ++b) {
          second[direction * kLatencyBuckets + b] += handMadeCount(d, w, direction, b);
          column[b] += handMadeCount(d, w, direction, b);
        }
      }
      if ((w + 1) % perColumn == 0 || w + 1 == drive.windows) {
        std::uint64_t total = 0;
        for (const std::uint64_t count : column) total += count;
        const std::uint64_t rank = (total * 999 + 999) / 1000;
        std::uint64_t seen = 0, ns = 0;
        for (unsigned b = 0; b < kLatencyBuckets && ns == 0; ++b) {
          seen += column[b];
          if (seen >= rank) ns = rules::bucketUpperNs(b);
        }
        expected.push_back(ns);
        column.assign(kLatencyBuckets, 0);
      }
    }
    const auto found = std::find_if(read.lab.drives.begin(), read.lab.drives.end(),
                                    [&](const trelvane_report::LabDrive& x) { return x.base == drive.base; });
    ASSERT_NE(found, read.lab.drives.end());
    EXPECT_EQ(found->p99_9OverTimeNs, expected);
  }
  std::string log;
  for (const auto& second : seconds) {
    for (unsigned direction = 0; direction < 2; ++direction) {
      log += std::to_string(second.first * 1000) + ", " + std::to_string(direction) + ", 0";
      for (unsigned b = 0; b < kLatencyBuckets; ++b) {
        log += ", " + std::to_string(second.second[direction * kLatencyBuckets + b]);
      }
      log += "\n";
    }
  }
  EXPECT_TRUE(trelvane_report::mergedLogText(read.lab) == log);
}

}  // namespace
