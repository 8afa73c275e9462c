// The timeline's windows, through the agent's own per-command path, on a counter the test sets: each
// window's count, p50, p99, p99.9 and maximum against a plain reference computed from the same
// commands and the same counter readings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/drive_timing.h"
#include "capture/latency_buckets.h"
#include "capture/percentiles.h"
#include "capture/tick_conversion.h"
#include "capture/timeline.h"
#include "support/agent_host.h"
#include "support/test_counter.h"
#include "support/unique_name.h"

namespace {

namespace fs = std::filesystem;
using histogram::Direction;

struct Command {
  std::uint64_t at;  // the counter while it completes
  std::uint64_t ticks;
  bool read;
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
// bucket's upper edge reported, never above the maximum; from 17.2 s on, the maximum.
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

  // Runs the commands as a test on a counter of `frequency`, the test ending at `endAt`.
  void run(std::uint64_t frequency, const std::vector<Command>& commands, std::uint64_t endAt) {
    drive->counterFrequency = frequency;
    counter = TestCounter{};
    ASSERT_EQ(histogram::onTestStart(&context, config, drive), 0);
    drive->timeline.counter = histogram::CounterReader{&TestCounter::read, &counter};
    testing::internal::CaptureStdout();  // long times are printed
    unsigned long long op = histogram::WARMUP_OPS;
    for (std::size_t k = 0; k < commands.size(); ++k) {
      counter.now = commands[k].at;
      counter.index = k;
      ASSERT_EQ(complete(++op, commands[k].ticks, commands[k].read), 0);
    }
    counter.now = endAt;
    counter.index = commands.size();
    histogram::finishTimeline(*drive);
    testing::internal::GetCapturedStdout();
  }

  // What the agent kept: every window, and the last one's length in ticks (0: none cut short).
  std::vector<Window> kept(std::uint64_t& finalTicks) const {
    std::vector<Window> windows;
    const std::uint64_t frequency = drive->counterFrequency;
    drive->timeline.forEachWindow([&](std::uint64_t number, const histogram::TimelineRow* row) {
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
    finalTicks = drive->timeline.hasFinalRow ? drive->timeline.finalTicks : 0;
    return windows;
  }

  // The same from the commands and the readings the agent took: a command goes to the window of the
  // latest reading taken in its own call or before it (the counter's time since the first reading;
  // a reading below the last one stands still until the counter passes it again; a wrap past 2^64
  // is the step it is); the windows up to the last reading, the last one cut there.
  std::vector<Window> reference(const std::vector<Command>& commands, std::uint64_t& finalTicks) const {
    const std::uint64_t frequency = drive->counterFrequency;
    std::vector<std::uint64_t> elapsedAt;  // by reading
    std::uint64_t elapsed = 0;
    std::uint64_t last = counter.readings.empty() ? 0 : counter.readings[0].second;
    for (const auto& reading : counter.readings) {
      const std::uint64_t step = reading.second - last;
      if ((step >> 63) == 0) {
        elapsed += step;
        last = reading.second;
      }
      elapsedAt.push_back(elapsed);
    }
    const std::uint64_t whole = elapsed / frequency;
    finalTicks = elapsed - whole * frequency;
    std::vector<std::vector<std::uint64_t>> times(whole + 1), readTimes(whole + 1);
    std::size_t reading = 0;
    for (std::size_t k = 0; k < commands.size(); ++k) {
      while (reading + 1 < counter.readings.size() && counter.readings[reading + 1].first <= k) ++reading;
      const std::uint64_t window = elapsedAt[reading] / frequency;
      const std::uint64_t ns = histogram::mulDivFloor(commands[k].ticks, 1000000000u, frequency);
      (commands[k].read ? readTimes : times)[window].push_back(ns);
    }
    std::vector<Window> windows(whole + 1);
    for (std::uint64_t w = 0; w <= whole; ++w) {
      windows[w].lanes[histogram::sideIndex(Direction::Reads)] = referenceFigures(readTimes[w]);
      windows[w].lanes[histogram::sideIndex(Direction::Writes)] = referenceFigures(times[w]);
    }
    const bool lastHasCommands = !times[whole].empty() || !readTimes[whole].empty();
    if (finalTicks == 0 && !lastHasCommands) windows.pop_back();
    return windows;
  }

  void expectTheReference(const std::vector<Command>& commands) {
    std::uint64_t finalTicks = 0, expectedFinalTicks = 0;
    const std::vector<Window> windows = kept(finalTicks);
    const std::vector<Window> expected = reference(commands, expectedFinalTicks);
    ASSERT_EQ(windows.size(), expected.size());
    EXPECT_EQ(finalTicks, expectedFinalTicks);
    for (std::size_t w = 0; w < windows.size(); ++w) {
      SCOPED_TRACE("window " + std::to_string(w));
      for (unsigned lane = 0; lane < 2; ++lane) EXPECT_EQ(windows[w].lanes[lane], expected[w].lanes[lane]) << "lane " << lane;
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
    // Commands of no tick and of one, and one past the last bucket (17.2 s), kept by the maximum.
    Case c{"times at both ends of the buckets", kGHz, {}, 30 * kGHz, 30};
    steady(c.commands, 0, kGHz, 1000, {0, 1, 63, 64, 127, 128, 129});
    c.commands.push_back({29 * kGHz, 20 * kGHz, false});
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(run(c.frequency, c.commands, c.endAt));
    EXPECT_EQ(drive->timeline.windowCount(), c.windows);
    EXPECT_EQ(drive->timeline.end, histogram::TimelineEnd::Running);
    expectTheReference(c.commands);
  }
}

// At a steady pace the counter is read often enough that a command goes to its own second, but
// for those within a few readings' time (about a millisecond) after an edge; and far less often
// than once a command.
TEST_F(TimelineWindows, AtASteadyPaceEdgesAreWithinAMillisecond) {
  const std::uint64_t s = kMHz10;
  std::vector<Command> commands;
  steady(commands, 0, 5 * s, 100, {80, 120, 95, 2000, 64});  // 100,000 commands a second
  ASSERT_NO_FATAL_FAILURE(run(s, commands, 5 * s));
  EXPECT_LT(counter.readings.size(), commands.size() / 10);
  std::vector<std::uint64_t> counts(5);
  drive->timeline.forEachWindow([&](std::uint64_t number, const histogram::TimelineRow* row) {
    ASSERT_NE(row, nullptr);
    counts[number] = row->lanes[0].count + row->lanes[1].count;
  });
  for (std::size_t w = 0; w < 5; ++w) {
    SCOPED_TRACE(w);
    // 100 commands are a millisecond's.
    EXPECT_NEAR(static_cast<double>(counts[w]), 100000.0, 100.0);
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
  expectTheReference(commands);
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
  expectTheReference(commands);
}

// The exact sums: every counted command's ticks and squared ticks, on the quick path and off it.
TEST_F(TimelineWindows, TheExactSumsHoldEveryCountedCommand) {
  const std::uint64_t s = kMHz10;
  std::vector<Command> commands;
  steady(commands, 0, 2 * s, 700, {3, 0, 80000, 7, 30 * s, 1234567});
  ASSERT_NO_FATAL_FAILURE(run(s, commands, 2 * s));
  for (const Direction side : {Direction::Reads, Direction::Writes}) {
    // Two-word sums, low word first, carried by hand.
    std::uint64_t ticks[2] = {}, squares[2] = {};
    const auto add = [](std::uint64_t* sum, std::uint64_t low, std::uint64_t high) {
      sum[0] += low;
      sum[1] += high + (sum[0] < low ? 1 : 0);
    };
    for (const Command& c : commands) {
      if (c.read != (side == Direction::Reads)) continue;
      add(ticks, c.ticks, 0);
      add(squares, c.ticks * c.ticks, histogram::multiplyHigh(c.ticks, c.ticks));
    }
    const histogram::ExactSums& sums = drive->timeline.sums[histogram::sideIndex(side)];
    EXPECT_EQ(sums.ticks[0], ticks[0]);
    EXPECT_EQ(sums.ticks[1], ticks[1]);
    EXPECT_EQ(sums.squares[0], squares[0]);
    EXPECT_EQ(sums.squares[1], squares[1]);
    EXPECT_EQ(sums.squares[2], 0u);
  }
}

}  // namespace
