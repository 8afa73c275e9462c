// What trelvane-report lab costs for a lab of many drives of an hour each: the time to read every
// report, merge them and render the page, and the page's size. One drive's report of an hour (a
// window a second, reads and writes at 100,000 commands a second) is written once; every other
// drive's files are hard links to it, so that the lab takes the disk of one drive.
//   report_program_bench [DRIVES] [HOSTS]   (default 1000 drives of 50 hosts)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "trelvane_report/merge/lab.h"
#include "trelvane_report/page/lab_json.h"
#include "trelvane_report/page/page_frame.h"

namespace fs = std::filesystem;

namespace {

// The figures agree with what writeDrive puts beside them: 3600 windows of 70000 reads and 30000
// writes give the counts 252000000 and 108000000, together 360000000. Change the rate or the
// length in one place and the others have to follow.
const char* const kQos =
    R"({"resolution_us": 1, "combine_stats": false,
 "read": {"count": 252000000, "mean_ms": 0.1, "stddev_ms": 0.02, "mean_exact_ms": 0.1, "stddev_exact_ms": 0.02, "min_ms": 0.050, "max_ms": 2.704,
   "max_exact_ms": 2.703186, "percentiles_fine_ms": {"50": 0.055808, "90": 0.057344, "99": 0.071680, "99.9": 0.102400, "99.99": 0.286720, "99.999": 1.2},
   "percentiles_ms": {"50": 0.056, "90": 0.058, "99": 0.072, "99.9": 0.104, "99.99": 0.287, "99.999": 1.201}},
 "write": {"count": 108000000, "mean_ms": 0.1, "stddev_ms": 0.02, "mean_exact_ms": 0.1, "stddev_exact_ms": 0.02, "min_ms": 0.050, "max_ms": 0.612,
   "max_exact_ms": 0.610309, "percentiles_fine_ms": {"50": 0.058368, "90": 0.059904, "99": 0.076800, "99.9": 0.114688, "99.99": 0.364544, "99.999": 0.5},
   "percentiles_ms": {"50": 0.058, "90": 0.060, "99": 0.078, "99.9": 0.116, "99.99": 0.366, "99.999": 0.501}},
 "all": {"count": 360000000, "mean_ms": 0.1, "stddev_ms": 0.02, "mean_exact_ms": 0.1, "stddev_exact_ms": 0.02, "min_ms": 0.050, "max_ms": 2.704,
   "max_exact_ms": 2.703186, "percentiles_fine_ms": {"50": 0.056320, "90": 0.058880, "99": 0.072704, "99.9": 0.105472, "99.99": 0.327680, "99.999": 1.0},
   "percentiles_ms": {"50": 0.058, "90": 0.060, "99": 0.074, "99.9": 0.106, "99.99": 0.326, "99.999": 1.001}},
 "timeline": {"window_s": 1, "windows": 3600, "histogram_log_window_s": 1,
   "read": {"worst_p99_9_ms": 0.1, "worst_p99_9_at_s": 0, "worst_max_ms": 2.7, "worst_max_at_s": 0},
   "write": {"worst_p99_9_ms": 0.1, "worst_p99_9_at_s": 0, "worst_max_ms": 0.6, "worst_max_at_s": 0}}}
)";

// One drive's report of an hour in `folder` as base "d1".
void writeDrive(const fs::path& folder) {
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // next one is opened.
  std::ofstream(folder / "d1.qos.json", std::ios::binary) << kQos;
  std::ofstream timeline(folder / "d1.timeline.dat", std::ios::binary);
  timeline
      << "# Command completion times over the test.\n# The histogram log's windows: 1 s.\n"
         "# Columns: start (s), length (s), Read count, Read p50 (ms), Read p99 (ms), Read p99.9 (ms), Read max (ms), "
         "Write count, Write p50 (ms), Write p99 (ms), Write p99.9 (ms), Write max (ms)\n";
  for (int second = 0; second < 3600; ++second) {
    // Twelve values in the order of the header's columns. Only the start changes from row to row,
    // and 70000 reads plus 30000 writes make the 100,000 commands of a one-second window.
    timeline << second << " 1 70000 0.055808 0.071680 0.102400 2.703186 30000 0.058368 0.076800 0.114688 0.610309\n";
  }
  std::ofstream log(folder / "d1.clat_hist.log", std::ios::binary);
  std::string line;
  // A fixed start value, so that every run writes the same log and page sizes can be compared
  // between runs.
  std::uint64_t state = 1;
  for (int second = 0; second < 3600; ++second) {
    for (int direction = 0; direction < 2; ++direction) {
      // The time is the window's end in milliseconds: second 0 is stamped 1000 and the last one
      // 3600000. Each second gives two lines, direction 0 before direction 1, so the log has 7200
      // lines.
      line = std::to_string((second + 1) * 1000) + ", " + std::to_string(direction) + ", 0";
      for (int bucket = 0; bucket < 1856; ++bucket) {
        // A body of about 150 buckets from 50 us, a sparse tail above it.
        std::uint64_t count = 0;
        // Counts run from 300 to 696 and repeat every 37 buckets; bucket 940, for example, gets
        // 300 + 15 * 11 = 465.
        if (bucket >= 940 && bucket < 1090) count = 300 + (bucket % 37) * 11;
        // The generator steps for every bucket, used or not, modulo 2^64 by unsigned overflow.
        // Moving the step inside the condition below would change the tail. The draws take high
        // bits, because the low bits of such a generator repeat after short periods.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // About one in nine of these 210 buckets gets a count, from 1 to 3, so a line has some 23
        // of them.
        if (bucket >= 1090 && bucket < 1300 && (state >> 40) % 9 == 0) count = 1 + (state >> 50) % 3;
        line += ", " + std::to_string(count);
      }
      log << line << '\n';
    }
  }
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned drives = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 1000;
  const unsigned hostCount = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 50;
  // The clock's count tells runs apart: rand without a seed gives the same number in every run.
  const fs::path root =
      fs::temp_directory_path() / ("trelvane-lab-bench-" + std::to_string(std::rand()) +
                                   std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(root / "source");
  writeDrive(root / "source");
  std::vector<trelvane_report::LabHost> hosts;
  for (unsigned h = 0; h < hostCount; ++h) {
    const fs::path folder = root / ("host" + std::to_string(h));
    fs::create_directories(folder);
    hosts.push_back({"host" + std::to_string(h), folder.string()});
  }
  // Drives are dealt to the hosts in turn, so that no two share a folder and a base name. With
  // 1000 drives on 50 hosts, drive 0 is d1 of host0, drive 50 is d2 of host0 and drive 999 is d20
  // of host49.
  for (unsigned d = 0; d < drives; ++d) {
    const fs::path folder = root / ("host" + std::to_string(d % hostCount));
    for (const char* ending : {".qos.json", ".timeline.dat", ".clat_hist.log"}) {
      // A hard link cannot cross file systems, which is why the source folder lies under the same
      // root as the hosts' folders.
      fs::create_hard_link(root / "source" / (std::string("d1") + ending),
                           folder / ("d" + std::to_string(d / hostCount + 1) + ending));
    }
  }
  // The clock starts only now, so that writing the source files and linking them is not counted.
  const auto start = std::chrono::steady_clock::now();
  const trelvane_report::LabRead read = trelvane_report::buildLab(hosts);
  const double readSeconds = secondsSince(start);
  if (!read.error.empty()) {
    std::fprintf(stderr, "%s\n", read.error.c_str());
    return 1;
  }
  const auto renderStart = std::chrono::steady_clock::now();
  const std::string page =
      trelvane_report::pageText("lab", "lab", trelvane_report::labPageData(read.lab, "lab.clat_hist.log"));
  // The log and the JSON are rendered within the same measure as the page. All three stay in
  // memory, so no disk writes are timed.
  const std::string log = trelvane_report::mergedLogText(read.lab);
  const std::string json = trelvane_report::labJson(read.lab);
  const double renderSeconds = secondsSince(renderStart);
  // Megabytes here are 10^6 bytes. The log's size is read from the source file, so this has to
  // come before the folder is removed.
  std::printf(
      "%u drives of an hour on %u hosts (log %.1f MB a drive): read and merged in %.2f s, page, JSON and merged "
      "log rendered in %.2f s; page %.2f MB, JSON %.2f MB, merged log %.1f MB\n",
      drives, hostCount, static_cast<double>(fs::file_size(root / "source" / "d1.clat_hist.log")) / 1e6, readSeconds,
      renderSeconds, page.size() / 1e6, json.size() / 1e6, log.size() / 1e6);
  fs::remove_all(root);
  return 0;
}
