#include "lab_json.h"

#include <algorithm>
#include <charconv>

#include "trelvane_report/merge/number_text.h"
#include "trelvane_report/page/json_text.h"

namespace trelvane_report {

namespace {

std::string figureMs(const Figure& figure) { return figure.present ? fixedText(figure.value, 6) : "null"; }

std::string mergedJson(const Lab& lab, bool forPage) {
  std::string text = "{";
  for (std::size_t side = 0; side < kSides; ++side) {
    const LabMergedSide& merged = lab.merged[side];
    text += std::string(side ? ",\n  \"" : "\"") + kSideNames[side] + "\": {\"count\": " + countText(merged.count);
    if (forPage) {
      text += ", \"percentiles_ms\": [";
      for (std::size_t p = 0; p < kPercentiles; ++p) text += (p ? ", " : "") + figureMs(merged.percentilesMs[p]);
      text += "]";
    } else {
      text += ", \"percentiles_ms\": {";
      for (std::size_t p = 0; p < kPercentiles; ++p) {
        text += std::string(p ? ", \"" : "\"") + kPercentileNames[p] + "\": " + figureMs(merged.percentilesMs[p]);
      }
      text += "}";
    }
    text += ", \"max_exact_ms\": " + figureMs(merged.maxExactMs) + "}";
  }
  return text + "}";
}

// A drive's steady-state verdict: null for a report older than it.
std::string steadyJson(const SteadyVerdict& steady) {
  if (!steady.given) return "null";
  std::string text = std::string("{\"judged\": ") + (steady.judged ? "true" : "false") +
                     ", \"steady\": " + (steady.steady ? "true" : "false");
  if (!steady.steady) return text + ", \"round_s\": null, \"from_s\": null}";
  return text + ", \"round_s\": " + countText(steady.roundSeconds) + ", \"from_s\": " + countText(steady.fromSecond) +
         "}";
}

std::string driveFiguresJson(const LabDrive& drive, JsonPlace place) {
  const DirectionQos& all = drive.qos[kAll];
  return "\"host\": " + jsonString(drive.host, place) + ", \"drive\": " + jsonString(drive.drive, place) +
         ", \"count\": " + countText(all.count) + ", \"read_count\": " + countText(drive.qos[kRead].count) +
         ", \"write_count\": " + countText(drive.qos[kWrite].count) + ", \"p50_ms\": " + figureMs(all.fineMs[0]) +
         ", \"p99_ms\": " + figureMs(all.fineMs[2]) + ", \"p99_9_ms\": " + figureMs(all.fineMs[3]) +
         ", \"p99_99_ms\": " + figureMs(all.fineMs[4]) + ", \"max_exact_ms\": " + figureMs(all.maxExactMs) +
         ", \"steady_state\": " + steadyJson(drive.steady);
}

}  // namespace

std::string labJson(const Lab& lab) {
  std::string text = "{\"hosts\": [";
  for (std::size_t i = 0; i < lab.hosts.size(); ++i) {
    text += std::string(i ? ", " : "") + "{\"name\": " + jsonString(lab.hosts[i].name) +
            ", \"folder\": " + jsonString(lab.hosts[i].folder) + "}";
  }
  text += "],\n \"merged\": " + mergedJson(lab, false) + ",\n \"drives\": [";
  for (std::size_t i = 0; i < lab.drives.size(); ++i) {
    text += std::string(i ? ",\n  {" : "\n  {") + driveFiguresJson(lab.drives[i], JsonPlace::File) +
            ", \"base\": " + jsonString(lab.drives[i].base) + "}";
  }
  return text + "]}\n";
}

std::string labPageData(const Lab& lab, const std::string& mergedLogPath) {
  std::string text;
  text.reserve(lab.drives.size() * 1600 + 65536);
  text = "{\"hosts\": " + std::to_string(lab.hosts.size()) + ", \"merged_log\": " + jsonString(mergedLogPath) +
         ",\n\"merged\": " + mergedJson(lab, true) + ",\n\"histogram\": {\"ms\": [";
  std::string reads, writes;
  bool first = true;
  for (unsigned bucket = 0; bucket < kLatencyBuckets; ++bucket) {
    const std::uint64_t r = lab.merged[kRead].buckets[bucket];
    const std::uint64_t w = lab.merged[kWrite].buckets[bucket];
    if (r == 0 && w == 0) continue;
    // A bucket at its upper edge, so that the log axis has no 0.
    text += (first ? "" : ",") + msOfNs(bucketUpperNs(bucket));
    reads += (first ? "" : ",") + (r ? countText(r) : std::string("null"));
    writes += (first ? "" : ",") + (w ? countText(w) : std::string("null"));
    first = false;
  }
  text += "], \"read\": [" + reads + "], \"write\": [" + writes + "]},\n";
  // Each drive's p99.9 over time as indices into the distinct figures, which are buckets' edges.
  std::vector<std::uint64_t> values;
  for (const LabDrive& drive : lab.drives) {
    for (const std::uint64_t ns : drive.p99_9OverTimeNs) {
      if (ns != 0) values.push_back(ns);
    }
  }
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  text += "\"p99_9_values_ms\": [";
  for (std::size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + msOfNs(values[i]);
  text += "],\n\"drives\": [";
  for (std::size_t d = 0; d < lab.drives.size(); ++d) {
    const LabDrive& drive = lab.drives[d];
    text += std::string(d ? ",\n{" : "\n{") + driveFiguresJson(drive, JsonPlace::Script) +
            ", \"window_s\": " + std::to_string(drive.windowSeconds * drive.windowsPerColumn) +
            ", \"p99_9_over_time\": [";
    for (std::size_t i = 0; i < drive.p99_9OverTimeNs.size(); ++i) {
      const std::uint64_t ns = drive.p99_9OverTimeNs[i];
      if (i) text += ",";
      if (ns == 0) {
        text += "null";
      } else {
        text += std::to_string(std::lower_bound(values.begin(), values.end(), ns) - values.begin());
      }
    }
    text += "]}";
  }
  text += "]}";
  return jsonForScript(text);
}

std::string mergedLogText(const Lab& lab) {
  std::string text;
  text.reserve(lab.mergedLog.size() * 2 * (kLatencyBuckets * 3 + 32));
  char digits[24];
  for (const MergedLogWindow& window : lab.mergedLog) {
    for (std::size_t direction = 0; direction < 2; ++direction) {
      text += countText(window.endMs) + ", " + std::to_string(direction) + ", 0";
      for (const std::uint64_t count : window.buckets[direction]) {
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, count);
        text += ", ";
        text.append(digits, written.ptr);
      }
      text += "\n";
    }
  }
  return text;
}

}  // namespace trelvane_report
