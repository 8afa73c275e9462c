/*
 * Does the calculations behind a series of tests, without running a test or touching a file. It
 * derives file names from the base data file, reads latency percentiles out of a run's JSON text,
 * finds the knee, chooses the bisection's next rate and builds the summary JSON. A percentile that
 * could not be read is carried as -1, which the comparisons treat as missing and the JSON writes
 * as null.
 */
#include "sim/series/series_plan.h"

#include <charconv>
#include <cmath>

#include "sim/outcome/summary.h"
#include "rules/json.h"

namespace sim {

namespace {

// Where the file name of `path` begins.
std::size_t nameStart(const std::string& path) {
#if defined(_WIN32)
  // The colon counts as a separator too, so in "C:data.xml" the name starts after the drive
  // letter.
  const std::size_t separator = path.find_last_of("\\/:");
#else
  const std::size_t separator = path.find_last_of('/');
#endif
  return separator == std::string::npos ? 0 : separator + 1;
}

// Where the extension of the file name of `path` begins; its end when it has none.
std::size_t extensionStart(const std::string& path) {
  const std::size_t start = nameStart(path);
  const std::size_t dot = path.find_last_of('.');
  // A dot in a directory name is no extension, as in "a.b/data", and neither is the dot that
  // begins a name such as ".data".
  return dot == std::string::npos || dot < start || dot == start ? path.size() : dot;
}

std::string number(double value, int decimals) {
  char digits[64];
  // to_chars ignores the locale, so the decimal separator is a point, as JSON requires. A value
  // too long for the buffer becomes null instead of being cut short.
  const std::to_chars_result written =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
  return written.ec == std::errc() ? std::string(digits, written.ptr) : "null";
}

// Six decimals of a millisecond keep whole nanoseconds visible.
std::string msOrNull(double value) { return value < 0 ? "null" : number(value, 6); }

double memberNumber(const std::string& object, const std::string& key) {
  const std::string text = jsonMember(object, key);
  if (text.empty() || text == "null") return -1;
  double value = -1;
  // When the text is no number, from_chars leaves the value alone and the -1 stands.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::string tailJson(const DirectionTail& tail) {
  return "{\"count\": " + std::to_string(tail.count) + ", \"p50Ms\": " + msOrNull(tail.p50) +
         ", \"p99Ms\": " + msOrNull(tail.p99) + ", \"p99_9Ms\": " + msOrNull(tail.p99_9) +
         ", \"p99_99Ms\": " + msOrNull(tail.p99_99) + "}";
}

}  // namespace

// The suffix goes before the extension: "out/data.xml" with "-sweep50pct" gives
// "out/data-sweep50pct.xml". Without an extension it goes at the end.
std::string seriesDataFile(const std::string& dataFile, const std::string& suffix) {
  const std::size_t at = extensionStart(dataFile);
  return dataFile.substr(0, at) + suffix + dataFile.substr(at);
}

// The ending replaces the extension: "out/data.xml" with ".sweep.json" gives
// "out/data.sweep.json".
std::string seriesFile(const std::string& dataFile, const std::string& ending) {
  return dataFile.substr(0, extensionStart(dataFile)) + ending;
}

DirectionTail tailOf(const std::string& qos, const char* direction) {
  DirectionTail tail;
  const std::string object = jsonMember(qos, direction);
  if (object.empty()) return tail;
  const double count = memberNumber(object, "count");
  // A missing count arrives as -1 and must become 0 here, because converting a negative double to
  // an unsigned type is undefined.
  tail.count = count > 0 ? static_cast<std::uint64_t>(count) : 0;
  const std::string fine = jsonMember(object, "percentiles_fine_ms");
  tail.p50 = memberNumber(fine, "50");
  tail.p99 = memberNumber(fine, "99");
  tail.p99_9 = memberNumber(fine, "99.9");
  tail.p99_99 = memberNumber(fine, "99.99");
  return tail;
}

// Matches the exact text of the name, so "99.90" is not found. An unknown name gives -1, the same
// as a missing figure.
double percentileOf(const DirectionTail& tail, const std::string& name) {
  if (name == "50") return tail.p50;
  if (name == "99") return tail.p99;
  if (name == "99.9") return tail.p99_9;
  if (name == "99.99") return tail.p99_99;
  return -1;
}

// The yardstick is the first level with a p99.9 for its first drive, so the levels are expected
// from the lowest rate up. The last level within twice that value wins, even after one above it:
// 1.0, 1.5, 2.5 and 1.9 ms give index 3. Levels without the figure are skipped, and if all are,
// the result is the number of levels.
std::size_t kneeOf(const std::vector<Level>& levels) {
  std::size_t knee = levels.size();
  double lowest = -1;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (levels[i].drives.empty() || levels[i].drives.front().all.p99_9 < 0) continue;
    const double p99_9 = levels[i].drives.front().all.p99_9;
    if (lowest < 0) lowest = p99_9;
    if (p99_9 <= 2 * lowest) knee = i;
  }
  return knee;
}

std::uint64_t RateBisection::next() const {
  if (probes_ >= kMostProbes || unmet_ < 1) return 0;
  const double met = static_cast<double>(met_);
  // Stops once the gap is at most 2 % of the best rate met: with 1000 met and 1015 unmet, the gap
  // of 15 is within 20.
  if (met_ != 0 && unmet_ - met <= 0.02 * met) return 0;
  const std::uint64_t rate = static_cast<std::uint64_t>((met + unmet_) / 2);
  // Between 1 met and 2 unmet the midpoint 1.5 is cut to 1, which was already tested. Returning 0
  // ends the search instead of repeating it.
  return rate == met_ || rate == 0 ? 0 : rate;
}

// Moves one end of the interval to the tested rate. With 500 met and 1000 unmet, next() gives 750;
// if that fails, the next rate is 625. The rate must come from next(), since nothing here checks
// that it lies between the ends.
void RateBisection::record(std::uint64_t rate, bool met) {
  ++probes_;
  if (met) {
    met_ = rate;
  } else {
    unmet_ = static_cast<double>(rate);
  }
}

std::string seriesJson(const SeriesSummary& summary) {
  std::string text = "{\n  \"kind\": " + rules::jsonString(summary.kind) +
                     ",\n  \"asked\": " + rules::jsonString(summary.asked) +
                     ",\n  \"exitStatus\": " + std::to_string(summary.exitStatus);
  if (summary.kind == "sweep") {
    text += ",\n  \"knee\": ";
    // Levels are numbered from 1 in the JSON, while the knee is an index from 0.
    if (summary.knee < summary.levels.size()) {
      const Level& knee = summary.levels[summary.knee];
      text += "{\"level\": " + std::to_string(summary.knee + 1) + ", \"name\": " + rules::jsonString(knee.name) +
              ", \"asked\": " + std::to_string(knee.asked) + "}";
    } else {
      text += "null";
    }
    // Present only when a first test measured the maximum, so a sweep over given rates has no such
    // member.
    if (!summary.maximumDataFile.empty()) {
      text += ",\n  \"maximum\": {\"reached\": " + number(summary.maximum, 1) +
              ", \"dataFile\": " + rules::jsonString(summary.maximumDataFile) + "}";
    }
    if (!summary.page.empty()) text += ",\n  \"page\": " + rules::jsonString(summary.page);
  } else {
    text += ",\n  \"percentile\": " + rules::jsonString(summary.percentile) +
            ",\n  \"targetMs\": " + number(summary.targetMs, 6) +
            ",\n  \"rateFound\": " + (summary.found != 0 ? std::to_string(summary.found) : std::string("null"));
  }
  text += ",\n  \"levels\": [";
  for (std::size_t i = 0; i < summary.levels.size(); ++i) {
    const Level& level = summary.levels[i];
    text += std::string(i == 0 ? "\n" : ",\n") + "    {\"level\": " + std::to_string(i + 1) +
            ", \"name\": " + rules::jsonString(level.name) + ", \"asked\": " + std::to_string(level.asked);
    if (level.percent != 0) text += ", \"percent\": " + std::to_string(level.percent);
    text += ", \"dataFile\": " + rules::jsonString(level.dataFile) + ", \"drives\": [";
    for (std::size_t d = 0; d < level.drives.size(); ++d) {
      const LevelDrive& drive = level.drives[d];
      text += std::string(d == 0 ? "" : ", ") + "{\"drive\": " + std::to_string(d + 1) +
              ", \"reached\": " + number(drive.reached, 1) + ", \"lateMeanMs\": " + number(drive.lateMeanMs, 6) +
              ", \"lateOneMsOrMore\": " + std::to_string(drive.lateOneMsOrMore);
      // A drive without a report leaves out its three tails altogether, while a single missing
      // percentile within a tail is written as null.
      if (drive.reported) {
        text += ", \"read\": " + tailJson(drive.read) + ", \"write\": " + tailJson(drive.write) +
                ", \"all\": " + tailJson(drive.all);
      }
      if (!drive.reportPage.empty()) text += ", \"reportPage\": " + rules::jsonString(drive.reportPage);
      text += "}";
    }
    text += "]}";
  }
  return text + "\n  ]\n}\n";
}

}  // namespace sim
