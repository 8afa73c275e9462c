// The QoS files' text, literally, for hand-made drives.
#include "report/files/qos_files.h"

#include <gtest/gtest.h>

#include <string>

#include "report/model/histogram_view.h"
#include "report/sample_record.h"

namespace {

TEST(QosJson, HoldsEachDirectionAndBoth) {
  const SampleRecord record;
  EXPECT_EQ(
      histogram::renderQosJson(histogram::buildReportModel(record.drive, record.config)),
      "{\"resolution_us\": 100, \"combine_stats\": false,\n"
      " \"read\": {\"count\": 4, \"mean_ms\": 1.25, \"stddev_ms\": 0.5, \"mean_exact_ms\": 1.29, "
      "\"stddev_exact_ms\": 0.48062459362791665, \"min_ms\": 1.000, \"max_ms\": 2.100,\n"
      "   \"max_exact_ms\": 2.010000, \"percentiles_fine_ms\": {\"50\": 1.064960, \"90\": null, \"99\": null, "
      "\"99.9\": null, \"99.99\": null, \"99.999\": null},\n"
      "   \"percentiles_fine_fio_ms\": {\"1\": 1.024000, \"5\": 1.024000, \"10\": 1.024000, \"20\": 1.024000, \"30\": 1.064960, \"40\": 1.064960, \"50\": 1.064960, \"60\": 1.081344, \"70\": 1.081344, "
      "\"80\": null, \"90\": null, \"95\": null, \"99\": null, \"99.5\": null, \"99.9\": null, \"99.95\": null, \"99.99\": null, \"99.999\": null},\n"
      "   \"percentiles_ms\": {\"50\": 1.100, \"90\": null, \"99\": null, \"99.9\": null, \"99.99\": null, "
      "\"99.999\": null}},\n"
      " \"write\": {\"count\": 3, \"mean_ms\": 834.0, \"stddev_ms\": 1442.7984093420675, "
      "\"mean_exact_ms\": 834.02333333333331, \"stddev_exact_ms\": 1442.7781969635296, \"min_ms\": 0.500, "
      "\"max_ms\": 2500.000,\n"
      "   \"max_exact_ms\": 2500.000000, \"percentiles_fine_ms\": {\"50\": 1.523712, \"90\": null, \"99\": null, "
      "\"99.9\": null, \"99.99\": null, \"99.999\": null},\n"
      "   \"percentiles_fine_fio_ms\": {\"1\": 0.557056, \"5\": 0.557056, \"10\": 0.557056, \"20\": 0.557056, \"30\": 0.557056, \"40\": 1.523712, \"50\": 1.523712, \"60\": 1.523712, \"70\": null, "
      "\"80\": null, \"90\": null, \"95\": null, \"99\": null, \"99.5\": null, \"99.9\": null, \"99.95\": null, \"99.99\": null, \"99.999\": null},\n"
      "   \"percentiles_ms\": {\"50\": 1.600, \"90\": null, \"99\": null, \"99.9\": null, \"99.99\": null, "
      "\"99.999\": null}},\n"
      " \"all\": {\"count\": 7, \"mean_ms\": 358.14285714285717, \"stddev_ms\": 944.47034161506417, "
      "\"mean_exact_ms\": 358.17571428571426, \"stddev_exact_ms\": 944.45584563911973, \"min_ms\": "
      "0.500, \"max_ms\": 2500.000,\n"
      "   \"max_exact_ms\": 2500.000000, \"percentiles_fine_ms\": {\"50\": 1.081344, \"90\": null, \"99\": null, "
      "\"99.9\": null, \"99.99\": null, \"99.999\": null},\n"
      "   \"percentiles_fine_fio_ms\": {\"1\": 0.557056, \"5\": 0.557056, \"10\": 0.557056, \"20\": 1.024000, \"30\": 1.064960, \"40\": 1.064960, \"50\": 1.081344, \"60\": 1.523712, \"70\": 1.523712, "
      "\"80\": 2.015232, \"90\": null, \"95\": null, \"99\": null, \"99.5\": null, \"99.9\": null, \"99.95\": null, \"99.99\": null, \"99.999\": null},\n"
      "   \"percentiles_ms\": {\"50\": 1.100, \"90\": null, \"99\": null, \"99.9\": null, \"99.99\": null, "
      "\"99.999\": null}},\n"
      " \"steady_state\": [],\n"
      " \"timeline\": {\"window_s\": 1, \"windows\": 0, \"histogram_log_window_s\": 1,\n"
      "   \"read\": {\"worst_p99_9_ms\": null, \"worst_p99_9_at_s\": null, \"worst_max_ms\": null, \"worst_max_at_s\": null},\n"
      "   \"write\": {\"worst_p99_9_ms\": null, \"worst_p99_9_at_s\": null, \"worst_max_ms\": null, \"worst_max_at_s\": null}}}\n");
}

TEST(QosJson, NoCommandsHaveNoTimes) {
  const HandMadeRecord record;
  const std::string empty =
      "{\"count\": 0, \"mean_ms\": null, \"stddev_ms\": null, \"mean_exact_ms\": null, \"stddev_exact_ms\": null, \"min_ms\": null, \"max_ms\": null,\n"
      "   \"max_exact_ms\": null, \"percentiles_fine_ms\": {\"50\": null, \"90\": null, \"99\": null, \"99.9\": null, "
      "\"99.99\": null, \"99.999\": null},\n"
      "   \"percentiles_fine_fio_ms\": {\"1\": null, \"5\": null, \"10\": null, \"20\": null, \"30\": null, \"40\": null, \"50\": null, \"60\": null, \"70\": null, "
      "\"80\": null, \"90\": null, \"95\": null, \"99\": null, \"99.5\": null, \"99.9\": null, \"99.95\": null, \"99.99\": null, \"99.999\": null},\n"
      "   \"percentiles_ms\": {\"50\": null, \"90\": null, \"99\": null, \"99.9\": null, \"99.99\": null, \"99.999\": "
      "null}}";
  EXPECT_EQ(
      histogram::renderQosJson(histogram::buildReportModel(record.drive, record.config)),
      "{\"resolution_us\": 100, \"combine_stats\": false,\n \"read\": " + empty + ",\n \"write\": " + empty +
          ",\n \"all\": " + empty + ",\n" +
          std::string(
              " \"steady_state\": [],\n"
              " \"timeline\": {\"window_s\": 1, \"windows\": 0, \"histogram_log_window_s\": 1,\n"
              "   \"read\": {\"worst_p99_9_ms\": null, \"worst_p99_9_at_s\": null, \"worst_max_ms\": null, \"worst_max_at_s\": null},\n"
              "   \"write\": {\"worst_p99_9_ms\": null, \"worst_p99_9_at_s\": null, \"worst_max_ms\": null, \"worst_max_at_s\": null}}}\n"));
}

TEST(QosTable, AlignsOneRowPerDirectionOrOneForAll) {
  const char* const note =
      "Completion times in ms; resolution 100 us.\n"
      "Percentiles and max are bin upper bounds, min a bin lower bound; times of 2 s or more are exact.\n"
      "mean_exact and std_exact are exact, from every command's counter ticks; the plot legend's mean and std, taken\n"
      "from bin lower edges, are mean_ms and stddev_ms in the JSON summary.\n"
      "p50_fine to p99.999_fine, whatever the resolution, are over the whole test: below 2 s the upper edges of buckets\n"
      "of 64 to each doubling of time (fio's histogram-log layout), at most 1/64 (1.6 %) above the true time from 64 ns\n"
      "on and at most 1 ns above it below 128 ns (1 ns reads 2 ns), never above max_exact, the longest command's exact\n"
      "time; from 2 s on exact, the long times the agent keeps. percentiles_fine_ms and max_exact_ms in the JSON summary.\n"
      "\"-\": too few commands for that percentile; mean and std of no command.\n\n";
  const struct {
    bool combineStats;
    const char* rows;
  } cases[] = {
      {false,
       "       count  mean_exact  std_exact    min    p50  p90  p99  p99.9  p99.99  p99.999       max  p50_fine  p90_fine"
       "  p99_fine  p99.9_fine  p99.99_fine  p99.999_fine    max_exact\n"
       "Read       4       1.290      0.481  1.000  1.100    -    -      -       -        -     2.100  1.064960         -"
       "         -           -            -             -     2.010000\n"
       "Write      3     834.023   1442.778  0.500  1.600    -    -      -       -        -  2500.000  1.523712         -"
       "         -           -            -             -  2500.000000\n"
       "All        7     358.176    944.456  0.500  1.100    -    -      -       -        -  2500.000  1.081344         -"
       "         -           -            -             -  2500.000000\n"
       "\nSteady state of all commands: not judged, the timeline holds fewer than 5 whole rounds of 1 s.\n"},
      {true,
       "     count  mean_exact  std_exact    min    p50  p90  p99  p99.9  p99.99  p99.999       max  p50_fine  p90_fine"
       "  p99_fine  p99.9_fine  p99.99_fine  p99.999_fine    max_exact\n"
       "All      7     358.176    944.456  0.500  1.100    -    -      -       -        -  2500.000  1.081344         -"
       "         -           -            -             -  2500.000000\n"
       "\nSteady state of all commands: not judged, the timeline holds fewer than 5 whole rounds of 1 s.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.combineStats);
    SampleRecord record;
    record.config.combineStats = c.combineStats;
    EXPECT_EQ(histogram::renderQosTable(histogram::buildReportModel(record.drive, record.config)),
              std::string(note) + c.rows);
  }
}

// A direction without a command has no mean and no deviation: "-", as for its percentiles.
TEST(QosTable, NoCommandsHaveNoMeans) {
  const HandMadeRecord record;
  const std::string table = histogram::renderQosTable(histogram::buildReportModel(record.drive, record.config));
  const std::size_t rows = table.find("\n\n") + 2;
  EXPECT_EQ(table.substr(rows, table.find("\n\n", rows) - rows + 1),
            "       count  mean_exact  std_exact  min  p50  p90  p99  p99.9  p99.99  p99.999  max  p50_fine  p90_fine  "
            "p99_fine  p99.9_fine  p99.99_fine  p99.999_fine  max_exact\n"
            "Read       0           -          -    -    -    -    -      -       -        -    -         -         -  "
            "       -           -            -             -          -\n"
            "Write      0           -          -    -    -    -    -      -       -        -    -         -         -  "
            "       -           -            -             -          -\n"
            "All        0           -          -    -    -    -    -      -       -        -    -         -         -  "
            "       -           -            -             -          -\n");
}

TEST(TailLogLine, NamesTheNinesAndTheMaximum) {
  const SampleRecord record;
  const histogram::HistogramView view(record.drive);
  EXPECT_EQ(histogram::tailLogLine(
                "Write", histogram::tailFigures(view, histogram::reportStats(view), histogram::Direction::Writes)),
            "Write: 3 commands, p50 1.600 ms, p99 -, p99.9 -, p99.99 -, max 2500.000 ms");
}

}  // namespace
