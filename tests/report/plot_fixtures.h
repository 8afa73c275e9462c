// Drives and configurations for the plot file tests: each with the plot file expected for the data
// file /data/run1.dat in the POSIX style after its header (kPosixPlotHeader), and loadable by
// gnuplot with its own data file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "capture/config.h"
#include "capture/drive_timing.h"
#include "support/hand_made_record.h"
#include "support/plot_header.h"

namespace plot_fixtures {

struct Case {
  const char* name;
  unsigned resolutionUs;
  bool combineStats;
  bool logscaleY;
  bool logscaleX;
  unsigned maxNumPoints;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> readBins;  // bin, count
  std::vector<std::pair<std::uint32_t, std::uint64_t>> writeBins;
  std::vector<std::uint64_t> readLongUs;
  std::vector<std::uint64_t> writeLongUs;
  const char* body;  // the file after the header
};

inline std::vector<std::pair<std::uint32_t, std::uint64_t>> onePerBin(std::uint32_t first, std::uint32_t last) {
  std::vector<std::pair<std::uint32_t, std::uint64_t>> bins;
  for (std::uint32_t bin = first; bin <= last; ++bin) bins.emplace_back(bin, 1);
  return bins;
}

inline const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"split, reads and writes, log y (the defaults)",
       100,
       false,
       true,
       false,
       100,
       {{10, 3}, {20, 1}},
       {{5, 1}, {15, 1}},
       {},
       {},
       "set logscale y\n"
       "set arrow from 1.250,0.85 to 1.250,1.0 linestyle 3\n"
       "set arrow from 1.750,0.85 to 1.750,1.0 linestyle 3\n"
       "set arrow from 0.750,0.85 to 0.750,1.0 linestyle 3\n"
       "set arrow from 1.000,0.85 to 1.000,1.0 linestyle 4\n"
       "set arrow from 1.707,0.85 to 1.707,1.0 linestyle 4\n"
       "set arrow from 0.293,0.85 to 0.293,1.0 linestyle 4\n"
       "plot [-1.000:] [0.9:]  '/data/run1.dat' using 1:2 with impulses title 'Read Times: mean=1.25 std=0.50' linestyle 1, \\\n"
       "  '/data/run1.dat' using 1:2 title '' linestyle 1, \\\n"
       "  '/data/run1.dat' using 1:3 with impulses title 'Write Times: mean=1.00 std=0.71' linestyle 2, \\\n"
       "  '/data/run1.dat' using 1:3 title '' linestyle 2 \n"},
      {"combined, log x, linear y",
       100,
       true,
       false,
       true,
       100,
       {{10, 1}},
       {{30, 1}},
       {},
       {},
       "set logscale x\n"
       "set arrow from 2.000,-1.0 to 2.000,1.0 linestyle 3\n"
       "set arrow from 3.414,-1.0 to 3.414,1.0 linestyle 3\n"
       "set arrow from 0.586,-1.0 to 0.586,1.0 linestyle 3\n"
       "plot [0.090:] [:] '/data/run1.dat' using 1:2 with impulses title 'Cmd Times: mean=2.00 std=1.41' linestyle 1, \\\n"
       "    '/data/run1.dat' using 1:2 title '' linestyle 1 \n"},
      // 10 us bins: r - r / 10 = 0.009 ms is raised to 0.010.
      {"combined, both log scales, long times",
       10,
       true,
       true,
       true,
       100,
       {},
       {{50, 1}},
       {2100000, 2500000},
       {},
       "set logscale y\n"
       "set logscale x\n"
       "set arrow from 1533.500,0.85 to 1533.500,1.0 linestyle 3\n"
       "set arrow from 2876.097,0.85 to 2876.097,1.0 linestyle 3\n"
       "set arrow from 190.903,0.85 to 190.903,1.0 linestyle 3\n"
       "plot [0.010:] [0.9:] '/data/run1.dat' using 1:2 with impulses title 'Cmd Times: mean=1533.50 std=1342.60' linestyle 1, \\\n"
       "    '/data/run1.dat' using 1:2 title '' linestyle 1 \n"},
      {"reads only, linear scales",
       100,
       false,
       false,
       false,
       100,
       {{7, 1}, {9, 1}},
       {},
       {},
       {},
       "set arrow from 0.800,-1.0 to 0.800,1.0 linestyle 3\n"
       "set arrow from 0.941,-1.0 to 0.941,1.0 linestyle 3\n"
       "set arrow from 0.659,-1.0 to 0.659,1.0 linestyle 3\n"
       "plot [-1.000:] [:]  '/data/run1.dat' using 1:2 with impulses title 'Read Times: mean=0.80 std=0.14' linestyle 1, \\\n"
       "  '/data/run1.dat' using 1:2 title '' linestyle 1\n"},
      // Mean 0.5, deviation 0.707: no arrow below 0.
      {"writes only",
       100,
       false,
       true,
       false,
       100,
       {},
       {{0, 1}, {10, 1}},
       {},
       {},
       "set logscale y\n"
       "set arrow from 0.500,0.85 to 0.500,1.0 linestyle 4\n"
       "set arrow from 1.207,0.85 to 1.207,1.0 linestyle 4\n"
       "plot [-1.000:] [0.9:]  '/data/run1.dat' using 1:3 with impulses title 'Write Times: mean=0.50 std=0.71' linestyle 2, \\\n"
       "  '/data/run1.dat' using 1:3 title '' linestyle 2 \n"},
      // No command counted: an empty frame over the bins' two seconds, in each scale and body.
      {"neither reads nor writes",
       100,
       false,
       true,
       false,
       100,
       {},
       {},
       {},
       {},
       "set logscale y\n"
       "plot [-1.000:2000.000] [0.9:10] NaN with dots title 'No commands counted'\n"},
      {"no command, linear scales",
       100,
       false,
       false,
       false,
       100,
       {},
       {},
       {},
       {},
       "plot [-1.000:2000.000] [0:10] NaN with dots title 'No commands counted'\n"},
      {"no command, log x, linear y",
       100,
       false,
       false,
       true,
       100,
       {},
       {},
       {},
       {},
       "set logscale x\n"
       "plot [0.090:2000.000] [0:10] NaN with dots title 'No commands counted'\n"},
      {"no command, combined, both log scales",
       10,
       true,
       true,
       true,
       100,
       {},
       {},
       {},
       {},
       "set logscale y\n"
       "set logscale x\n"
       "plot [0.010:2000.000] [0.9:10] NaN with dots title 'No commands counted'\n"},
      // Every command in bin 0 (a mean of 0): the curves stay, only their arrows go.
      {"reads all in bin 0",
       100,
       false,
       true,
       false,
       100,
       {{0, 900}},
       {},
       {},
       {},
       "set logscale y\n"
       "plot [-1.000:] [0.9:]  '/data/run1.dat' using 1:2 with impulses title 'Read Times: mean=0.00 std=0.00' linestyle 1, \\\n"
       "  '/data/run1.dat' using 1:2 title '' linestyle 1\n"},
      {"writes all in bin 0, reads above",
       100,
       false,
       false,
       false,
       100,
       {{10, 1}},
       {{0, 5}},
       {},
       {},
       "set arrow from 1.000,-1.0 to 1.000,1.0 linestyle 3\n"
       "set arrow from 1.000,-1.0 to 1.000,1.0 linestyle 3\n"
       "set arrow from 1.000,-1.0 to 1.000,1.0 linestyle 3\n"
       "plot [-1.000:] [:]  '/data/run1.dat' using 1:2 with impulses title 'Read Times: mean=1.00 std=0.00' linestyle 1, \\\n"
       "  '/data/run1.dat' using 1:2 title '' linestyle 1, \\\n"
       "  '/data/run1.dat' using 1:3 with impulses title 'Write Times: mean=0.00 std=0.00' linestyle 2, \\\n"
       "  '/data/run1.dat' using 1:3 title '' linestyle 2 \n"},
      {"combined, all in bin 0",
       100,
       true,
       true,
       false,
       100,
       {{0, 3}},
       {{0, 2}},
       {},
       {},
       "set logscale y\n"
       "set arrow from 0.000,0.85 to 0.000,1.0 linestyle 3\n"
       "set arrow from 0.000,0.85 to 0.000,1.0 linestyle 3\n"
       "plot [-1.000:] [0.9:] '/data/run1.dat' using 1:2 with impulses title 'Cmd Times: mean=0.00 std=0.00' linestyle 1, \\\n"
       "    '/data/run1.dat' using 1:2 title '' linestyle 1 \n"},
      // One write: a deviation of 0, so its three arrows coincide.
      {"split, long reads, log x",
       100,
       false,
       true,
       true,
       100,
       {},
       {{15, 1}},
       {2500000, 2100000},
       {},
       "set logscale y\n"
       "set logscale x\n"
       "set arrow from 2300.000,0.85 to 2300.000,1.0 linestyle 3\n"
       "set arrow from 2582.843,0.85 to 2582.843,1.0 linestyle 3\n"
       "set arrow from 2017.157,0.85 to 2017.157,1.0 linestyle 3\n"
       "set arrow from 1.500,0.85 to 1.500,1.0 linestyle 4\n"
       "set arrow from 1.500,0.85 to 1.500,1.0 linestyle 4\n"
       "set arrow from 1.500,0.85 to 1.500,1.0 linestyle 4\n"
       "plot [0.090:] [0.9:]  '/data/run1.dat' using 1:2 with impulses title 'Read Times: mean=2300.00 std=282.84' linestyle 1, \\\n"
       "  '/data/run1.dat' using 1:2 title '' linestyle 1, \\\n"
       "  '/data/run1.dat' using 1:3 with impulses title 'Write Times: mean=1.50 std=0.00' linestyle 2, \\\n"
       "  '/data/run1.dat' using 1:3 title '' linestyle 2 \n"},
      // Bins 0 to 29 with at most 10 points: the data file groups them by 3; the statistics still
      // count every bin with its own time.
      {"reads in groups of 3",
       100,
       false,
       true,
       false,
       10,
       onePerBin(0, 29),
       {},
       {},
       {},
       "set logscale y\n"
       "set arrow from 1.450,0.85 to 1.450,1.0 linestyle 3\n"
       "set arrow from 2.330,0.85 to 2.330,1.0 linestyle 3\n"
       "set arrow from 0.570,0.85 to 0.570,1.0 linestyle 3\n"
       "plot [-1.000:] [0.9:]  '/data/run1.dat' using 1:2 with impulses title 'Read Times: mean=1.45 std=0.88' linestyle 1, \\\n"
       "  '/data/run1.dat' using 1:2 title '' linestyle 1\n"},
      // A log axis has no place for the first group's time, 0.000: the group is drawn at the first
      // bin's upper edge, and the key says so. Bin 0 counts in bin 1 there, as the data file shows.
      {"log x, reads in groups of 3 from 0",
       100,
       false,
       true,
       true,
       10,
       onePerBin(0, 29),
       {},
       {},
       {},
       "set logscale y\n"
       "set logscale x\n"
       "set arrow from 1.453,0.85 to 1.453,1.0 linestyle 3\n"
       "set arrow from 2.328,0.85 to 2.328,1.0 linestyle 3\n"
       "set arrow from 0.579,0.85 to 0.579,1.0 linestyle 3\n"
       "set key title \"The group under 0.300 ms is drawn at 0.100 ms\"\n"
       "plot [0.090:] [0.9:]  '/data/run1.dat' using ($1 > 0 ? $1 : 0.100):2 with impulses title 'Read Times: mean=1.45 std=0.87' linestyle 1, \\\n"
       "  '/data/run1.dat' using ($1 > 0 ? $1 : 0.100):2 title '' linestyle 1\n"},
      // Bins under 10 us: the x minimum follows the resolution, below 0.01.
      {"log x, 5 us bins, all under 10 us",
       5,
       false,
       true,
       true,
       100,
       {},
       {{0, 2}, {1, 3}},
       {},
       {},
       "set logscale y\n"
       "set logscale x\n"
       "set arrow from 0.005,0.85 to 0.005,1.0 linestyle 4\n"
       "set arrow from 0.005,0.85 to 0.005,1.0 linestyle 4\n"
       "set arrow from 0.005,0.85 to 0.005,1.0 linestyle 4\n"
       "plot [0.0045:] [0.9:]  '/data/run1.dat' using 1:3 with impulses title 'Write Times: mean=0.01 std=0.00' linestyle 2, \\\n"
       "  '/data/run1.dat' using 1:3 title '' linestyle 2 \n"},
  };
  return all;
}

// A configuration and a drive record holding a case's commands, its long times listed in the
// case's order.
class Record : public HandMadeRecord {
 public:
  explicit Record(const Case& c) : HandMadeRecord(c.resolutionUs) {
    config.combineStats = c.combineStats;
    config.logscaleY = c.logscaleY;
    config.logscaleX = c.logscaleX;
    config.maxNumPoints = c.maxNumPoints;
    for (const auto& [bin, count] : c.readBins) readBins[bin] = count;
    for (const auto& [bin, count] : c.writeBins) writeBins[bin] = count;
    drive.geometry.logscaleX = c.logscaleX;
    for (std::size_t i = c.readLongUs.size(); i-- > 0;) longRead(c.readLongUs[i]);
    for (std::size_t i = c.writeLongUs.size(); i-- > 0;) longWrite(c.writeLongUs[i]);
  }
};

}  // namespace plot_fixtures
