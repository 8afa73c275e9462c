/*
 * Runs several whole simulation runs one after another, each at its own rate and under its own
 * data file name. The entry point picks either the bisection for a latency target or the sweep.
 * Both build the complete list of name suffixes, have one shared Series object check them all, and
 * only then start testing. Each test's result is reduced to per-drive figures in a Level, and the
 * levels decide the knee or the next probe. A test that fails ends the series, and its exit status
 * becomes the result unless it was success.
 */
#include "sim/series/rate_series.h"

#include <cstdlib>

#include "rules/drive_files.h"
#include "sim/outcome/exit_status.h"
#include "sim/outcome/summary_file.h"
#include "sim/series/series_plan.h"
#include "sim/series/sweep_page.h"

namespace sim {

namespace {

// The "Datafile Path" the run was given, or empty (the agent's default).
std::string givenDatafilePath(const SimOptions& options) {
  std::string given;
  for (const auto& [name, value] : options.settings) {
    // The loop runs on after a match, so the last of several "Datafile Path" entries counts. By
    // the same reading, the entry levelOptions appends at the end takes the place of the caller's.
    if (name == "Datafile Path") given = value;
  }
  return given;
}

// One test of the series: the run's options at `rate` (0: none), its reports at `dataFile`.
SimOptions levelOptions(const SimOptions& options, std::uint64_t rate, const std::string& dataFile) {
  SimOptions level = options;
  // With the series fields cleared, the copy describes one plain run instead of another series.
  level.sweepPercents.clear();
  level.sweepIops.clear();
  level.latencyTargetNs = 0;
  level.latencyTargetText.clear();
  // The --summary-json path belongs to the series, which writes it once at the end. A single test
  // must not write its own summary there.
  level.summaryJson.clear();
  level.rateIops = rate;
  level.settings.emplace_back("Datafile Path", dataFile);
  return level;
}

// What a test of the series did on each drive.
std::vector<LevelDrive> levelDrives(const RunResult& result) {
  std::vector<LevelDrive> drives;
  for (std::size_t i = 0; i < result.figures.size(); ++i) {
    const RunResult::DriveFigures& figures = result.figures[i];
    LevelDrive drive;
    // Commands issued per second of the test, so 30000 commands in 10 s give 3000. A drive with no
    // measured time counts as 0 instead of dividing by zero.
    drive.reached = figures.seconds > 0 ? static_cast<double>(figures.issued) / figures.seconds : 0;
    // The mean lateness in milliseconds over the commands started: 5000000 ns over 10 commands is
    // 0.5 ms. With none started the mean is 0.
    drive.lateMeanMs = figures.lateness.started > 0 ? static_cast<double>(figures.lateness.totalNs) / 1e6 /
                                                          static_cast<double>(figures.lateness.started)
                                                    : 0;
    drive.lateOneMsOrMore = figures.lateness.lateOneMs;
    drive.reported = !figures.qos.empty();
    drive.read = tailOf(figures.qos, "read");
    drive.write = tailOf(figures.qos, "write");
    drive.all = tailOf(figures.qos, "all");
    drives.push_back(drive);
  }
  // Reports pair with drives by position. Checking both sizes leaves a drive without a report with
  // an empty page and ignores reports beyond the drives.
  for (std::size_t i = 0; i < result.reports.size() && i < drives.size(); ++i) {
    drives[i].reportPage = result.reports[i].reportPage;
  }
  return drives;
}

// Holds what the tests of one series share: the caller's options and streams, the base data file
// name and the latest result. Options and environment are kept by reference, so both must outlive
// the object. The base name is worked out once, in the constructor, so every test and summary file
// derives from the same one.
class Series {
 public:
  Series(const SimOptions& options, std::FILE* out, std::FILE* err, const RunEnvironment& environment)
      : options_(options),
        out_(out),
        err_(err),
        environment_(environment),
        dataFile_(rules::firstDataFile(givenDatafilePath(options), std::getenv("TEMP"), std::getenv("TMP"))) {}

  const std::string& dataFile() const { return dataFile_; }

  // Every test's names and the series' own files, checked before the first test: empty, or why not.
  std::string check(const std::vector<std::string>& suffixes, const std::vector<std::string>& own, int& code) const {
    // Each test is checked at rate 0, because only its names matter here and the later rates
    // depend on results not yet known. The series' own files go along every time, so they are
    // compared with the files of every test. `code` is set only when a problem is returned.
    for (std::size_t i = 0; i < suffixes.size(); ++i) {
      bool badInput = true;
      std::vector<std::string> files = own;
      if (!options_.summaryJson.empty()) files.push_back(options_.summaryJson);
      const std::string problem =
          checkRunBeforeTest(levelOptions(options_, 0, seriesDataFile(dataFile_, suffixes[i])), files, badInput);
      if (!problem.empty()) {
        code = badInput ? kBadInput : kCallbackFailed;
        return problem;
      }
    }
    return "";
  }

  // One test: said, run, its figures kept; its exit status.
  int run(Level& level, const std::string& suffix, const std::string& what) {
    // Set before the run, so the summary can name the data file of a test that failed as well.
    level.dataFile = seriesDataFile(dataFile_, suffix);
    std::fprintf(err_, "trelvane-sim: %s: %s; its reports go to %s\n", what.c_str(),
                 level.asked == 0 ? "no rate, as fast as the drives go"
                                  : (std::to_string(level.asked) + " commands a second on each drive").c_str(),
                 level.dataFile.c_str());
    // The run writes to the same stream, so the announcement is pushed out first.
    std::fflush(err_);
    last_ = runSimulation(levelOptions(options_, level.asked, level.dataFile), out_, err_, environment_);
    level.drives = levelDrives(last_);
    return last_.exitCode;
  }
  const RunResult& last() const { return last_; }
  void say(const char* what, const std::string& path) {
    std::fprintf(out_, "%s: %s\n", what, path.c_str());
    std::fflush(out_);
  }

  // The series' summary written to `path`, and to --summary-json; false when either fails, said.
  bool write(const std::string& path, const std::string& text, const char* what) {
    std::string error;
    bool whole = true;
    // A failure on the first file does not stop the second from being tried. The path is announced
    // only when everything asked for was written.
    for (const std::string& file : {path, options_.summaryJson}) {
      if (file.empty()) continue;
      if (!writeSummaryFile(file, text, error)) {
        std::fprintf(err_, "trelvane-sim: %s\n", error.c_str());
        whole = false;
      }
    }
    if (whole) std::fprintf(out_, "%s: %s\n", what, path.c_str());
    std::fflush(out_);
    std::fflush(err_);
    return whole;
  }

 private:
  const SimOptions& options_;
  std::FILE* out_;
  std::FILE* err_;
  const RunEnvironment& environment_;
  std::string dataFile_;
  RunResult last_;
};

// Rounds to the nearest whole number, halves upward: 1234.5 gives 1235 and 0.4 gives 0. The rate
// must not be negative, since it is converted to an unsigned type.
std::string rateText(double rate) { return std::to_string(static_cast<std::uint64_t>(rate + 0.5)); }

RunResult sweep(const SimOptions& options, Series& series, std::FILE* err) {
  RunResult result;
  const bool ofMaximum = !options.sweepPercents.empty();
  // The order here must be the order of the tests below, which take their suffixes one by one
  // through a running index. The test for the maximum comes first when there is one.
  std::vector<std::string> suffixes;
  if (ofMaximum) suffixes.push_back("-sweepmax");
  for (std::uint64_t percent : options.sweepPercents) suffixes.push_back("-sweep" + std::to_string(percent) + "pct");
  for (std::uint64_t rate : options.sweepIops) suffixes.push_back("-sweep" + std::to_string(rate) + "iops");
  const std::string jsonPath = seriesFile(series.dataFile(), ".sweep.json");
  const std::string pagePath = seriesFile(series.dataFile(), ".sweep.html");
  if (const std::string problem = series.check(suffixes, {jsonPath, pagePath}, result.exitCode); !problem.empty()) {
    std::fprintf(err, "trelvane-sim: %s\n", problem.c_str());
    return result;
  }
  SeriesSummary summary;
  summary.kind = "sweep";
  summary.asked = ofMaximum ? "--sweep " : "--sweep-iops ";
  for (std::size_t i = 0; i < options.sweepPercents.size() + options.sweepIops.size(); ++i) {
    summary.asked += (i == 0 ? "" : ",") + std::to_string(ofMaximum ? options.sweepPercents[i] : options.sweepIops[i]);
  }
  double maximum = 0;
  std::size_t suffix = 0;
  if (ofMaximum) {
    Level first;
    first.name = "max";
    result.exitCode = series.run(first, suffixes[suffix++], "the sweep's first test, for the maximum");
    // Percentages have no meaning without a maximum, so the sweep ends here before any summary or
    // page is written.
    if (result.exitCode != kSuccess) return result;
    // The first drive alone sets the maximum, and every drive is then asked for the same share of
    // it.
    maximum = first.drives.empty() ? 0 : first.drives.front().reached;
    summary.maximum = maximum;
    summary.maximumDataFile = first.dataFile;
    if (maximum < 1) {
      result.exitCode = kCallbackFailed;
      std::fprintf(err, "trelvane-sim: the sweep's first test reached no rate (%s/s); no level was run\n",
                   rateText(maximum).c_str());
      return result;
    }
  }
  const std::size_t count = ofMaximum ? options.sweepPercents.size() : options.sweepIops.size();
  for (std::size_t i = 0; i < count; ++i) {
    Level level;
    if (ofMaximum) {
      level.percent = options.sweepPercents[i];
      // Rounded to the nearest whole rate but never below 1, because 0 would mean no rate limit at
      // all. With a maximum of 2500, 10 % asks for 250; with a maximum of 30, 1 % is 0.3 and is
      // raised to 1.
      level.asked = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(maximum * level.percent / 100 + 0.5));
      level.name = std::to_string(level.percent) + " %";
    } else {
      level.asked = options.sweepIops[i];
      level.name = std::to_string(level.asked) + "/s";
    }
    const std::string what = "sweep level " + std::to_string(i + 1) + " of " + std::to_string(count) +
                             (ofMaximum ? " (" + level.name + " of " + rateText(maximum) + "/s)" : "");
    result.exitCode = series.run(level, suffixes[suffix++], what);
    // Kept before the exit status is looked at, so a failed level still appears in the summary, as
    // the last one.
    summary.levels.push_back(level);
    if (result.exitCode != kSuccess) break;
  }
  summary.knee = kneeOf(summary.levels);
  summary.exitStatus = result.exitCode;
  summary.page = pagePath;
  std::string error;
  // The page is written before the JSON because the JSON names it. If the page fails, its name is
  // cleared, and both the JSON member and the closing line are left out.
  if (!writeSummaryFile(pagePath, sweepPageText(summary), error)) {
    std::fprintf(err, "trelvane-sim: %s\n", error.c_str());
    summary.page.clear();
    // A failure to write only replaces success; the status of a failed test is kept.
    if (result.exitCode == kSuccess) result.exitCode = kCallbackFailed;
  }
  if (!series.write(jsonPath, seriesJson(summary), "sweep summary") && result.exitCode == kSuccess) {
    result.exitCode = kCallbackFailed;
  }
  if (!summary.page.empty()) series.say("sweep page", summary.page);
  // A knee equal to the number of levels means there is none, and nothing is said.
  if (summary.knee < summary.levels.size()) {
    const Level& knee = summary.levels[summary.knee];
    const std::string text = "trelvane-sim: the sweep's knee: level " + std::to_string(summary.knee + 1) + " (" +
                             knee.name + (ofMaximum ? ", " + std::to_string(knee.asked) + "/s" : std::string()) +
                             "), the highest whose p99.9 of drive 1's commands is at most twice the lowest level's\n";
    std::fputs(text.c_str(), err);
  }
  // Only the reports of the last test run are handed back.
  result.reports = series.last().reports;
  return result;
}

RunResult latencyTarget(const SimOptions& options, Series& series, std::FILE* err) {
  RunResult result;
  std::vector<std::string> suffixes = {"-probemax"};
  // Names for the largest possible number of probes are checked up front, though the bisection may
  // stop sooner. Index 0 is the first test and index k is probe k.
  for (unsigned k = 1; k <= RateBisection::kMostProbes; ++k) suffixes.push_back("-probe" + std::to_string(k));
  const std::string jsonPath = seriesFile(series.dataFile(), ".latency-target.json");
  if (const std::string problem = series.check(suffixes, {jsonPath}, result.exitCode); !problem.empty()) {
    std::fprintf(err, "trelvane-sim: %s\n", problem.c_str());
    return result;
  }
  SeriesSummary summary;
  summary.kind = "latency target";
  summary.asked = "--latency-target " + options.latencyTargetText;
  summary.percentile = options.latencyTargetPercentile;
  summary.targetMs = static_cast<double>(options.latencyTargetNs) / 1e6;
  // Judges by the first drive's commands in both directions together. A percentile missing from
  // the report comes back as -1 and counts as not met.
  const auto meets = [&](const Level& level) {
    if (level.drives.empty()) return false;
    const double value = percentileOf(level.drives.front().all, options.latencyTargetPercentile);
    return value >= 0 && value <= summary.targetMs;
  };
  Level first;
  first.name = "max";
  result.exitCode = series.run(first, suffixes[0], "the latency target's first test, for the maximum");
  summary.levels.push_back(first);
  const double maximum = first.drives.empty() ? 0 : first.drives.front().reached;
  // When the unlimited test already meets the target, no lower rate needs trying. The rate reached
  // is cut down to a whole number, so it is not overstated.
  if (result.exitCode == kSuccess && meets(first)) {
    summary.found = static_cast<std::uint64_t>(maximum);
  } else if (result.exitCode == kSuccess) {
    RateBisection bisection(maximum);
    // next() changes nothing, so asking twice gives the same rate until record() is called. As
    // record() counts the probes and next() stops at kMostProbes, k stays within the suffixes.
    for (unsigned k = 1; bisection.next() != 0; ++k) {
      Level probe;
      probe.asked = bisection.next();
      probe.name = "probe " + std::to_string(k);
      result.exitCode = series.run(probe, suffixes[k], "latency target probe " + std::to_string(k));
      summary.levels.push_back(probe);
      // Leaving before record() keeps a failed probe from counting either way. The best rate met
      // by earlier probes is still reported.
      if (result.exitCode != kSuccess) break;
      bisection.record(probe.asked, meets(probe));
    }
    summary.found = bisection.met();
  }
  summary.exitStatus = result.exitCode;
  if (!series.write(jsonPath, seriesJson(summary), "latency target summary") && result.exitCode == kSuccess) {
    result.exitCode = kCallbackFailed;
  }
  const std::string percentile = "p" + options.latencyTargetPercentile;
  const std::string tests = std::to_string(summary.levels.size()) + " tests";
  std::string text;
  if (summary.found != 0) {
    // The time is the part after "=", so "99.9=2ms" would show "2ms". Without an "=", npos + 1
    // wraps to 0 and the whole text is shown.
    text = "trelvane-sim: latency target " + options.latencyTargetText + ": " + std::to_string(summary.found) +
           "/s is the highest rate found whose " + percentile + " of drive 1's commands is at most " +
           options.latencyTargetText.substr(options.latencyTargetText.find('=') + 1) + " (" + tests +
           (summary.levels.size() == 1 ? "; the rate the first test reached without a rate" : "") + ")\n";
  } else if (result.exitCode == kSuccess) {
    text = "trelvane-sim: latency target " + options.latencyTargetText + ": no rate tested met it (" + tests +
           "); drive 1's " + percentile + " is above it even at the lowest rate probed\n";
  }
  std::fputs(text.c_str(), err);
  std::fflush(err);
  result.reports = series.last().reports;
  return result;
}

}  // namespace

RunResult runRateSeries(const SimOptions& options, std::FILE* out, std::FILE* err, const RunEnvironment& environment) {
  Series series(options, out, err, environment);
  // A latency target takes precedence: any nonzero time selects the bisection, whatever the sweep
  // lists hold.
  return options.latencyTargetNs != 0 ? latencyTarget(options, series, err) : sweep(options, series, err);
}

}  // namespace sim
