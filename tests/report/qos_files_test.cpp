// The QoS files' text, literally, for hand-made drives.
#include "report/qos_files.h"

#include <gtest/gtest.h>

#include <string>

#include "report/histogram_view.h"
#include "report/sample_record.h"

namespace {

TEST(QosJson, HoldsEachDirectionAndBoth) {
  const SampleRecord record;
  const histogram::HistogramView view(record.drive);
  EXPECT_EQ(histogram::qosJsonText(record.config, view, histogram::tailReport(view, histogram::reportStats(view))),
            "{\"resolution_us\": 100, \"combine_stats\": false,\n"
            " \"read\": {\"count\": 4, \"mean_ms\": 1.25, \"stddev_ms\": 0.5, \"min_ms\": 1.000, \"max_ms\": 2.100,\n"
            "   \"percentiles_ms\": {\"50\": 1.100, \"90\": null, \"99\": null, \"99.9\": null, \"99.99\": null, "
            "\"99.999\": null}},\n"
            " \"write\": {\"count\": 3, \"mean_ms\": 834.0, \"stddev_ms\": 1442.7984093420675, \"min_ms\": 0.500, "
            "\"max_ms\": 2500.000,\n"
            "   \"percentiles_ms\": {\"50\": 1.600, \"90\": null, \"99\": null, \"99.9\": null, \"99.99\": null, "
            "\"99.999\": null}},\n"
            " \"all\": {\"count\": 7, \"mean_ms\": 358.14285714285717, \"stddev_ms\": 944.47034161506417, \"min_ms\": "
            "0.500, \"max_ms\": 2500.000,\n"
            "   \"percentiles_ms\": {\"50\": 1.100, \"90\": null, \"99\": null, \"99.9\": null, \"99.99\": null, "
            "\"99.999\": null}}}\n");
}

TEST(QosJson, NoCommandsHaveNoTimes) {
  const HandMadeRecord record;
  const histogram::HistogramView view(record.drive);
  const std::string empty =
      "{\"count\": 0, \"mean_ms\": 0.0, \"stddev_ms\": 0.0, \"min_ms\": null, \"max_ms\": null,\n"
      "   \"percentiles_ms\": {\"50\": null, \"90\": null, \"99\": null, \"99.9\": null, \"99.99\": null, \"99.999\": "
      "null}}";
  EXPECT_EQ(histogram::qosJsonText(record.config, view, histogram::tailReport(view, histogram::reportStats(view))), "{\"resolution_us\": 100, \"combine_stats\": false,\n \"read\": " +
                                                             empty + ",\n \"write\": " + empty + ",\n \"all\": " +
                                                             empty + "}\n");
}

TEST(QosTable, AlignsOneRowPerDirectionOrOneForAll) {
  const char* const note =
      "Completion times in ms; resolution 100 us.\n"
      "Percentiles and max are bin upper bounds, min a bin lower bound; times of 2 s or more are exact.\n"
      "Mean and std are the plot legend's, taken from bin lower edges.\n"
      "\"-\": too few commands for that percentile.\n\n";
  const struct {
    bool combineStats;
    const char* rows;
  } cases[] = {
      {false,
       "       count     mean       std    min    p50  p90  p99  p99.9  p99.99  p99.999       max\n"
       "Read       4    1.250     0.500  1.000  1.100    -    -      -       -        -     2.100\n"
       "Write      3  834.000  1442.798  0.500  1.600    -    -      -       -        -  2500.000\n"
       "All        7  358.143   944.470  0.500  1.100    -    -      -       -        -  2500.000\n"},
      {true,
       "     count     mean      std    min    p50  p90  p99  p99.9  p99.99  p99.999       max\n"
       "All      7  358.143  944.470  0.500  1.100    -    -      -       -        -  2500.000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.combineStats);
    SampleRecord record;
    record.config.combineStats = c.combineStats;
    const histogram::HistogramView view(record.drive);
    EXPECT_EQ(histogram::qosTableText(record.config, view, histogram::tailReport(view, histogram::reportStats(view))), std::string(note) + c.rows);
  }
}

TEST(TailLogLine, NamesTheNinesAndTheMaximum) {
  const SampleRecord record;
  const histogram::HistogramView view(record.drive);
  EXPECT_EQ(histogram::tailLogLine("Write", histogram::tailFigures(view, histogram::reportStats(view), histogram::Direction::Writes)),
            "Write: 3 commands, p50 1.600 ms, p99 -, p99.9 -, p99.99 -, max 2500.000 ms");
}

}  // namespace
