// --pace: a replay at the pace of the trace's own time stamps. The pace itself on a counter the
// test moves; then whole runs through the agent, whose timeline holds the commands, second by second.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "file_text.h"
#include "sim/command_sources/latency_ticks.h"
#include "sim/command_sources/trace/paced_replay.h"
#include "sim/os/host_clock.h"
#include "sim/os/thread_times.h"
#include "sim/outcome/summary.h"
#include "sim_run_fixture.h"
#include "support/loaded_module.h"
#include "support/scratch_file.h"

namespace {

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string readsOf(std::size_t commands) {
  std::string trace;
  for (std::size_t i = 0; i < commands; ++i) trace += "r,300000\n";
  return trace;
}

// Commands from a list, as a trace's reader gives them.
class Listed : public sim::CommandSource {
 public:
  explicit Listed(std::vector<sim::Command> commands) : commands_(std::move(commands)) {}
  std::size_t next(sim::Command* out, std::size_t capacity) override {
    const std::size_t n = std::min(capacity, commands_.size() - at_);
    std::copy_n(commands_.begin() + static_cast<std::ptrdiff_t>(at_), n, out);
    at_ += n;
    return n;
  }

 private:
  std::vector<sim::Command> commands_;
  std::size_t at_ = 0;
};

// A counter that moves only when the paced source sleeps, by exactly the sleep.
struct SteppedCounter {
  std::uint64_t now = 777;  // not 0: the pace is relative to the first hand-over
  std::uint64_t longestSleep = 0;
  std::uint64_t sleeps = 0;
  sim::PaceClock clock(std::uint64_t frequency) {
    return {[this] { return now; }, frequency,
            [this](std::uint64_t ticks) {
              now += ticks;
              longestSleep = std::max(longestSleep, ticks);
              ++sleeps;
            }};
  }
};

// Each command, by its latency (its place in the trace), and the counter's ticks past the first
// hand-over when it was handed on.
std::vector<std::pair<std::uint64_t, std::uint64_t>> handOvers(sim::CommandSource& paced, const SteppedCounter& counter,
                                                               std::uint64_t start) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> handed;
  sim::Command batch[2];  // fewer than the source holds at once
  for (std::size_t n; (n = paced.next(batch, 2)) > 0;) {
    for (std::size_t k = 0; k < n; ++k) handed.emplace_back(batch[k].ticks, counter.now - start);
  }
  return handed;
}

// A wait for a time of the counter sleeps up to it, once or a few times (a timer may end a little
// before the counter reads the time), however far off it is: never a slice at a time, nor by
// spending the time. Slow or loaded, the machine only makes the thread sleep less.
TEST(CounterWait, ASleepEndsAtTheTimeAndTakesNextToNoProcessorTime) {
  struct Case {
    const char* name;
    long long aheadMs;
    unsigned mostSleeps;
  };
  const Case cases[] = {
      {"a time already past", -5, 0},
      {"1 ms ahead", 1, 3},
      {"300 ms ahead", 300, 3},
  };
  const std::uint64_t frequency = sim::counterFrequency();
  sim::CounterWait wait;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const sim::ThreadTimes before = sim::currentThreadTimes();
    const std::uint64_t now = sim::counterTicks();
    const std::uint64_t span = frequency / 1000 * static_cast<std::uint64_t>(std::llabs(c.aheadMs));
    const std::uint64_t due = c.aheadMs < 0 ? now - span : now + span;
    const unsigned sleeps = wait.until(due);
    const std::uint64_t end = sim::counterTicks();
    const sim::ThreadTimes after = sim::currentThreadTimes();
    EXPECT_GE(end, due);
    EXPECT_LE(sleeps, c.mostSleeps);
    // Spent, the 300 ms would show as that much processor time.
    const double busy = after.userSeconds + after.systemSeconds - before.userSeconds - before.systemSeconds;
    EXPECT_LT(busy, 0.1);
  }
}

TEST(PacedReplay, EachCommandIsHandedOnWhenTheCounterReachesItsStampInTheTracesOrder) {
  struct Case {
    std::string name;
    std::uint64_t frequency;
    std::vector<std::uint64_t> stampsMs;
    std::vector<std::uint64_t> handedTicks;  // past the first hand-over
  };
  // Spread stamps, two alike, a stamp that steps back (due at once, kept in its place) and one
  // before the first command's.
  const std::vector<std::uint64_t> stamps = {1000, 1250, 1250, 3000, 2000, 3500, 900, 3600};
  const Case cases[] = {
      {"nanoseconds",
       1000000000,
       stamps,
       {0, 250000000, 250000000, 2000000000, 2000000000, 2500000000, 2500000000, 2600000000}},
      // floor(ms * f / 1000): 250 ms are 894886.25 ticks, 2500 ms 8948862.5.
      {"a performance counter of 3579545 Hz",
       3579545,
       stamps,
       {0, 894886, 894886, 7159090, 7159090, 8948862, 8948862, 9306817}},
      {"one stamp", 10000000, {5}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<sim::Command> commands;
    for (std::size_t i = 0; i < c.stampsMs.size(); ++i) commands.push_back({i, 0, true, c.stampsMs[i]});
    SteppedCounter counter;
    const std::uint64_t start = counter.now;
    const auto paced = sim::pacedCommands(
        std::make_unique<Listed>(commands), [] { return false; }, counter.clock(c.frequency));
    const auto handed = handOvers(*paced, counter, start);
    ASSERT_EQ(handed.size(), c.handedTicks.size());
    for (std::size_t i = 0; i < handed.size(); ++i) {
      EXPECT_EQ(handed[i].first, i) << "the trace's order";
      EXPECT_EQ(handed[i].second, c.handedTicks[i]) << "command " << i;
    }
    // Short sleeps, so that a stop request is seen promptly.
    EXPECT_LE(counter.longestSleep, c.frequency / 1000 * sim::kPaceSliceMs);
  }
}

TEST(PacedReplay, AStopRequestEndsTheWaitAndHandsTheRestOnAtOnce) {
  // The last stamp lies past any run's end: only the stop request lets it go.
  const std::vector<sim::Command> commands = {{0, 0, true, 0},
                                              {1, 0, true, 10000},
                                              {2, 0, false, 20000},
                                              {3, 0, true, std::numeric_limits<std::uint64_t>::max()}};
  SteppedCounter counter;
  const std::uint64_t start = counter.now;
  const std::uint64_t frequency = 1000000000;
  const auto paced = sim::pacedCommands(
      std::make_unique<Listed>(commands), [&] { return counter.now - start >= 5 * frequency; },
      counter.clock(frequency));
  const auto handed = handOvers(*paced, counter, start);
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected = {
      {0, 0}, {1, 5 * frequency}, {2, 5 * frequency}, {3, 5 * frequency}};
  EXPECT_EQ(handed, expected);
  EXPECT_EQ(counter.sleeps, 5000 / sim::kPaceSliceMs);  // none once the request came
}

std::vector<std::vector<std::string>> rowsOf(const std::string& dataFile) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : lines(withLf(fileText(dataFile)))) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::vector<std::string> row;
    for (std::string field; fields >> field;) row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

// A number's text after `key` in a JSON text; -1 when the key is not there.
double numberAfter(const std::string& json, const std::string& key) {
  const std::size_t at = json.find(key);
  return at == std::string::npos ? -1 : std::strtod(json.c_str() + at + key.size(), nullptr);
}

// 100 warm-up reads at the first stamp, then 200 counted ones whose stamps spread over 2.95 s,
// one of them stepping back: "r,latency,0,time_ms" lines.
std::string pacedTrace() {
  std::string trace = "direction,latency_ns,status,time_ms\n";
  for (int i = 0; i < 100; ++i) trace += "r,150000,0,40000\n";
  for (int i = 0; i < 200; ++i) {
    const int stamp = i == 120 ? 40100 : 40000 + i * 2950 / 199;
    trace += "r," + std::to_string(200000 + i * 1000) + ",0," + std::to_string(stamp) + "\n";
  }
  return trace;
}

TEST_F(SimRun, APacedReplaysTimelineHoldsItsCommandsSecondBySecond) {
  const std::string json = path("s.json");
  const Ran ran = run({"--replay", write("t.csv", pacedTrace()), "--pace", "--set", "Datafile Path=" + path("h.dat"),
                       "--summary-json", json});
  ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  const std::string summary = withLf(fileText(json));
  // At least the stamps' span; a slow machine may take longer.
  EXPECT_GE(numberAfter(summary, "\"replaySeconds\": "), 2.95) << summary;
  EXPECT_TRUE(contains(summary, "\"timeSpanSeconds\": 2.950")) << summary;

  // The windows from the first counted command, one after another, and every counted read in one
  // of them. (How many there are depends on when the first counted command was handed on: at
  // the first stamp on a machine that keeps up, three for the 2.95 s its stamps span, fewer after
  // a stall there, since the pace then catches up; the hand-over times themselves are checked on a
  // counter the test moves, above.) The stamps are never more than 15 ms apart, so that every
  // whole window holds reads: the agent's clock runs whatever the pace (an idle second would need
  // the replay to stall for a second).
  const std::vector<std::vector<std::string>> rows = rowsOf(path("h.timeline.dat"));
  ASSERT_GE(rows.size(), 1u) << fileText(path("h.timeline.dat"));
  std::uint64_t reads = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_GE(rows[i].size(), 3u);
    EXPECT_EQ(rows[i][0], std::to_string(i));
    if (i + 1 < rows.size()) {
      EXPECT_NE(rows[i][2], "0") << fileText(path("h.timeline.dat"));
    }
    reads += std::stoull(rows[i][2]);
  }
  EXPECT_EQ(reads, 200u);

  // The drive's entry carries its QoS file's timeline object as the file holds it.
  const std::string timeline = timelineOfQos(withLf(fileText(path("h.qos.json"))));
  ASSERT_EQ(timeline.rfind("{\"window_s\": 1, \"windows\": " + std::to_string(rows.size()) + ", ", 0), 0u) << timeline;
  EXPECT_TRUE(contains(summary, ", \"timeline\": " + timeline + "}\n  ],")) << summary;
}

TEST(SummaryJson, AMembersTextIsTheObjectsOwnMember) {
  struct Case {
    std::string object;
    std::string timeline;
  };
  const Case cases[] = {
      {"{\"a\": 1,\n \"timeline\": {\"window_s\": 1, \"read\": {\"x\": null}}}",
       "{\"window_s\": 1, \"read\": {\"x\": null}}"},
      // A member of an object inside, and text in strings, are not the object's own.
      {"{\"read\": {\"timeline\": 1}, \"s\": \"\\\"timeline\\\": {,}[\", \"timeline\": [1, {\"b\": 2}] }",
       "[1, {\"b\": 2}]"},
      {"{\"read\": {\"timeline\": 1}}", ""},
      {"{\"timeline\": {\"cut\": ", ""},
      {"[\"timeline\", 1]", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    EXPECT_EQ(sim::jsonMember(c.object, "timeline"), c.timeline);
  }
}

// The order the agent sees is the trace's, a stamp that steps back included: the recording agent
// logs each command's ticks, here its place in the trace.
TEST_F(SimRun, APacedReplayHandsTheCommandsOnInTheTracesOrder) {
  LoadedModule recorder(RECORDING_AGENT_PATH);
  ASSERT_TRUE(recorder.loaded());
  const auto take = recorder.symbol<const char* (*)()>("takeRecordedCalls");
  ASSERT_NE(take, nullptr);
  take();
  const std::uint64_t frequency = sim::counterFrequency();
  std::string trace = "# time_ms, latency_ns, direction, block_size\n";
  std::vector<std::string> expected;
  for (std::uint64_t i = 1; i <= 120; ++i) {
    const std::uint64_t stamp = i == 60 ? 100 : 100 + i * 5;  // 0.6 s; the 60th steps back to the first stamp
    trace += std::to_string(stamp) + ", " + std::to_string(i * 1000) + ", 0, 4096\n";
    expected.push_back("op " + std::to_string(i) + " ticks " + std::to_string(sim::latencyTicks(i * 1000, frequency)) +
                       " tag ");
  }
  const Ran ran = run({"--replay", write("lat.log", trace), "--pace"}, RECORDING_AGENT_PATH);
  ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  std::vector<std::string> completions;
  for (const std::string& call : lines(take())) {
    if (call.rfind("complete drive 0 ", 0) == 0) completions.push_back(call);
  }
  ASSERT_EQ(completions.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(contains(completions[i], expected[i])) << completions[i];
}

TEST_F(SimRun, PaceIsRefusedWhereThereAreNoTimeStampsToKeep) {
  const std::string why =
      "--pace applies only to --replay: it paces a trace's commands by their time stamps, and "
      "--target and --synthetic commands have none";
  const auto untimed = [&](const std::string& file, unsigned line) {
    return "--pace replays a trace at the pace of its time stamps, and line " + std::to_string(line) +
           " of the trace " + path(file) +
           " has none (a CSV line carries its time stamp in milliseconds as a fourth field: "
           "direction,latency_ns,status,time_ms); give every command a time stamp, or replay without "
           "--pace; no test was run";
  };
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {"synthetic", {"--synthetic", "--pace"}, why},
      {"target", {"--target", path("target.bin"), "--pace"}, why},
      {"a CSV trace without times", {"--replay", write("plain.csv", readsOf(150)), "--pace"}, untimed("plain.csv", 1)},
      {"a time missing after a header",
       {"--replay", write("mixed.csv", "direction,latency_ns,status,time_ms\nr,10,0,5\n# note\nw,20,0,6\nr,30\n"),
        "--pace"},
       untimed("mixed.csv", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--set", "Datafile Path=" + path("h.dat")});
    const std::vector<std::string> before = namesIn(dir);
    const sim::ParsedCommandLine parsed = sim::parseCommandLine(arguments);
    if (!parsed.error.empty()) {
      EXPECT_EQ(parsed.error, c.message);  // main exits with 2 on it
      continue;
    }
    std::FILE* out = scratchFile();
    std::FILE* err = scratchFile();
    sim::SimOptions options = parsed.options;
    options.agentPath = HISTOGRAM_MODULE_PATH;
    const int exitCode = sim::runSimulation(options, out, err).exitCode;
    EXPECT_EQ(exitCode, sim::kBadInput);
    EXPECT_EQ(withLf(readAll(err)), "trelvane-sim: " + c.message + "\n");
    EXPECT_EQ(readAll(out), "");
    EXPECT_EQ(namesIn(dir), before);  // no test, no report
  }
}

// A stop request while a paced replay waits for a stamp hours away ends the wait: the test ends
// past its warm-up and keeps its report. Were the pace deaf to it, the run would last the trace's
// hour.
TEST_F(SimRun, AStopRequestEndsAPacedReplayAndKeepsItsReport) {
  std::string trace;
  for (int i = 0; i < 300; ++i) trace += "r,200000,0," + std::to_string(i * 12000) + "\n";  // an hour
  sim::Interrupts interrupts;
  std::thread requester;
  sim::RunEnvironment environment;
  environment.interrupts = &interrupts;
  // The request comes a little after the drive's thread starts, whether it then waits or not.
  environment.startThread = [&](std::function<void()> body) {
    requester = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      interrupts.signal = 2;
      interrupts.count = 1;
    });
    return std::thread(std::move(body));
  };
  const Ran ran = run({"--replay", write("hour.csv", trace), "--pace", "--set", "Datafile Path=" + path("h.dat")},
                      HISTOGRAM_MODULE_PATH, environment);
  requester.join();
  EXPECT_EQ(ran.exitCode, 130) << ran.err;
  EXPECT_TRUE(contains(ran.err, "[INFO] Histogram Output Logged To: " + path("h.dat") + "\n")) << ran.err;
#if defined(_WIN32)
  EXPECT_TRUE(contains(ran.err, "cut short by Ctrl-C")) << ran.err;
#else
  EXPECT_TRUE(contains(ran.err, "cut short by SIGINT")) << ran.err;
#endif
}

#if !defined(_WIN32)
// --png draws the plot and, beside it, the paced replay's timeline with the real gnuplot, which
// says nothing on its error output about either.
TEST_F(SimRun, APacedReplaysTimelineIsDrawnBesideThePngWithoutAWordFromGnuplot) {
  if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) GTEST_SKIP() << "gnuplot is not installed";
  const std::string real = [] {
    std::FILE* found = popen("command -v gnuplot", "r");
    char line[4096] = {};
    const bool read = found != nullptr && std::fgets(line, sizeof line, found) != nullptr;
    if (found != nullptr) pclose(found);
    std::string text = read ? line : "";
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }();
  ASSERT_FALSE(real.empty());
  const fs::path programs = dir / "listening-gnuplot";
  fs::create_directories(programs);
  const std::string messages = path("gnuplot.err");
  std::ofstream(programs / "gnuplot") << "#!/bin/sh\nexec '" << real << "' \"$@\" 2>>'" << messages << "'\n";
  fs::permissions(programs / "gnuplot", fs::perms::owner_all);
  std::ofstream(messages) << "";

  const char* const saved = std::getenv("PATH");
  const std::string savedPath = saved != nullptr ? saved : "";
  setenv("PATH", (programs.string() + ":" + savedPath).c_str(), 1);
  const Ran ran = run({"--replay", write("t.csv", pacedTrace()), "--pace", "--set", "Datafile Path=" + path("h.dat"),
                       "--png", path("h.png")});
  setenv("PATH", savedPath.c_str(), 1);
  ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  EXPECT_TRUE(contains(ran.err, "[INFO] Timeline GNUPlot control file written to: " + path("h.timeline.plt") + "\n"))
      << ran.err;
  EXPECT_TRUE(contains(ran.out, "png file:  " + path("h.png") + "\nexceedance png: " + path("h.exceedance.png") +
                                    "\ntimeline png: " + path("h.timeline.png") + "\n"))
      << ran.out;
  for (const char* png : {"h.png", "h.timeline.png"}) {
    SCOPED_TRACE(png);
    EXPECT_EQ(fileText(path(png)).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  }
  EXPECT_EQ(fileText(messages), "");
}
#endif

}  // namespace
