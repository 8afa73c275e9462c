// The exceedance files' text, literally, for hand-made drives.
#include "report/files/exceedance_files.h"

#include <gtest/gtest.h>

#include <string>

#include "report/model/histogram_view.h"
#include "report/sample_record.h"
#include "support/hand_made_record.h"

namespace {

using histogram::PlatformStyle;

// Reads in the 1 and 2 ms bins of 1 ms, writes in bin 0 only.
struct ExceedanceRecord : HandMadeRecord {
  ExceedanceRecord() : HandMadeRecord(1000) {
    readBins[1] = 3;
    readBins[2] = 1;
    writeBins[0] = 2;
  }
};

// Each block runs from 0 ms, which every command took, to the first time that none took: the upper
// edge of the slowest one's bin, or just past the slowest long time.
TEST(ExceedanceData, OneBlockPerDirectionFromAllCommandsToNone) {
  const struct {
    bool combineStats;
    const char* text;
  } cases[] = {
      {false,
       "# Read: time (ms), fraction of the 4 commands taking at least that long, their number\n"
       "0.000 1 4\n"
       "1.000 1 4\n"
       "2.000 0.25 1\n"
       "3.000 0 0\n"
       "\n\n"
       "# Write: time (ms), fraction of the 2 commands taking at least that long, their number\n"
       "0.000 1 2\n"
       "1.000 0 0\n"},
      {true,
       "# All: time (ms), fraction of the 6 commands taking at least that long, their number\n"
       "0.000 1 6\n"
       "1.000 0.66666666666666663 4\n"
       "2.000 0.16666666666666666 1\n"
       "3.000 0 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.combineStats);
    ExceedanceRecord record;
    record.config.combineStats = c.combineStats;
    EXPECT_EQ(histogram::renderExceedanceData(histogram::buildReportModel(record.drive, record.config)), c.text);
  }
}

TEST(ExceedancePlot, DrawsEveryDirectionWithACommandOnLogAxesWithTheNinesMarked) {
  const char* const posixHeader =
      "reset\n"
      "set title \"Drive Command Time Exceedance\"\n"
      "set xlabel \"Completion Time (ms)\"\n"
      "set ylabel \"Fraction of Commands Taking at Least That Long\"\n"
      "set grid\n"
      "set logscale x\n"
      "set logscale y\n";
  // The Windows style adds its terminal after "reset".
  const std::string windowsHeader = "reset\nset terminal windows\n" + std::string(posixHeader).substr(6);
  SampleRecord sample;
  sample.readBins[30] = 200;
  ExceedanceRecord firstBinWrites;
  // The other way round: the reads all in the first bin.
  HandMadeRecord firstBinReads(1000);
  firstBinReads.readBins[0] = 5;
  firstBinReads.writeBins[3] = 2;
  const HandMadeRecord empty;
  const struct {
    const char* name;
    const HandMadeRecord& record;
    PlatformStyle style;
    std::string header;
    const char* body;
  } cases[] = {
      {"both directions", sample, PlatformStyle::Posix, posixHeader,
       "set xrange [0.05:5000]\n"
       "set yrange [0.0024509803921568627:1.5]\n"
       "set format y \"%g\"\n"
       "set ytics add (\"1%% (p99)\" 0.01)\n"
       "set arrow from graph 0, first 0.01 to graph 1, first 0.01 nohead dashtype 2\n"
       "plot '/data/O''Neil/run1.exceedance.dat' index 0 using ($1 > 0 ? $1 : 0.05):($2 > 0 ? $2 : "
       "0.0024509803921568627) with steps title 'Read', \\\n"
       "     '/data/O''Neil/run1.exceedance.dat' index 1 using ($1 > 0 ? $1 : 0.05):($2 > 0 ? $2 : "
       "0.0024509803921568627) with steps title 'Write'\n"},
      {"a direction all in the first bin, in the Windows style", firstBinWrites, PlatformStyle::Windows, windowsHeader,
       "set xrange [0.5:6]\n"
       "set yrange [0.125:1.5]\n"
       "set format y \"%g\"\n"
       "plot '/data/O''Neil/run1.exceedance.dat' index 0 using ($1 > 0 ? $1 : 0.5):($2 > 0 ? $2 : 0.125) with steps "
       "title 'Read', \\\n"
       "     '/data/O''Neil/run1.exceedance.dat' index 1 using ($1 > 0 ? $1 : 0.5):($2 > 0 ? $2 : 0.125) with steps "
       "title 'Write: all 2 under 1.000 ms'\n"},
      {"the first direction all in the first bin", firstBinReads, PlatformStyle::Posix, posixHeader,
       "set xrange [0.5:8]\n"
       "set yrange [0.10000000000000001:1.5]\n"
       "set format y \"%g\"\n"
       "plot '/data/O''Neil/run1.exceedance.dat' index 0 using ($1 > 0 ? $1 : 0.5):($2 > 0 ? $2 : "
       "0.10000000000000001) with steps title 'Read: all 5 under 1.000 ms', \\\n"
       "     '/data/O''Neil/run1.exceedance.dat' index 1 using ($1 > 0 ? $1 : 0.5):($2 > 0 ? $2 : "
       "0.10000000000000001) with steps title 'Write'\n"},
      {"no commands", empty, PlatformStyle::Posix, posixHeader,
       "plot [0.05:0.2] [0.1:1.5] NaN with dots title 'No commands counted'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    histogram::ReportModel model = histogram::buildReportModel(c.record.drive, c.record.config);
    model.names.exceedanceData = "/data/O'Neil/run1.exceedance.dat";
    EXPECT_EQ(histogram::renderExceedancePlot(model, c.style), std::string(c.header) + c.body);
  }
}

}  // namespace
