// The timeline's windows, through the agent's own per-command path, on a clock the test sets: each
// window's count, p50, p99, p99.9 and maximum against a plain reference computed from the
// commands' own times, whatever their pace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "agent/callbacks.h"
#include "capture/drive_timing.h"
#include "capture/latency_buckets.h"
#include "capture/percentiles.h"
#include "capture/tick_conversion.h"
#include "capture/timeline.h"
#include "report/model/timeline_figures.h"
#include "support/agent_host.h"
#include "support/test_counter.h"
#include "support/unique_name.h"

namespace {

namespace fs = std::filesystem;
using histogram::Direction;

struct Command {
  std::uint64_t at;  // the clock while it completes
  std::uint64_t ticks;
  bool read;
  std::size_t drive = 0;  // the host's drive it completes on
};

// One direction's figures of one window, in nanoseconds.
struct Figures {
  std::uint64_t count = 0;
  bool has[histogram::kWindowPercentiles] = {};
  std::uint64_t percentileNs[histogram::kWindowPercentiles] = {};
  std::uint64_t maxNs = 0;
  bool operator==(const Figures& other) const {
    if (count != other.count || maxNs != other.maxNs) return false;
    for (int i = 0; i < histogram::kWindowPercentiles; ++i) {
      if (has[i] != other.has[i] || (has[i] && percentileNs[i] != other.percentileNs[i])) return false;
    }
    return true;
  }
};

std::ostream& operator<<(std::ostream& out, const Figures& f) {
  out << "{count " << f.count << ", max " << f.maxNs << " ns";
  for (int i = 0; i < histogram::kWindowPercentiles; ++i) {
    out << ", " << histogram::kWindowPercentileNames[i] << " " << (f.has[i] ? std::to_string(f.percentileNs[i]) : "-");
  }
  return out << "}";
}

// The plain way: the times of a window sorted, the command of each percentile's rank taken, its
// bucket's upper edge reported, never above the maximum; in the last bucket (17.046 s on), the maximum.
Figures referenceFigures(std::vector<std::uint64_t> ns) {
  Figures f;
  f.count = ns.size();
  if (ns.empty()) return f;
  std::sort(ns.begin(), ns.end());
  f.maxNs = ns.back();
  for (int i = 0; i < histogram::kWindowPercentiles; ++i) {
    const std::uint32_t ppm = histogram::kWindowPercentilePpm[i];
    f.has[i] = histogram::percentileSupported(f.count, ppm);
    const std::uint64_t exact = ns[histogram::percentileRank(f.count, ppm) - 1];
    const unsigned bucket = histogram::bucketOfNs(exact);
    f.percentileNs[i] =
        bucket == histogram::kLastBucket ? f.maxNs : std::min(histogram::bucketUpperNs(bucket), f.maxNs);
    // The bound the file states: at most 1/64 above the true time, or a nanosecond below 128 ns.
    EXPECT_LE(f.percentileNs[i], std::max(exact + exact / 64, exact + 1));
    EXPECT_GE(f.percentileNs[i], exact);
  }
  return f;
}

struct Window {
  Figures lanes[2];  // by sideIndex()
};

class TimelineWindows : public ::testing::Test, public InProcessHost {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(registerAll());
    dataFile = (fs::temp_directory_path() / (uniqueName("timeline") + ".dat")).string();
    set("Datafile Path", dataFile);
  }
  void TearDown() override { fs::remove(dataFile); }

  // Runs the commands as a test on each of `drives` drives on a clock of `frequency`, every test
  // ending at `endAt`.
  void run(std::uint64_t frequency, const std::vector<Command>& commands, std::uint64_t endAt, std::size_t drives = 1) {
    while (host().size() < drives) addDrive();
    counter.set(commands.empty() ? 0 : commands.front().at);
    for (std::size_t d = 0; d < drives; ++d) {
      histogram::DriveTiming& record = *host()[d].record;
      record.counterFrequency = frequency;
      ASSERT_EQ(histogram::onTestStart(&host()[d].context, config, &record), 0);
      counter.attach(record);
    }
    testing::internal::CaptureStdout();  // long times are printed
    std::vector<unsigned long long> op(drives, histogram::WARMUP_OPS);
    for (const Command& c : commands) {
      counter.set(c.at);
      ASSERT_EQ(complete(host()[c.drive], ++op[c.drive], c.ticks, c.read), 0);
    }
    counter.set(endAt);
    for (std::size_t d = 0; d < drives; ++d) {
      histogram::finishTimeline(*host()[d].record);
      histogram::stopWatchingClock(*host()[d].record);
    }
    testing::internal::GetCapturedStdout();
  }

  std::deque<HostedDrive>& host() { return drives; }

  // What the agent kept of drive `d`: every window, and the last one's length in ticks (0: none
  // cut short).
  std::vector<Window> kept(std::uint64_t& finalTicks, std::size_t d = 0) {
    std::vector<Window> windows;
    const histogram::DriveTiming& record = *host()[d].record;
    const std::uint64_t frequency = record.counterFrequency;
    record.timeline.forEachWindow([&](std::uint64_t number, const histogram::TimelineRow* row) {
      EXPECT_EQ(number, windows.size());
      Window window;
      for (unsigned lane = 0; lane < 2 && row != nullptr; ++lane) {
        const histogram::WindowFigures& w = row->lanes[lane];
        Figures& f = window.lanes[lane];
        f.count = w.count;
        if (w.count == 0) continue;
        f.maxNs = histogram::windowMaxNs(w, frequency);
        for (int i = 0; i < histogram::kWindowPercentiles; ++i) {
          f.has[i] = histogram::windowPercentileSupported(w, i);
          if (f.has[i]) f.percentileNs[i] = histogram::windowPercentileNs(w, i, frequency);
        }
      }
      windows.push_back(window);
    });
    finalTicks = record.timeline.hasFinalRow ? record.timeline.finalTicks : 0;
    return windows;
  }

  // The same from drive d's commands alone: a command goes to the second of its own time since
  // the drive's first command (a time below the latest one stands still until the clock passes
  // it again; a wrap past 2^64 is the step it is); the windows up to the test's end, the last one
  // cut there.
  static std::vector<Window> reference(const std::vector<Command>& all, std::uint64_t endAt, std::uint64_t frequency,
                                       std::size_t d, std::uint64_t& finalTicks) {
    std::vector<Command> commands;
    for (const Command& c : all) {
      if (c.drive == d) commands.push_back(c);
    }
    std::uint64_t elapsed = 0;
    std::uint64_t last = commands.empty() ? endAt : commands.front().at;
    const auto moveTo = [&](std::uint64_t at) {
      const std::uint64_t step = at - last;
      if ((step >> 63) == 0) {
        elapsed += step;
        last = at;
      }
      return elapsed;
    };
    std::vector<std::uint64_t> windowOf;
    for (const Command& c : commands) windowOf.push_back(moveTo(c.at) / frequency);
    moveTo(endAt);
    const std::uint64_t whole = elapsed / frequency;
    finalTicks = elapsed - whole * frequency;
    std::vector<std::vector<std::uint64_t>> times(whole + 1), readTimes(whole + 1);
    for (std::size_t k = 0; k < commands.size(); ++k) {
      const std::uint64_t ns = histogram::mulDivFloor(commands[k].ticks, 1000000000u, frequency);
      (commands[k].read ? readTimes : times)[windowOf[k]].push_back(ns);
    }
    std::vector<Window> windows(whole + 1);
    for (std::uint64_t w = 0; w <= whole; ++w) {
      windows[w].lanes[histogram::sideIndex(Direction::Reads)] = referenceFigures(readTimes[w]);
      windows[w].lanes[histogram::sideIndex(Direction::Writes)] = referenceFigures(times[w]);
    }
    const bool lastHasCommands = !times[whole].empty() || !readTimes[whole].empty();
    if (commands.empty() || (finalTicks == 0 && !lastHasCommands)) windows.pop_back();
    return windows;
  }

  void expectTheReference(const std::vector<Command>& commands, std::uint64_t endAt, std::size_t d = 0) {
    std::uint64_t finalTicks = 0, expectedFinalTicks = 0;
    const std::vector<Window> windows = kept(finalTicks, d);
    const std::vector<Window> expected =
        reference(commands, endAt, host()[d].record->counterFrequency, d, expectedFinalTicks);
    ASSERT_EQ(windows.size(), expected.size());
    EXPECT_EQ(finalTicks, expectedFinalTicks);
    for (std::size_t w = 0; w < windows.size(); ++w) {
      SCOPED_TRACE("window " + std::to_string(w));
      for (unsigned lane = 0; lane < 2; ++lane)
        EXPECT_EQ(windows[w].lanes[lane], expected[w].lanes[lane]) << "lane " << lane;
    }
  }

  std::string dataFile;
  TestCounter counter;
};

constexpr std::uint64_t kMHz10 = 10000000;  // a Windows performance counter's usual rate
constexpr std::uint64_t kGHz = 1000000000;  // the monotonic clock in nanoseconds

// Commands every `gap` ticks from `from` to before `to`, of times cycling through `times`, reads
// and writes alternating.
void steady(std::vector<Command>& commands, std::uint64_t from, std::uint64_t to, std::uint64_t gap,
            const std::vector<std::uint64_t>& times) {
  std::size_t i = 0;
  for (std::uint64_t at = from; at < to; at += gap, ++i) commands.push_back({at, times[i % times.size()], i % 2 == 0});
}

TEST_F(TimelineWindows, EachWindowMatchesThePlainReference) {
  const std::uint64_t s = kMHz10;  // ticks a second
  const std::vector<std::uint64_t> spread = {800, 1200, 950, 20000, 640, 3100, 77, 150000, 1010, 999};
  struct Case {
    const char* name;
    std::uint64_t frequency;
    std::vector<Command> commands;
    std::uint64_t endAt;
    std::uint64_t windows;  // kept, the last one cut short included
  };
  std::vector<Case> cases;
  {
    Case c{"one window", s, {}, s, 1};
    steady(c.commands, 0, s, 1000, spread);
    cases.push_back(c);
  }
  {
    // Commands in the first and third second: the second is a row of zeros, not a gap.
    Case c{"an idle second", s, {}, 3 * s + s / 2, 4};
    steady(c.commands, 0, s, 2000, spread);
    steady(c.commands, 2 * s, 3 * s, 2000, spread);
    cases.push_back(c);
  }
  {
    // 200,000 commands within 2 ms, amid a slow pace.
    Case c{"a burst", s, {}, 3 * s, 3};
    steady(c.commands, 0, s + s / 2, 50000, spread);
    for (std::uint64_t i = 0; i < 200000; ++i) c.commands.push_back({s + s / 2 + i / 10, 300 + i % 5000, i % 3 == 0});
    steady(c.commands, s + s / 2 + 20000, 3 * s, 50000, spread);
    cases.push_back(c);
  }
  {
    // A command of 5.5 s that ends at 6.3 s: counted in window 6, windows 1 to 5 closed on time.
    Case c{"a long command that ends a window late", s, {}, 7 * s, 7};
    steady(c.commands, 0, s - s / 10, 1000, spread);
    c.commands.push_back({6 * s + 3 * s / 10, 55 * s / 10, true});
    steady(c.commands, 6 * s + 3 * s / 10 + 1000, 7 * s, 1000, spread);
    cases.push_back(c);
  }
  {
    // A counter that starts just short of 2^64 and wraps in the second window.
    const std::uint64_t start = ~std::uint64_t{0} - s - s / 2;
    Case c{"a counter that wraps", s, {}, start + 3 * s, 3};
    for (std::uint64_t t = 0; t < 3 * s; t += 1500) c.commands.push_back({start + t, spread[t % 7], t % 4 == 0});
    cases.push_back(c);
  }
  {
    // Readings that stand still, then one that steps back: no time passes for either.
    Case c{"a counter that stands still or steps back", s, {}, 2 * s, 2};
    steady(c.commands, 0, s / 2, 1000, spread);
    for (int i = 0; i < 20000; ++i) c.commands.push_back({s / 2, 900, i % 2 == 0});
    for (int i = 0; i < 1000; ++i) c.commands.push_back({s / 4, 900, true});
    steady(c.commands, s / 2, 2 * s, 1000, spread);
    cases.push_back(c);
  }
  {
    Case c{"a test shorter than one window", kGHz, {}, kGHz * 3 / 10, 1};
    steady(c.commands, 0, kGHz * 3 / 10, 100000, {5000, 87000, 1300, 2000000});
    cases.push_back(c);
  }
  {
    // Commands of no tick and of one, and one in the last bucket (17.046 s on), kept by the maximum;
    // and the last bucket's edge, 2^34 ns: a nanosecond short of it, on it, and past it.
    Case c{"times at both ends of the buckets", kGHz, {}, 30 * kGHz, 30};
    steady(c.commands, 0, kGHz, 1000, {0, 1, 63, 64, 127, 128, 129});
    c.commands.push_back({27 * kGHz, histogram::kBucketsEndNs - 1, true});
    c.commands.push_back({28 * kGHz, histogram::kBucketsEndNs, true});
    c.commands.push_back({28 * kGHz + 1, histogram::kBucketsEndNs + 1, false});
    c.commands.push_back({29 * kGHz, 20 * kGHz, false});
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(run(c.frequency, c.commands, c.endAt));
    EXPECT_EQ(drive->timeline.windowCount(), c.windows);
    EXPECT_EQ(drive->timeline.end, histogram::TimelineEnd::Running);
    expectTheReference(c.commands, c.endAt);
  }
}

// Whatever the pace, every command counts in the second of its own time: steady paces from one
// to two million commands a second, bursts, pairs, idle gaps, a sudden drop of pace, and two drives
// at their own paces on the one clock.
TEST_F(TimelineWindows, EveryCommandCountsInTheSecondOfItsTime) {
  const std::uint64_t s = kMHz10;
  const std::uint64_t ms = s / 1000;
  struct Case {
    const char* name;
    std::vector<Command> commands;
    std::uint64_t endAt;
    std::size_t drives;
    std::vector<std::uint64_t> counts;  // drive 0's commands by window, where the case names them
  };
  std::vector<Case> cases;
  {
    Case c{"one command a second", {}, 5 * s, 1, {1, 1, 1, 1, 1}};
    steady(c.commands, s / 2, 5 * s, s, {1000});
    cases.push_back(c);
  }
  {
    Case c{"two million commands a second", {}, 5 * s / 4, 1, {2000000, 500000}};
    steady(c.commands, 0, 5 * s / 4, 5, {3, 4, 5, 7});
    cases.push_back(c);
  }
  {
    // A queue of 1,024 harvested at one instant, every 100 ms.
    Case c{"bursts of 1,024 completions at one instant", {}, 3 * s, 1, {10240, 10240, 10240}};
    for (std::uint64_t at = 0; at < 3 * s; at += 100 * ms) {
      for (std::uint64_t i = 0; i < 1024; ++i) c.commands.push_back({at, 1800 + i, i % 2 == 0});
    }
    cases.push_back(c);
  }
  {
    // Two commands of 180 us every millisecond, for 8 s.
    Case c{"pairs", {}, 8 * s, 1, std::vector<std::uint64_t>(8, 2000)};
    for (std::uint64_t at = 0; at < 8 * s; at += ms) {
      c.commands.push_back({at, 1800, true});
      c.commands.push_back({at + 1, 1800, false});
    }
    cases.push_back(c);
  }
  {
    // A read of 100 us every 2 ms for 6.2 s, and one more at 1.7 s.
    Case c{"a read every 2 ms and one more", {}, 62 * s / 10, 1, {500, 501, 500, 500, 500, 500, 100}};
    steady(c.commands, 0, 62 * s / 10, 2 * ms, {1000});
    c.commands.insert(c.commands.begin() + 851, Command{17 * s / 10 + 1, 1000, true});
    cases.push_back(c);
  }
  {
    // 1,500 a second for 20 s, none from 2.03 to 2.05 s but one that took those 20 ms.
    Case c{"a stall", {}, 20 * s, 1, {}};
    for (std::uint64_t at = 0; at < 20 * s; at += s / 1500) {
      if (at >= 2030 * ms && at < 2050 * ms) continue;
      c.commands.push_back({at, 900, true});
    }
    c.commands.push_back({2050 * ms, 200 * ms, true});
    std::sort(c.commands.begin(), c.commands.end(), [](const Command& x, const Command& y) { return x.at < y.at; });
    cases.push_back(c);
  }
  {
    Case c{"an idle hour", {}, 3602 * s, 1, {}};
    steady(c.commands, 0, s, ms, {700});
    steady(c.commands, 3601 * s, 3602 * s, ms, {700});
    c.counts.assign(3602, 0);
    c.counts.front() = c.counts.back() = 1000;
    cases.push_back(c);
  }
  {
    // A million a second, then one a second.
    Case c{"a sudden drop of pace", {}, 4 * s, 1, {1000000, 1, 1, 1}};
    steady(c.commands, 0, s, 10, {5});
    steady(c.commands, s, 4 * s, s, {5});
    cases.push_back(c);
  }
  {
    // Drive 0 at 1,000 a second from 0; drive 1 at 3 a second from 0.4 s: its own seconds from there.
    Case c{"two drives at their own paces", {}, 3 * s, 2, {1000, 1000, 1000}};
    steady(c.commands, 0, 3 * s, ms, {600});
    for (std::uint64_t at = 4 * s / 10; at < 3 * s; at += s / 3) c.commands.push_back({at, 900, false, 1});
    std::stable_sort(c.commands.begin(), c.commands.end(),
                     [](const Command& x, const Command& y) { return x.at < y.at; });
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(run(s, c.commands, c.endAt, c.drives));
    for (std::size_t d = 0; d < c.drives; ++d) {
      SCOPED_TRACE("drive " + std::to_string(d));
      expectTheReference(c.commands, c.endAt, d);
    }
    if (c.counts.empty()) continue;
    std::vector<std::uint64_t> counts;
    drive->timeline.forEachWindow([&](std::uint64_t, const histogram::TimelineRow* row) {
      counts.push_back(row == nullptr ? 0 : row->lanes[0].count + row->lanes[1].count);
    });
    EXPECT_EQ(counts, c.counts);
  }
}

// Commands that took 20 ms from 2.03 to 2.97 s: the worst window of reads is window 2, by p99.9 and
// by maximum. Of two windows alike, the first is named.
TEST_F(TimelineWindows, AStallIsInItsOwnSecond) {
  const std::uint64_t s = kMHz10;
  const std::uint64_t ms = s / 1000;
  struct Case {
    const char* name;
    std::vector<std::uint64_t> stalledSeconds;  // each from .03 to .97 s of it
    std::uint64_t worstWindow;
  };
  const Case cases[] = {
      {"one stall", {2}, 2},
      {"two stalls alike", {2, 5}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Command> commands;
    steady(commands, 0, 20 * s, s / 1500, {900});
    for (Command& command : commands) {
      command.read = true;
      for (const std::uint64_t second : c.stalledSeconds) {
        if (command.at >= second * s + 30 * ms && command.at < second * s + 970 * ms) command.ticks = 20 * ms;
      }
    }
    ASSERT_NO_FATAL_FAILURE(run(s, commands, 20 * s));
    const histogram::WorstWindows& reads = drive->timeline.worst[static_cast<unsigned>(Direction::Reads)];
    ASSERT_TRUE(reads.hasP999 && reads.hasMax);
    EXPECT_EQ(reads.p999Window, c.worstWindow);
    EXPECT_EQ(reads.maxWindow, c.worstWindow);
  }
}

// A day of one-second windows: 86,400 rows, the histogram log merged to 3,600 windows at most of
// whole seconds, every command in both.
TEST_F(TimelineWindows, ADayKeepsEveryWindowAndAtMost3600InTheLog) {
  const std::uint64_t s = kMHz10;
  std::vector<Command> commands;
  for (std::uint64_t second = 0; second < 86400; ++second) {
    for (std::uint64_t i = 0; i < 3; ++i) commands.push_back({second * s + i * (s / 3), 500 + second % 1000, i != 1});
  }
  ASSERT_NO_FATAL_FAILURE(run(s, commands, 86400 * s));
  EXPECT_EQ(drive->timeline.windowCount(), 86400u);
  const histogram::HistogramLog& log = drive->timeline.log;
  EXPECT_LE(log.windowCount(), histogram::kMaxLogWindows);
  EXPECT_EQ(log.windowSeconds(), 32u);  // 86,400 s in windows of 32 s: 2,700
  EXPECT_EQ(log.windowCount(), 2700u);
  std::uint64_t logged[2] = {};
  for (std::size_t i = 0; i < log.windowCount(); ++i) {
    for (const Direction side : {Direction::Reads, Direction::Writes}) {
      log.forEachBucket(i, side, [&](unsigned, std::uint64_t count) { logged[histogram::sideIndex(side)] += count; });
    }
  }
  EXPECT_EQ(logged[histogram::sideIndex(Direction::Reads)], 2u * 86400u);
  EXPECT_EQ(logged[histogram::sideIndex(Direction::Writes)], 86400u);
  expectTheReference(commands, 86400 * s);
}

// Long idle runs, readings 30 s apart: the log's windows are merged while idle seconds come in runs
// of thirty at once, and every command stays in it.
TEST_F(TimelineWindows, IdleRunsMergeTheLogToo) {
  const std::uint64_t s = kMHz10;
  std::vector<Command> commands;
  for (std::uint64_t i = 0; i < 1000; ++i) commands.push_back({i * 30 * s, 700 + i, i % 3 != 0});
  ASSERT_NO_FATAL_FAILURE(run(s, commands, 30000 * s));
  EXPECT_EQ(drive->timeline.windowCount(), 30000u);
  const histogram::HistogramLog& log = drive->timeline.log;
  EXPECT_LE(log.windowCount(), histogram::kMaxLogWindows);
  EXPECT_EQ(log.windowSeconds(), 16u);
  std::uint64_t logged = 0;
  for (std::size_t i = 0; i < log.windowCount(); ++i) {
    for (const Direction side : {Direction::Reads, Direction::Writes}) {
      log.forEachBucket(i, side, [&](unsigned, std::uint64_t count) { logged += count; });
    }
  }
  EXPECT_EQ(logged, commands.size());
  expectTheReference(commands, 30000 * s);
}

// The exact sums: every counted command's ticks and squared ticks, on the quick path and off it,
// and the exact mean and deviation taken from them against the plain two-pass computation.
TEST_F(TimelineWindows, TheExactSumsHoldEveryCountedCommand) {
  const std::uint64_t s = kMHz10;
  const std::uint64_t ms = kGHz / 1000;
  struct Case {
    const char* name;
    std::uint64_t frequency;
    std::vector<Command> commands;
    std::uint64_t endAt;
  };
  std::vector<Case> cases;
  {
    Case c{"times on both paths", s, {}, 2 * s};
    steady(c.commands, 0, 2 * s, 700, {3, 0, 80000, 7, 30 * s, 1234567});
    cases.push_back(c);
  }
  {
    // 100,000 of each side on the per-command path, each side alternating 30 and 60 ms: each stripe's
    // squared ticks pass 2^64 after some thousands of them.
    Case c{"200,000 commands of 30 and 60 ms", kGHz, {}, 2 * kGHz};
    steady(c.commands, 0, 2 * kGHz, 10000, {30 * ms, 30 * ms, 60 * ms, 60 * ms});
    cases.push_back(c);
  }
  {
    // Reads of 2^32 ticks or more, whose squares pass 2^64 one by one, amid short ones.
    Case c{"200 reads of 1 ms and 5 of 5 s", kGHz, {}, 30 * kGHz};
    for (std::uint64_t i = 0; i < 200; ++i) c.commands.push_back({i * ms, ms, true});
    for (std::uint64_t i = 0; i < 5; ++i) c.commands.push_back({(5 + 5 * i) * kGHz, 5 * kGHz, true});
    c.commands.push_back({29 * kGHz, 2 * ms, false});
    c.commands.push_back({29 * kGHz + ms, 3 * ms, false});
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(run(c.frequency, c.commands, c.endAt));
    for (const Direction side : {Direction::Reads, Direction::Writes}) {
      SCOPED_TRACE(side == Direction::Reads ? "reads" : "writes");
      // Two-word sums, low word first, carried by hand.
      std::uint64_t ticks[2] = {}, squares[2] = {};
      const auto add = [](std::uint64_t* sum, std::uint64_t low, std::uint64_t high) {
        sum[0] += low;
        sum[1] += high + (sum[0] < low ? 1 : 0);
      };
      for (const Command& command : c.commands) {
        if (command.read != (side == Direction::Reads)) continue;
        add(ticks, command.ticks, 0);
        add(squares, command.ticks * command.ticks, histogram::multiplyHigh(command.ticks, command.ticks));
      }
      const histogram::ExactSums& sums = drive->timeline.sums[histogram::sideIndex(side)];
      EXPECT_EQ(sums.ticks[0], ticks[0]);
      EXPECT_EQ(sums.ticks[1], ticks[1]);
      EXPECT_EQ(sums.squares[0], squares[0]);
      EXPECT_EQ(sums.squares[1], squares[1]);
      EXPECT_EQ(sums.squares[2], 0u);
    }
    for (const Direction which : {Direction::Reads, Direction::Writes, Direction::All}) {
      SCOPED_TRACE(which == Direction::Reads ? "reads" : which == Direction::Writes ? "writes" : "all");
      // The plain way: each time in ms, the mean, then the squared distances from it.
      std::vector<long double> times;
      for (const Command& command : c.commands) {
        if (which == Direction::All || command.read == (which == Direction::Reads))
          times.push_back(static_cast<long double>(command.ticks) * 1000.0L / static_cast<long double>(c.frequency));
      }
      long double sum = 0.0L;
      for (const long double t : times) sum += t;
      const long double mean = sum / static_cast<long double>(times.size());
      long double distances = 0.0L;
      for (const long double t : times) distances += (t - mean) * (t - mean);
      const double deviation = static_cast<double>(std::sqrt(distances / static_cast<long double>(times.size() - 1)));
      const histogram::ExactMoments moments =
          histogram::exactMoments(drive->timeline, which, times.size(), c.frequency);
      EXPECT_NEAR(moments.meanMs, static_cast<double>(mean), 1e-9 * static_cast<double>(mean));
      EXPECT_NEAR(moments.stdDevMs, deviation, 1e-9 * deviation);
    }
  }
}

// The clock's thread reads the counter only when a window ends: a millisecond after the soonest
// end among the drives (and at least once a second). Played here by the test, with the counter's
// true time apart from the thread's last reading: every command off an edge's first millisecond
// counts in the second of its own time, and the thread wakes no more than once for each drive's
// window phase a second, and once more.
TEST_F(TimelineWindows, AClockThatWakesOnlyAtWindowEndsPutsEveryCommandInItsSecond) {
  const std::uint64_t s = kMHz10;
  const std::uint64_t margin = s / 1000;  // the thread's margin after the soonest end
  struct Case {
    const char* name;
    std::vector<Command> commands;
    std::uint64_t endAt;
    std::size_t drives;
  };
  std::vector<Case> cases;
  {
    // The first at 0, then one in the middle of each second.
    Case c{"one command a second", {{0, 1000, true}}, 6 * s, 1};
    steady(c.commands, s / 2, 6 * s, s, {1000});
    cases.push_back(c);
  }
  {
    // Every 7 ms, a command 2 ms after each edge and the last one 1 tick before it.
    Case c{"a steady pace up to each edge", {{0, 700, false}}, 4 * s, 1};
    for (std::uint64_t second = 0; second < 4; ++second) {
      steady(c.commands, second * s + 2 * margin, (second + 1) * s - 1, 7 * margin, {900, 1200, 30000});
      c.commands.push_back({(second + 1) * s - 1, 2000, true});
    }
    cases.push_back(c);
  }
  {
    // 5.3 s without a command: the thread goes on waking each second, the windows close on time.
    Case c{"an idle gap", {}, 8 * s, 1};
    steady(c.commands, 0, s / 2, 10 * margin, {800});
    steady(c.commands, s / 2 + 53 * s / 10 + 3 * margin, 8 * s, 10 * margin, {800, 4000});
    cases.push_back(c);
  }
  {
    // Drive 1 starts 0.4 s after drive 0, while the thread sleeps towards drive 0's first end.
    Case c{"two drives of their own phases", {}, 5 * s, 2};
    for (std::uint64_t at = 0; at < 5 * s; at += 2 * margin) {
      if (at == 0 || at % s >= 2 * margin) c.commands.push_back({at, 1500, true, 0});
      const std::uint64_t since1 = at - 4 * s / 10;
      if (at >= 4 * s / 10 && (since1 == 0 || since1 % s >= 2 * margin)) c.commands.push_back({at, 2500, false, 1});
    }
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    while (host().size() < c.drives) addDrive();
    // The counter's true time, which the timeline's start and end read, and the thread's reading.
    std::uint64_t trueTime = 0;
    histogram::ClockReading reading{0};
    const histogram::CounterReader counter{[](void* at) { return *static_cast<std::uint64_t*>(at); }, &trueTime};
    for (std::size_t d = 0; d < c.drives; ++d) {
      histogram::DriveTiming& record = *host()[d].record;
      record.counterFrequency = s;
      ASSERT_EQ(histogram::onTestStart(&host()[d].context, config, &record), 0);
      histogram::stopWatchingClock(record);
      record.timeline.counter = counter;
      record.clock = &reading;
    }
    std::uint64_t wakeAt = 0;
    std::uint64_t wakes = 0;
    const auto runClockTo = [&](std::uint64_t at) {
      while (wakeAt <= at) {
        ++wakes;
        reading.store(wakeAt);
        std::uint64_t soonest = s;
        for (std::size_t d = 0; d < c.drives; ++d)
          soonest = std::min(soonest, histogram::windowEndDue(*host()[d].record, wakeAt));
        wakeAt += soonest + margin;
      }
    };
    testing::internal::CaptureStdout();
    std::vector<unsigned long long> op(c.drives, histogram::WARMUP_OPS);
    for (const Command& command : c.commands) {
      runClockTo(command.at);
      trueTime = command.at;
      ASSERT_EQ(complete(host()[command.drive], ++op[command.drive], command.ticks, command.read), 0);
    }
    runClockTo(c.endAt);
    trueTime = c.endAt;
    for (std::size_t d = 0; d < c.drives; ++d) histogram::finishTimeline(*host()[d].record);
    testing::internal::GetCapturedStdout();
    for (std::size_t d = 0; d < c.drives; ++d) {
      SCOPED_TRACE("drive " + std::to_string(d));
      expectTheReference(c.commands, c.endAt, d);
    }
    const std::uint64_t seconds = (c.endAt + s - 1) / s;
    EXPECT_LE(wakes, (c.drives + 1) * seconds + 1);
    EXPECT_GE(wakes, seconds);
  }
}

// A command off the quick path sets its side's range again (a new longest of its window): when the
// clock's thread passed the window's end since the command caught up with it, and so cleared the
// ranges before that, the command clears them once more, as the thread will not until the next end.
TEST_F(TimelineWindows, ARangeSetAgainAfterTheClockPassedTheEndIsClearedOnceMore) {
  const std::uint64_t s = kMHz10;
  struct Case {
    const char* name;
    std::uint64_t clockAfter;  // the thread's reading after the command caught up
    bool cleared;
  };
  const std::vector<Case> cases = {
      {"the clock passed the end", s + 10, true},
      {"the clock at the end", s, true},
      {"the clock short of the end", s - 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    histogram::ClockReading reading{0};
    std::uint64_t trueTime = 0;
    ASSERT_EQ(histogram::onTestStart(&context, config, drive), 0);
    histogram::stopWatchingClock(*drive);
    drive->counterFrequency = s;
    drive->timeline.counter =
        histogram::CounterReader{[](void* at) { return *static_cast<std::uint64_t*>(at); }, &trueTime};
    drive->clock = &reading;
    ASSERT_EQ(complete(histogram::WARMUP_OPS + 1, 500, true), 0);  // the timeline's start
    reading.store(s - 100);
    histogram::catchUpWithClock(*drive);  // as a command off the quick path does first
    reading.store(c.clockAfter);
    histogram::windowEndDue(*drive, c.clockAfter);  // the thread's reading
    const unsigned side = histogram::sideIndex(Direction::Reads);
    histogram::countInWindow(*drive, side, 900);  // a new longest: its range set again
    EXPECT_NE(drive->quickRangeLast[side].load(), 0u);
    histogram::recheckWindowEnd(*drive);
    EXPECT_EQ(drive->quickRangeLast[side].load() == 0, c.cleared);
    histogram::finishTimeline(*drive);
  }
}

}  // namespace
