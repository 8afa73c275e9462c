#include "lab.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "trelvane_report/inputs/shown_path.h"
#include "trelvane_report/merge/comparison.h"

namespace trelvane_report {

LabHost labHostOf(const std::string& argument) {
  const std::size_t equals = argument.find('=');
  if (equals != std::string::npos && equals > 0) return {argument.substr(0, equals), argument.substr(equals + 1)};
  std::string folder = argument;
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  const std::size_t slash = folder.find_last_of("/\\");
  return {slash == std::string::npos ? folder : folder.substr(slash + 1), argument};
}

namespace {

// Adds the buckets of one window's side into `counts`, noting each bucket touched first.
void addSparse(const std::vector<std::pair<std::uint16_t, std::uint64_t>>& buckets, std::vector<std::uint64_t>& counts,
               std::vector<std::uint16_t>& touched) {
  for (const auto& entry : buckets) {
    if (counts[entry.first] == 0) touched.push_back(entry.first);
    counts[entry.first] += entry.second;
  }
}

// p99.9 of the touched buckets, which it clears; 0 when too few commands.
std::uint64_t p99_9OfTouched(std::vector<std::uint64_t>& counts, std::vector<std::uint16_t>& touched) {
  std::sort(touched.begin(), touched.end());
  std::uint64_t total = 0;
  for (const std::uint16_t bucket : touched) total += counts[bucket];
  std::uint64_t ns = 0;
  if (total > 0 && percentileSupported(total, 999000)) {
    const std::uint64_t rank = percentileRank(total, 999000);
    std::uint64_t seen = 0;
    for (const std::uint16_t bucket : touched) {
      seen += counts[bucket];
      if (seen >= rank) {
        ns = bucketUpperNs(bucket);
        break;
      }
    }
  }
  for (const std::uint16_t bucket : touched) counts[bucket] = 0;
  touched.clear();
  return ns;
}

Figure orderOf(const LabDrive& drive, std::size_t p) { return drive.qos[kAll].fineMs[p]; }

// Slowest first: p99.9 of all commands, then p99.99 and the maximum; a drive without one last.
bool slower(const LabDrive& x, const LabDrive& y) {
  const Figure keys[][2] = {
      {orderOf(x, 3), orderOf(y, 3)}, {orderOf(x, 4), orderOf(y, 4)}, {x.qos[kAll].maxExactMs, y.qos[kAll].maxExactMs}};
  for (const auto& key : keys) {
    if (key[0].present != key[1].present) return key[0].present;
    if (key[0].present && key[0].value != key[1].value) return key[0].value > key[1].value;
  }
  if (x.host != y.host) return x.host < y.host;
  return x.drive < y.drive;
}

}  // namespace

LabRead buildLab(const std::vector<LabHost>& hosts) {
  LabRead result;
  Lab& lab = result.lab;
  lab.hosts = hosts;
  for (LabMergedSide& side : lab.merged) side.buckets.assign(kLatencyBuckets, 0);
  // Every drive's report, in the hosts' order.
  struct Job {
    std::string host;
    std::string base;
  };
  std::vector<Job> jobs;
  std::vector<std::string> names;
  for (const LabHost& host : hosts) {
    if (std::find(names.begin(), names.end(), host.name) != names.end()) {
      result.error = "two hosts named " + shownText(host.name) + ": name each with NAME=DIR";
      return result;
    }
    names.push_back(host.name);
    const std::vector<std::string> bases = reportBasesIn(host.folder);
    if (bases.empty()) {
      const BaseFound folder = findReportBase(host.folder);
      result.error = folder.error.empty() ? shownPath(host.folder) +
                                                ": a folder that holds no report (no *.qos.json in it): give each "
                                                "host's folder of its drives' reports"
                                          : folder.error;
      return result;
    }
    for (const std::string& base : bases) jobs.push_back({host.name, base});
  }
  // The merged log's windows by the whole second they end in (a window cut short by its test's
  // end ends within one), each direction's buckets of every drive.
  std::map<std::uint64_t, MergedLogWindow> seconds;
  std::vector<LabDrive> drives(jobs.size());
  std::vector<std::string> errors(jobs.size());
  std::mutex merging;
  std::atomic<std::size_t> next{0};
  // Each worker reads one drive at a time (most of the time goes there), then adds it to what
  // all drives share under the lock; no drive's windows are kept past that.
  const auto work = [&] {
    std::vector<std::uint64_t> counts(kLatencyBuckets, 0);
    std::vector<std::uint16_t> touched;
    std::string scratch;
    // The worker's own sum of every drive's buckets, added to the lab's at its end.
    std::array<Buckets, 2> sums = {Buckets(kLatencyBuckets, 0), Buckets(kLatencyBuckets, 0)};
    for (std::size_t index = next++; index < jobs.size(); index = next++) {
      RunRead read = readReportRun(jobs[index].base, scratch, false);
      if (!read.error.empty()) {
        errors[index] = read.error;
        continue;
      }
      LabDrive& drive = drives[index];
      drive.host = jobs[index].host;
      const std::string& base = jobs[index].base;
      const std::size_t slash = base.find_last_of("/\\");
      drive.drive = slash == std::string::npos ? base : base.substr(slash + 1);
      drive.base = base;
      drive.qos = read.run.qos;
      drive.windowSeconds = read.run.windowSeconds;
      const std::vector<LogWindow>& windows = read.run.windows;
      drive.windowsPerColumn = (windows.size() + kMaxHeatmapColumns - 1) / kMaxHeatmapColumns;
      if (drive.windowsPerColumn == 0) drive.windowsPerColumn = 1;
      for (std::size_t first = 0; first < windows.size(); first += drive.windowsPerColumn) {
        for (std::size_t w = first; w < windows.size() && w < first + drive.windowsPerColumn; ++w) {
          addSparse(windows[w].buckets[0], counts, touched);
          addSparse(windows[w].buckets[1], counts, touched);
        }
        drive.p99_9OverTimeNs.push_back(p99_9OfTouched(counts, touched));
      }
      for (const LogWindow& window : windows) {
        for (std::size_t direction = 0; direction < 2; ++direction) {
          for (const auto& entry : window.buckets[direction]) sums[direction][entry.first] += entry.second;
        }
      }
      const std::lock_guard<std::mutex> hold(merging);
      if (drive.windowSeconds > lab.slotSeconds) lab.slotSeconds = drive.windowSeconds;
      for (std::size_t side = 0; side < kSides; ++side) {
        const Figure max = drive.qos[side].maxExactMs;
        Figure& merged = lab.merged[side].maxExactMs;
        if (max.present && (!merged.present || max.value > merged.value)) merged = max;
      }
      for (const LogWindow& window : windows) {
        const std::uint64_t second = window.endMs == 0 ? 1 : (window.endMs + 999) / 1000;
        MergedLogWindow& slot = seconds[second];
        if (slot.buckets[0].empty()) {
          slot.endMs = second * 1000;
          slot.buckets[0].assign(kLatencyBuckets, 0);
          slot.buckets[1].assign(kLatencyBuckets, 0);
        }
        for (std::size_t direction = 0; direction < 2; ++direction) {
          for (const auto& entry : window.buckets[direction]) slot.buckets[direction][entry.first] += entry.second;
        }
      }
    }
    const std::lock_guard<std::mutex> hold(merging);
    for (std::size_t direction = 0; direction < 2; ++direction) {
      for (unsigned bucket = 0; bucket < kLatencyBuckets; ++bucket) {
        lab.merged[direction].buckets[bucket] += sums[direction][bucket];
        lab.merged[kAll].buckets[bucket] += sums[direction][bucket];
      }
    }
  };
  const unsigned cores = std::thread::hardware_concurrency();
  const std::size_t workers = std::min<std::size_t>(jobs.size(), cores == 0 ? 1 : std::min(cores, 8u));
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < workers; ++i) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
  for (const std::string& error : errors) {
    if (!error.empty()) {
      result.error = error;
      return result;
    }
  }
  lab.drives = std::move(drives);
  for (LabMergedSide& side : lab.merged) {
    side.count = totalOf(side.buckets);
    for (std::size_t p = 0; p < kPercentiles; ++p) {
      std::uint64_t ns = 0;
      if (percentileNs(side.buckets, side.count, kPercentilePpm[p], ns)) {
        double ms = static_cast<double>(ns) / 1e6;
        // Never above the longest command.
        if (side.maxExactMs.present && ms > side.maxExactMs.value) ms = side.maxExactMs.value;
        side.percentilesMs[p] = {true, ms};
      }
    }
  }
  // The drives' windows in slots of the longest window: a window counts in the slot its end lies
  // in, each slot's line at the slot's end.
  const std::uint64_t slotMs = lab.slotSeconds * 1000;
  std::map<std::uint64_t, MergedLogWindow> merged;
  for (auto& entry : seconds) {
    const std::uint64_t end = (entry.second.endMs + slotMs - 1) / slotMs * slotMs;
    MergedLogWindow& slot = merged[end];
    if (slot.buckets[0].empty()) {
      slot.endMs = end;
      slot.buckets = std::move(entry.second.buckets);
      continue;
    }
    for (std::size_t direction = 0; direction < 2; ++direction) {
      for (unsigned b = 0; b < kLatencyBuckets; ++b) slot.buckets[direction][b] += entry.second.buckets[direction][b];
    }
  }
  for (auto& entry : merged) lab.mergedLog.push_back(std::move(entry.second));
  std::stable_sort(lab.drives.begin(), lab.drives.end(), slower);
  return result;
}

}  // namespace trelvane_report
