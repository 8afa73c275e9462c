// The timeline's files, literally, for tests run on a counter the test sets; the plot drawn by the
// real gnuplot, and the histogram log read by fio's own fio-histo-log-pctiles.py.
#include "agent/callbacks.h"
#include "report/files/timeline_files.h"
#include "report/files/histogram_log_file.h"
#include "report/files/qos_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capture/drive_timing.h"
#include "support/agent_host.h"
#include "support/gnuplot_check.h"
#include "support/scratch_dir.h"
#include "support/test_counter.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMHz10 = 10000000;

// The timeline's script for a data file at `dataPath`, in the POSIX style.
std::string timelinePlot(const histogram::HistogramConfig& config, const histogram::DriveTiming& drive,
                         const std::string& dataPath) {
  histogram::ReportModel model = histogram::buildReportModel(drive, config);
  model.names.timelineData = dataPath;
  return histogram::renderTimelinePlot(model, histogram::PlatformStyle::Posix);
}

struct Command {
  std::uint64_t at;  // the counter while it completes
  std::uint64_t ticks;
  bool read;
};

class TimelineFiles : public ::testing::Test, public InProcessHost {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(registerAll());
    set("Datafile Path", (dir / "run.dat").string());
  }
  void TearDown() override { fs::remove_all(dir); }

  void run(const std::vector<Command>& commands, std::uint64_t endAt) {
    drive->counterFrequency = kMHz10;
    counter.set(commands.empty() ? 0 : commands.front().at);
    ASSERT_EQ(histogram::onTestStart(&context, config, drive), 0);
    counter.attach(*drive);
    unsigned long long op = histogram::WARMUP_OPS;
    testing::internal::CaptureStdout();
    for (std::size_t k = 0; k < commands.size(); ++k) {
      counter.set(commands[k].at);
      ASSERT_EQ(complete(++op, commands[k].ticks, commands[k].read), 0);
    }
    testing::internal::GetCapturedStdout();
    counter.set(endAt);
    histogram::finishTimeline(*drive);
    histogram::stopWatchingClock(*drive);
  }

  // Second 0: 1000 reads of 100 us and 1000 writes of 50 us; second 1: 2000 reads of 2 ms and one
  // write of 7 ms; then a read of 0.3 ms every 0.5 ms until the test ends at 2.25 s.
  std::vector<Command> sample() const {
    std::vector<Command> commands;
    for (std::uint64_t i = 0; i < 2000; ++i) commands.push_back({i * 4000, i % 2 == 0 ? 1000u : 500u, i % 2 == 0});
    for (std::uint64_t i = 0; i < 2000; ++i) commands.push_back({kMHz10 + i * 5000, 20000, true});
    commands.push_back({kMHz10 + 9000000, 70000, false});
    for (std::uint64_t i = 0; i < 500; ++i) commands.push_back({2 * kMHz10 + i * 5000, 3000, true});
    return commands;
  }

  std::string logText() const {
    const fs::path path = dir / "run.clat_hist.log";
    std::FILE* file = std::fopen(path.string().c_str(), "w");
    histogram::renderHistogramLog(histogram::buildReportModel(*drive, *config), file);
    std::fclose(file);
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  const fs::path dir = makeScratchDir("timeline_files");
  TestCounter counter;
};

const char* const kHeader =
    "# Command completion times over the test: windows of 1 s of the counter's time from the test's first counted\n"
    "# command. p50, p99 and p99.9 below 2 s are the upper edges of a window's buckets (fio's histogram-log layout,\n"
    "# 64 to each doubling of time): at most 1/64 (1.6 %) above the true time from 64 ns on, and at most 1 ns above\n"
    "# it below 128 ns (1 ns reads 2 ns); from 2 s on they are exact, the long times the agent keeps. max is exact.\n"
    "# \"-\": too few commands in the window for that percentile.\n"
    "# The histogram log's windows: 1 s.\n";

TEST_F(TimelineFiles, TheDataFileHasARowAWindowAndMarksTheLastOne) {
  ASSERT_NO_FATAL_FAILURE(run(sample(), 2 * kMHz10 + kMHz10 / 4));
  EXPECT_EQ(histogram::renderTimelineData(histogram::buildReportModel(*drive, *config)),
            std::string(kHeader) +
                "# The last window is cut short by the test's end: it lasted 0.250000 s.\n"
                "# Columns: start (s), length (s), Read count, Read p50 (ms), Read p99 (ms), Read p99.9 (ms), Read max "
                "(ms), Write count, Write p50 (ms), Write p99 (ms), Write p99.9 (ms), Write max (ms)\n"
                "0 1 1000 0.100000 0.100000 0.100000 0.100000 1000 0.050000 0.050000 0.050000 0.050000\n"
                "1 1 2000 2.000000 2.000000 2.000000 2.000000 1 - - - 7.000000\n"
                "2 0.250000 500 0.300000 0.300000 - 0.300000 0 - - - -\n");
  set("Combine Stats", "true");
  ASSERT_NO_FATAL_FAILURE(run(sample(), 2 * kMHz10 + kMHz10 / 4));
  EXPECT_EQ(
      histogram::renderTimelineData(histogram::buildReportModel(*drive, *config)),
      std::string(kHeader) +
          "# The last window is cut short by the test's end: it lasted 0.250000 s.\n"
          "# Columns: start (s), length (s), All count, All p50 (ms), All p99 (ms), All p99.9 (ms), All max (ms)\n"
          "0 1 2000 0.050176 0.100000 0.100000 0.100000\n"
          "1 1 2001 2.015232 2.015232 2.015232 7.000000\n"
          "2 0.250000 500 0.300000 0.300000 - 0.300000\n");
}

// Reads only. Second 0: 1000 of 17.1 s and one of 60 s; second 1: 500 of 1 ms and 500 of 2.5 s;
// then 990 of 1 ms and ten of 3.0 s down to 2.1 s until the test ends at 2.5 s.
std::vector<Command> longTimesSample() {
  std::vector<Command> commands;
  for (std::uint64_t i = 0; i < 1001; ++i) commands.push_back({i * 1000, i < 1000 ? 171000000u : 600000000u, true});
  for (std::uint64_t i = 0; i < 1000; ++i)
    commands.push_back({kMHz10 + i * 1000, i % 2 == 0 ? 10000u : 25000000u, true});
  for (std::uint64_t i = 0; i < 1000; ++i) {
    commands.push_back({2 * kMHz10 + i * 1000, i < 990 ? 10000u : 30000000u - (i - 990) * 1000000u, true});
  }
  return commands;
}

// From 2 s on a window's percentile is its command's own time, not its bucket's edge (2.919 s for
// 2.9 s), nor the maximum for the bucket from 17.046 s on; and the whole test's the same.
TEST_F(TimelineFiles, PercentilesOfLongTimesAreTheirCommandsTimes) {
  ASSERT_NO_FATAL_FAILURE(run(longTimesSample(), 2 * kMHz10 + kMHz10 / 2));
  const histogram::ReportModel model = histogram::buildReportModel(*drive, *config);
  EXPECT_EQ(histogram::renderTimelineData(model),
            std::string(kHeader) +
                "# The last window is cut short by the test's end: it lasted 0.500000 s.\n"
                "# Columns: start (s), length (s), Read count, Read p50 (ms), Read p99 (ms), Read p99.9 (ms), Read max "
                "(ms), Write count, Write p50 (ms), Write p99 (ms), Write p99.9 (ms), Write max (ms)\n"
                "0 1 1001 17100.000000 17100.000000 17100.000000 60000.000000 0 - - - -\n"
                "1 1 1000 1.007616 2500.000000 2500.000000 2500.000000 0 - - - -\n"
                "2 0.500000 1000 1.007616 1.007616 2900.000000 3000.000000 0 - - - -\n");
  // The writes have no command: no mean and no deviation.
  EXPECT_EQ(
      histogram::renderQosJson(model),
      "{\"resolution_us\": 100, \"combine_stats\": false,\n"
      " \"read\": {\"count\": 3001, \"mean_ms\": 6143.6154615128289, \"stddev_ms\": 7872.5488177219659, "
      "\"mean_exact_ms\": 6143.6154615128289, \"stddev_exact_ms\": 7872.5488177218813, \"min_ms\": 1.000, "
      "\"max_ms\": 60000.000,\n"
      "   \"max_exact_ms\": 60000.000000, \"percentiles_fine_ms\": {\"50\": 2500.000000, \"90\": 17100.000000, "
      "\"99\": 17100.000000, \"99.9\": 17100.000000, \"99.99\": null, \"99.999\": null},\n"
      "   \"percentiles_fine_fio_ms\": {\"1\": 1.007616, \"5\": 1.007616, \"10\": 1.007616, \"20\": 1.007616, \"30\": 1.007616, \"40\": 1.007616, \"50\": 2500.000000, \"60\": 2500.000000, \"70\": 17100.000000, "
      "\"80\": 17100.000000, \"90\": 17100.000000, \"95\": 17100.000000, \"99\": 17100.000000, \"99.5\": 17100.000000, \"99.9\": 17100.000000, \"99.95\": 17100.000000, \"99.99\": null, \"99.999\": null},\n"
      "   \"percentiles_ms\": {\"50\": 2500.000, \"90\": 17100.000, \"99\": 17100.000, \"99.9\": 17100.000, "
      "\"99.99\": null, \"99.999\": null}},\n"
      " \"write\": {\"count\": 0, \"mean_ms\": null, \"stddev_ms\": null, \"mean_exact_ms\": null, "
      "\"stddev_exact_ms\": null, \"min_ms\": null, \"max_ms\": null,\n"
      "   \"max_exact_ms\": null, \"percentiles_fine_ms\": {\"50\": null, \"90\": null, \"99\": null, \"99.9\": null, "
      "\"99.99\": null, \"99.999\": null},\n"
      "   \"percentiles_fine_fio_ms\": {\"1\": null, \"5\": null, \"10\": null, \"20\": null, \"30\": null, \"40\": null, \"50\": null, \"60\": null, \"70\": null, "
      "\"80\": null, \"90\": null, \"95\": null, \"99\": null, \"99.5\": null, \"99.9\": null, \"99.95\": null, \"99.99\": null, \"99.999\": null},\n"
      "   \"percentiles_ms\": {\"50\": null, \"90\": null, \"99\": null, \"99.9\": null, \"99.99\": null, "
      "\"99.999\": null}},\n"
      " \"all\": {\"count\": 3001, \"mean_ms\": 6143.6154615128289, \"stddev_ms\": 7872.5488177219659, "
      "\"mean_exact_ms\": 6143.6154615128289, \"stddev_exact_ms\": 7872.5488177218813, \"min_ms\": 1.000, "
      "\"max_ms\": 60000.000,\n"
      "   \"max_exact_ms\": 60000.000000, \"percentiles_fine_ms\": {\"50\": 2500.000000, \"90\": 17100.000000, "
      "\"99\": 17100.000000, \"99.9\": 17100.000000, \"99.99\": null, \"99.999\": null},\n"
      "   \"percentiles_fine_fio_ms\": {\"1\": 1.007616, \"5\": 1.007616, \"10\": 1.007616, \"20\": 1.007616, \"30\": 1.007616, \"40\": 1.007616, \"50\": 2500.000000, \"60\": 2500.000000, \"70\": 17100.000000, "
      "\"80\": 17100.000000, \"90\": 17100.000000, \"95\": 17100.000000, \"99\": 17100.000000, \"99.5\": 17100.000000, \"99.9\": 17100.000000, \"99.95\": 17100.000000, \"99.99\": null, \"99.999\": null},\n"
      "   \"percentiles_ms\": {\"50\": 2500.000, \"90\": 17100.000, \"99\": 17100.000, \"99.9\": 17100.000, "
      "\"99.99\": null, \"99.999\": null}},\n"
      " \"steady_state\": [],\n"
      " \"timeline\": {\"window_s\": 1, \"windows\": 3, \"histogram_log_window_s\": 1,\n"
      "   \"read\": {\"worst_p99_9_ms\": 17100.000000, \"worst_p99_9_at_s\": 0, \"worst_max_ms\": 60000.000000, "
      "\"worst_max_at_s\": 0},\n"
      "   \"write\": {\"worst_p99_9_ms\": null, \"worst_p99_9_at_s\": null, \"worst_max_ms\": null, "
      "\"worst_max_at_s\": null}}}\n");

  // With "Combine Stats" a window's long times are both sides': 1000 reads of 17.1 s and a write
  // of 60 s; then 990 writes of 1 ms and reads of 3.0 s down to 2.1 s.
  set("Combine Stats", "true");
  std::vector<Command> mixed;
  for (std::uint64_t i = 0; i < 1001; ++i) mixed.push_back({i * 1000, i < 1000 ? 171000000u : 600000000u, i < 1000});
  for (std::uint64_t i = 0; i < 1000; ++i) {
    mixed.push_back({kMHz10 + i * 1000, i < 990 ? 10000u : 30000000u - (i - 990) * 1000000u, i >= 990});
  }
  ASSERT_NO_FATAL_FAILURE(run(mixed, 2 * kMHz10 + kMHz10 / 2));
  EXPECT_EQ(
      histogram::renderTimelineData(histogram::buildReportModel(*drive, *config)),
      std::string(kHeader) +
          "# The last window is cut short by the test's end: it lasted 0.500000 s.\n"
          "# Columns: start (s), length (s), All count, All p50 (ms), All p99 (ms), All p99.9 (ms), All max (ms)\n"
          "0 1 1001 17100.000000 17100.000000 17100.000000 60000.000000\n"
          "1 1 1000 1.007616 1.007616 2900.000000 3000.000000\n"
          "2 0.500000 0 - - - -\n");
}

// Each second's reads: how many, all of one time in ticks at 10 MHz.
struct Second {
  std::uint64_t commands;
  std::uint64_t ticks;
};
std::vector<Command> secondsOf(const std::vector<Second>& seconds) {
  std::vector<Command> commands;
  for (std::uint64_t s = 0; s < seconds.size(); ++s) {
    for (std::uint64_t i = 0; i < seconds[s].commands; ++i)
      commands.push_back({s * kMHz10 + i * (kMHz10 / (seconds[s].commands + 1)), seconds[s].ticks, true});
  }
  return commands;
}

// Steady state over rounds of the timeline's seconds: the first 5 rounds whose IOPS and p99.9 both
// range within 20 % of their mean and trend by at most 10 % of it across them.
TEST_F(TimelineFiles, SteadyStateIsTheFirstFiveRoundsWhoseIopsAndP999HoldStill) {
  const Second ramp[] = {{2000, 3000}, {1500, 2000}, {1200, 1000}};
  const struct Case {
    const char* name;
    std::vector<Second> seconds;
    bool steady;
    std::uint64_t from;
  } cases[] = {
      // 1200 then 1000 a second ranges within 20 % but falls by 16 % across the rounds: from 3 s on.
      {"a ramp, then steady",
       {ramp[0],
        ramp[1],
        ramp[2],
        {1000, 1000},
        {1000, 1000},
        {1000, 1000},
        {1000, 1000},
        {1000, 1000},
        {1000, 1000},
        {1000, 1000}},
       true,
       3},
      {"IOPS that never settle",
       {{1000, 1000}, {2000, 1000}, {1000, 1000}, {2000, 1000}, {1000, 1000}, {2000, 1000}, {1000, 1000}},
       false,
       0},
      // Steady IOPS, but a p99.9 that doubles every other second.
      {"a tail that never settles",
       {{1000, 1000}, {1000, 2000}, {1000, 1000}, {1000, 2000}, {1000, 1000}, {1000, 2000}, {1000, 1000}},
       false,
       0},
      // A round of fewer than 1000 commands has no p99.9 to hold steady.
      {"too few commands for a p99.9", {{999, 1000}, {999, 1000}, {999, 1000}, {999, 1000}, {999, 1000}}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(run(secondsOf(c.seconds), c.seconds.size() * kMHz10));
    const histogram::ReportModel model = histogram::buildReportModel(*drive, *config);
    ASSERT_EQ(model.steady.size(), 1u);
    const histogram::SteadyRounds& v = model.steady[0];
    EXPECT_EQ(v.roundSeconds, 1u);
    EXPECT_EQ(v.rounds, c.seconds.size());
    EXPECT_EQ(v.steady, c.steady);
    if (c.steady) {
      EXPECT_EQ(v.fromSecond, c.from);
      EXPECT_EQ(v.toSecond, c.from + 5);
      EXPECT_EQ(v.iops, 1000.0);
      EXPECT_EQ(v.p999Ns, 100000u);  // its bucket's upper edge, 100.352 us, down to the longest command
    }
  }
  ASSERT_NO_FATAL_FAILURE(run(secondsOf(cases[0].seconds), 10 * kMHz10));
  const histogram::ReportModel model = histogram::buildReportModel(*drive, *config);
  const std::string table = histogram::renderQosTable(model);
  EXPECT_EQ(table.substr(table.find("\nSteady state")),
            "\nSteady state of all commands: 5 rounds whose IOPS and p99.9 each range within 20 % of their mean and "
            "whose\n"
            "least-squares line moves by at most 10 % of it across them (SNIA PTS's rule).\n"
            "rounds of 1 s (10): steady from 3 s to 8 s, 1000.0 IOPS, p99.9 0.100000 ms\n");
  const std::string json = histogram::renderQosJson(model);
  EXPECT_NE(json.find(",\n \"steady_state\": [{\"round_s\": 1, \"rounds\": 10, \"steady\": true, \"from_s\": 3, "
                      "\"to_s\": 8, \"iops\": 1000.0, \"p99_9_ms\": 0.100000}],\n \"timeline\": {"),
            std::string::npos)
      << json;
}

TEST_F(TimelineFiles, ATestThatCountedNothingSaysSo) {
  ASSERT_NO_FATAL_FAILURE(run({}, kMHz10));
  EXPECT_EQ(histogram::renderTimelineData(histogram::buildReportModel(*drive, *config)),
            std::string(kHeader) +
                "# Columns: start (s), length (s), Read count, Read p50 (ms), Read p99 (ms), Read p99.9 (ms), Read max "
                "(ms), Write count, Write p50 (ms), Write p99 (ms), Write p99.9 (ms), Write max (ms)\n"
                "# No commands counted\n");
  EXPECT_EQ(logText(), "");
  EXPECT_EQ(timelinePlot(*config, *drive, "/r/run.timeline.dat"),
            "reset\n"
            "set title \"Drive Command Completion Over Time\"\n"
            "plot [0:1] [0:1] NaN with dots title 'No commands counted'\n");
}

// The IOPS above, then a panel of percentiles for each direction, one colour for each percentile in
// every panel, all on one range from half the lowest time (0.05 ms) to twice the highest (7 ms).
TEST_F(TimelineFiles, ThePlotDrawsIopsAboveAndAPanelOfPercentilesForEachDirection) {
  ASSERT_NO_FATAL_FAILURE(run(sample(), 2 * kMHz10 + kMHz10 / 4));
  const std::string data = "'/r/it''s.timeline.dat'";
  const std::string start =
      "reset\n"
      "set datafile missing \"-\"\n"
      "set xrange [0:2.250000]\n"
      "set grid\n"
      "set key outside right top\n"
      "set lmargin 12\n"
      "set rmargin 18\n";
  EXPECT_EQ(
      timelinePlot(*config, *drive, "/r/it's.timeline.dat"),
      start +
          "set multiplot layout 3,1 title \"Drive Command Completion Over Time\"\n"
          "set ylabel \"Commands per Second\"\n"
          "set yrange [0:*]\n"
          "set offsets 0, 0, graph 0.1, 0\n"
          "set format x \"\"\n"
          "plot " +
          data +
          " using 1:($3/$2):2:(0) with vectors nohead linewidth 2 linecolor rgb \"#000000\" title 'Read IOPS', \\\n"
          "     " +
          data +
          " using 1:($8/$2):2:(0) with vectors nohead linewidth 2 linecolor rgb \"#8c8c8c\" title 'Write IOPS'\n"
          "set logscale y\n"
          "set yrange [0.025:14]\n"
          "set format y \"%g\"\n"
          "set ylabel \"Read Time (ms)\"\n"
          "plot " +
          data +
          " using 1:4:2:(0) with vectors nohead linewidth 2 linecolor rgb \"#1f77b4\" title 'Read p50', \\\n"
          "     " +
          data +
          " using 1:5:2:(0) with vectors nohead linewidth 2 linecolor rgb \"#2ca02c\" title 'Read p99', \\\n"
          "     " +
          data +
          " using 1:6:2:(0) with vectors nohead linewidth 2 linecolor rgb \"#ff7f0e\" title 'Read p99.9', \\\n"
          "     " +
          data +
          " using 1:7:2:(0) with vectors nohead linewidth 2 linecolor rgb \"#d62728\" title 'Read max'\n"
          "set xlabel \"Seconds From the Test's Start\"\n"
          "set format x \"%g\"\n"
          "set ylabel \"Write Time (ms)\"\n"
          "plot " +
          data +
          " using 1:9:2:(0) with vectors nohead linewidth 2 linecolor rgb \"#1f77b4\" title 'Write p50', \\\n"
          "     " +
          data +
          " using 1:10:2:(0) with vectors nohead linewidth 2 linecolor rgb \"#2ca02c\" title 'Write p99', \\\n"
          "     " +
          data +
          " using 1:11:2:(0) with vectors nohead linewidth 2 linecolor rgb \"#ff7f0e\" title 'Write p99.9', \\\n"
          "     " +
          data +
          " using 1:12:2:(0) with vectors nohead linewidth 2 linecolor rgb \"#d62728\" title 'Write max'\n"
          "unset multiplot\n");
  // All commands in one panel; the lowest time is all commands' p50 of second 0, 0.050176 ms.
  set("Combine Stats", "true");
  ASSERT_NO_FATAL_FAILURE(run(sample(), 2 * kMHz10 + kMHz10 / 4));
  EXPECT_EQ(timelinePlot(*config, *drive, "/r/it's.timeline.dat"),
            start +
                "set multiplot layout 2,1 title \"Drive Command Completion Over Time\"\n"
                "set ylabel \"Commands per Second\"\n"
                "set yrange [0:*]\n"
                "set offsets 0, 0, graph 0.1, 0\n"
                "set format x \"\"\n"
                "plot " +
                data +
                " using 1:($3/$2):2:(0) with vectors nohead linewidth 2 linecolor rgb \"#000000\" title 'All IOPS'\n"
                "set logscale y\n"
                "set yrange [0.025088:14]\n"
                "set format y \"%g\"\n"
                "set xlabel \"Seconds From the Test's Start\"\n"
                "set format x \"%g\"\n"
                "set ylabel \"Completion Time (ms)\"\n"
                "plot " +
                data +
                " using 1:4:2:(0) with vectors nohead linewidth 2 linecolor rgb \"#1f77b4\" title 'All p50', \\\n"
                "     " +
                data +
                " using 1:5:2:(0) with vectors nohead linewidth 2 linecolor rgb \"#2ca02c\" title 'All p99', \\\n"
                "     " +
                data +
                " using 1:6:2:(0) with vectors nohead linewidth 2 linecolor rgb \"#ff7f0e\" title 'All p99.9', \\\n"
                "     " +
                data +
                " using 1:7:2:(0) with vectors nohead linewidth 2 linecolor rgb \"#d62728\" title 'All max'\n"
                "unset multiplot\n");
}

// Real gnuplot draws each variant without a word: both directions, all commands, one direction
// alone with percentiles too few for p99.9 in every window, and none.
TEST_F(TimelineFiles, GnuplotDrawsEachVariantWithoutAWarning) {
  struct Case {
    const char* name;
    bool combine;
    std::vector<Command> commands;
  };
  std::vector<Command> fewWrites;
  for (std::uint64_t i = 0; i < 50; ++i) fewWrites.push_back({i * 300000, 2000 + i * 100, false});
  // Commands of no tick: no time above 0 for a log axis; and reads of none beside writes of 1 ms.
  std::vector<Command> instant;
  std::vector<Command> instantReads;
  for (std::uint64_t i = 0; i < 300; ++i) {
    instant.push_back({i * 100000, 0, i % 3 != 0});
    instantReads.push_back({i * 100000, i % 3 != 0 ? 0u : 10000u, i % 3 != 0});
  }
  // Two minutes, a window every second, reads and writes of times that rise.
  std::vector<Command> long_;
  for (std::uint64_t i = 0; i < 2400; ++i) long_.push_back({i * (kMHz10 / 20), 500 + i * 10, i % 2 == 0});
  const Case cases[] = {{"both", false, sample()},           {"all", true, sample()},
                        {"few writes", false, fewWrites},    {"none", false, {}},
                        {"no time above 0", false, instant}, {"reads of no time", false, instantReads},
                        {"two minutes", false, long_}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set("Combine Stats", c.combine ? "true" : "false");
    ASSERT_NO_FATAL_FAILURE(run(c.commands, 3 * kMHz10 + kMHz10 / 4));
    const fs::path dataPath = dir / "run.timeline.dat";
    std::ofstream(dataPath, std::ios::binary)
        << histogram::renderTimelineData(histogram::buildReportModel(*drive, *config));
    EXPECT_EQ(gnuplotRenders(timelinePlot(*config, *drive, dataPath.string()), dir / "render"), "");
  }
}

TEST_F(TimelineFiles, TheHistogramLogHasALineAWindowAndDirection) {
  ASSERT_NO_FATAL_FAILURE(run(sample(), 2 * kMHz10 + kMHz10 / 4));
  std::istringstream lines(logText());
  std::vector<std::string> starts;
  std::string line;
  std::vector<std::uint64_t> totals;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string field;
    std::vector<std::uint64_t> numbers;
    while (std::getline(fields, field, ',')) numbers.push_back(std::stoull(field));
    ASSERT_EQ(numbers.size(), 3u + 1856u) << line.substr(0, 40);
    starts.push_back(std::to_string(numbers[0]) + " " + std::to_string(numbers[1]) + " " + std::to_string(numbers[2]));
    std::uint64_t total = 0;
    for (std::size_t i = 3; i < numbers.size(); ++i) total += numbers[i];
    totals.push_back(total);
  }
  // Milliseconds at each window's end, the direction (0 reads, 1 writes), block size 0.
  EXPECT_EQ(starts, (std::vector<std::string>{"1000 0 0", "1000 1 0", "2000 0 0", "2000 1 0", "2250 0 0", "2250 1 0"}));
  EXPECT_EQ(totals, (std::vector<std::uint64_t>{1000, 1000, 2000, 1, 500, 0}));
}

// fio's own reader of histogram logs takes the file, and finds the windows' medians within the
// buckets' bound. Debian's fio package ships it gzipped in its documentation.
TEST_F(TimelineFiles, FiosHistogramLogScriptReadsTheLog) {
  const fs::path gzipped = "/usr/share/doc/fio/fio-histo-log-pctiles.py.gz";
  if (!fs::exists(gzipped)) GTEST_SKIP() << "no " << gzipped << ": install fio (scripts/install-deps) to run this test";
  // Whole windows: the script takes every record for one of log_hist_msec.
  ASSERT_NO_FATAL_FAILURE(run(sample(), 3 * kMHz10));
  logText();
  const fs::path script = dir / "fio-histo-log-pctiles.py";
  const fs::path output = dir / "pctiles.txt";
  const std::string command = "gzip -dc '" + gzipped.string() + "' > '" + script.string() + "' && python3 '" +
                              script.string() + "' --percentiles 50 --output-unit usec '" +
                              (dir / "run.clat_hist.log").string() + "' > '" + output.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << std::ifstream(output).rdbuf();
  std::ifstream in(output);
  std::string line;
  bool header = false;
  std::vector<std::vector<std::string>> rows;
  while (std::getline(in, line)) {
    if (line.rfind("msec-since-start", 0) == 0) {
      header = true;
      continue;
    }
    if (!header) continue;
    std::vector<std::string> fields;
    std::istringstream split(line);
    std::string field;
    while (std::getline(split, field, ','))
      fields.push_back(field.substr(field.find_first_not_of(' ') == std::string::npos ? field.size()
                                                                                      : field.find_first_not_of(' ')));
    rows.push_back(fields);
  }
  ASSERT_TRUE(header);
  // A row a second: the commands of both directions, and their median in microseconds.
  struct Expected {
    const char* ms;
    const char* samples;
    double medianUs;
  };
  const Expected expected[] = {{"1000", "2000", 75.0}, {"2000", "2001", 2000.0}, {"3000", "500", 300.0}};
  std::size_t found = 0;
  for (const Expected& e : expected) {
    for (const auto& row : rows) {
      if (row.size() < 3 || row[0] != e.ms) continue;
      ++found;
      EXPECT_EQ(row[1], e.samples) << e.ms;
      const double median = std::stod(row[2]);
      // Reads of 100 us and writes of 50 us, half each: the script's median lies between them.
      if (e.medianUs == 75.0) {
        EXPECT_GE(median, 50.0 * 0.98);
        EXPECT_LE(median, 100.0 * 1.02);
      } else {
        EXPECT_NEAR(median, e.medianUs, e.medianUs * 0.02);
      }
    }
  }
  EXPECT_EQ(found, 3u);
}

// fio's tool reads every log: a test shorter than a millisecond (a fast replay's), one cut short
// within a second, and the logs of several drives merged.
TEST_F(TimelineFiles, FiosHistogramLogScriptReadsEveryLog) {
  const fs::path gzipped = "/usr/share/doc/fio/fio-histo-log-pctiles.py.gz";
  if (!fs::exists(gzipped)) GTEST_SKIP() << "no " << gzipped << ": install fio (scripts/install-deps) to run this test";
  const fs::path script = dir / "fio-histo-log-pctiles.py";
  ASSERT_EQ(std::system(("gzip -dc '" + gzipped.string() + "' > '" + script.string() + "'").c_str()), 0);
  const auto logOf = [&](const std::vector<Command>& commands, std::uint64_t endAt, const std::string& name) {
    run(commands, endAt);
    const fs::path path = dir / name;
    std::FILE* file = std::fopen(path.string().c_str(), "w");
    histogram::renderHistogramLog(histogram::buildReportModel(*drive, *config), file);
    std::fclose(file);
    return path;
  };
  std::vector<Command> fast;  // 300 commands within 0.4 ms
  for (std::uint64_t i = 0; i < 300; ++i) fast.push_back({i * 13, 200 + i, i % 2 == 0});
  std::vector<Command> short1;  // 0.6 s
  for (std::uint64_t i = 0; i < 600; ++i) short1.push_back({i * 10000, 900, true});
  const fs::path fastLog = logOf(fast, 4000, "fast.log");
  const fs::path shortLog = logOf(short1, 6000000, "short.log");
  const fs::path wholeLog = logOf(sample(), 3 * kMHz10, "whole.log");
  EXPECT_EQ(std::ifstream(fastLog).get(), '1') << "a window of 0.4 ms ends at 1 ms";
  const struct {
    const char* name;
    std::vector<fs::path> logs;
    std::uint64_t samples;  // in the first row the script gives
  } cases[] = {
      {"a test of 0.4 ms", {fastLog}, 300},
      {"a test of 0.6 s", {shortLog}, 600},
      {"logs of three drives merged", {fastLog, shortLog, wholeLog}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path output = dir / "pctiles.txt";
    std::string command = "python3 '" + script.string() + "'";
    for (const fs::path& log : c.logs) command += " '" + log.string() + "'";
    command += " --percentiles 50 > '" + output.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << std::ifstream(output).rdbuf();
    std::ifstream in(output);
    std::string line;
    bool header = false, row = false;
    while (std::getline(in, line)) {
      if (line.rfind("msec-since-start", 0) == 0) {
        header = true;
      } else if (header && !row && line.find(',') != std::string::npos) {
        row = true;
        if (c.samples > 0) {
          std::istringstream fields(line);
          std::string ms, samples;
          std::getline(fields, ms, ',');
          std::getline(fields, samples, ',');
          EXPECT_EQ(std::stoull(samples), c.samples) << line;
        }
      }
    }
    EXPECT_TRUE(header && row);
  }
}

}  // namespace
