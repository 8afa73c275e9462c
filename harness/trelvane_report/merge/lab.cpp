#include "lab.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <system_error>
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

// Adds the buckets of one window's side into `counts`, noting each bucket touched first, and into
// the sums of every window of that side.
void addSparse(BucketCounts buckets, std::vector<std::uint64_t>& counts, std::vector<std::uint16_t>& touched,
               Buckets& sums) {
  for (const BucketCount& entry : buckets) {
    if (counts[entry.first] == 0) touched.push_back(entry.first);
    counts[entry.first] += entry.second;
    sums[entry.first] += entry.second;
  }
}

// The merged log's windows by the whole second they end in, in chunks of seconds each under a
// lock of its own: workers add their drives' windows at once, each where no other is adding.
class SecondSlots {
 public:
  static constexpr std::uint64_t kSeconds = 64;  // a chunk's

  struct Chunk {
    std::mutex adding;
    std::array<MergedLogWindow, kSeconds> seconds;  // a second's buckets empty until a window ends in it
  };

  Chunk& chunk(std::uint64_t index) {
    const std::lock_guard<std::mutex> hold(finding_);
    return chunks_[index];
  }

  // Every second a window ends in, in order, its buckets moved out.
  std::vector<MergedLogWindow> taken() {
    std::vector<MergedLogWindow> seconds;
    for (auto& entry : chunks_) {
      for (MergedLogWindow& second : entry.second.seconds) {
        if (!second.buckets[0].empty()) seconds.push_back(std::move(second));
      }
    }
    return seconds;
  }

 private:
  std::mutex finding_;
  std::map<std::uint64_t, Chunk> chunks_;
};

// The second a window ends in (a window cut short by its test's end ends within one).
std::uint64_t secondOf(const LogWindow& window) { return window.endMs == 0 ? 1 : (window.endMs + 999) / 1000; }

// Adds the windows [first, last) of `run`, which end in `chunk`'s seconds (`chunkIndex`), to it.
void addToChunk(const ReportRun& run, std::size_t first, std::size_t last, std::uint64_t chunkIndex,
                SecondSlots::Chunk& chunk) {
  for (std::size_t w = first; w < last; ++w) {
    const LogWindow& window = run.windows[w];
    const std::uint64_t second = secondOf(window);
    MergedLogWindow& slot = chunk.seconds[second - chunkIndex * SecondSlots::kSeconds];
    if (slot.buckets[0].empty()) {
      slot.endMs = second * 1000;
      slot.buckets[0].assign(kLatencyBuckets, 0);
      slot.buckets[1].assign(kLatencyBuckets, 0);
    }
    for (std::size_t direction = 0; direction < 2; ++direction) {
      std::uint64_t* const counts = slot.buckets[direction].data();
      for (const BucketCount& entry : run.bucketsOf(window, direction)) counts[entry.first] += entry.second;
    }
  }
}

// Adds every window of `run` to the seconds they end in: a chunk whose lock is free first (worker
// w of n from w / n of the way on, so that workers begin apart), waiting for one only when every
// chunk left is taken.
void addToSeconds(const ReportRun& run, SecondSlots& slots, std::size_t worker, std::size_t workers) {
  struct Part {
    std::uint64_t chunkIndex;
    std::size_t first, last;
    SecondSlots::Chunk* chunk;
  };
  std::vector<Part> parts;
  for (std::size_t w = 0; w < run.windows.size();) {
    const std::uint64_t index = secondOf(run.windows[w]) / SecondSlots::kSeconds;
    std::size_t last = w + 1;
    while (last < run.windows.size() && secondOf(run.windows[last]) / SecondSlots::kSeconds == index) ++last;
    parts.push_back({index, w, last, &slots.chunk(index)});
    w = last;
  }
  if (parts.empty()) return;
  std::rotate(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(worker * parts.size() / workers), parts.end());
  while (!parts.empty()) {
    const std::size_t before = parts.size();
    std::size_t left = 0;
    for (std::size_t i = 0; i < before; ++i) {
      const Part part = parts[i];
      std::unique_lock<std::mutex> hold(part.chunk->adding, std::try_to_lock);
      if (hold.owns_lock()) {
        addToChunk(run, part.first, part.last, part.chunkIndex, *part.chunk);
      } else {
        parts[left++] = part;
      }
    }
    parts.resize(left);
    if (left == before) {
      // Every chunk left is another worker's just now: wait for the first.
      const Part part = parts.front();
      {
        const std::lock_guard<std::mutex> hold(part.chunk->adding);
        addToChunk(run, part.first, part.last, part.chunkIndex, *part.chunk);
      }
      parts.erase(parts.begin());
    }
  }
}

// p99.9 of the touched buckets, which it clears; 0 when too few commands. Found from the top, where
// the commands beyond p99.9 are few.
std::uint64_t p99_9OfTouched(std::vector<std::uint64_t>& counts, std::vector<std::uint16_t>& touched) {
  std::uint64_t total = 0;
  std::uint16_t top = 0;
  for (const std::uint16_t bucket : touched) {
    total += counts[bucket];
    if (bucket > top) top = bucket;
  }
  std::uint64_t ns = 0;
  if (total > 0 && percentileSupported(total, 999000)) {
    // The command of that rank is the (total - rank + 1)th from the top.
    const std::uint64_t fromTop = total - percentileRank(total, 999000) + 1;
    std::uint64_t seen = 0;
    for (unsigned bucket = top + 1u; bucket-- > 0;) {
      seen += counts[bucket];
      if (seen >= fromTop) {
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
  SecondSlots seconds;
  std::vector<LabDrive> drives(jobs.size());
  std::vector<std::string> errors(jobs.size());
  std::mutex merging;
  std::atomic<std::size_t> next{0};
  // No drive after the first that failed need be read: its message is the one said.
  std::atomic<std::size_t> failedAt{jobs.size()};
  const unsigned cores = std::thread::hardware_concurrency();
  const std::size_t workers = std::min<std::size_t>(jobs.size(), cores == 0 ? 1 : cores);
  // Each worker reads one drive at a time into memory of its own, kept from one drive to the
  // next, and adds it to what all drives share; no drive's windows are kept past that.
  const auto work = [&](std::size_t worker) {
    ReportRun run;
    std::vector<std::uint64_t> counts(kLatencyBuckets, 0);
    std::vector<std::uint16_t> touched;
    // The worker's own sum of every drive's buckets, added to the lab's at its end.
    std::array<Buckets, 2> sums = {Buckets(kLatencyBuckets, 0), Buckets(kLatencyBuckets, 0)};
    for (std::size_t index = next++; index < jobs.size() && index < failedAt; index = next++) {
      const std::string error = readReportRun(jobs[index].base, run, false);
      if (!error.empty()) {
        errors[index] = error;
        for (std::size_t failed = failedAt; index < failed && !failedAt.compare_exchange_weak(failed, index);) {
        }
        continue;
      }
      LabDrive& drive = drives[index];
      drive.host = jobs[index].host;
      const std::string& base = jobs[index].base;
      const std::size_t slash = base.find_last_of("/\\");
      drive.drive = slash == std::string::npos ? base : base.substr(slash + 1);
      drive.base = base;
      drive.qos = run.qos;
      drive.steady = run.steady;
      drive.windowSeconds = run.windowSeconds;
      const std::vector<LogWindow>& windows = run.windows;
      drive.windowsPerColumn = (windows.size() + kMaxHeatmapColumns - 1) / kMaxHeatmapColumns;
      if (drive.windowsPerColumn == 0) drive.windowsPerColumn = 1;
      for (std::size_t first = 0; first < windows.size(); first += drive.windowsPerColumn) {
        for (std::size_t w = first; w < windows.size() && w < first + drive.windowsPerColumn; ++w) {
          addSparse(run.bucketsOf(windows[w], 0), counts, touched, sums[0]);
          addSparse(run.bucketsOf(windows[w], 1), counts, touched, sums[1]);
        }
        drive.p99_9OverTimeNs.push_back(p99_9OfTouched(counts, touched));
      }
      addToSeconds(run, seconds, worker, workers);
      const std::lock_guard<std::mutex> hold(merging);
      if (drive.windowSeconds > lab.slotSeconds) lab.slotSeconds = drive.windowSeconds;
      for (std::size_t side = 0; side < kSides; ++side) {
        const Figure max = drive.qos[side].maxExactMs;
        Figure& merged = lab.merged[side].maxExactMs;
        if (max.present && (!merged.present || max.value > merged.value)) merged = max;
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
  std::vector<std::thread> threads;
  try {
    for (std::size_t i = 1; i < workers; ++i) threads.emplace_back(work, i);
  } catch (const std::system_error&) {
    // No thread more to be had: the ones started and this one read every drive all the same.
  }
  work(0);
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
  for (MergedLogWindow& second : seconds.taken()) {
    const std::uint64_t end = (second.endMs + slotMs - 1) / slotMs * slotMs;
    MergedLogWindow& slot = merged[end];
    if (slot.buckets[0].empty()) {
      slot.endMs = end;
      slot.buckets = std::move(second.buckets);
      continue;
    }
    for (std::size_t direction = 0; direction < 2; ++direction) {
      for (unsigned b = 0; b < kLatencyBuckets; ++b) slot.buckets[direction][b] += second.buckets[direction][b];
    }
  }
  for (auto& entry : merged) lab.mergedLog.push_back(std::move(entry.second));
  std::stable_sort(lab.drives.begin(), lab.drives.end(), slower);
  return result;
}

}  // namespace trelvane_report
