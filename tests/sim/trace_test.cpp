#include "sim/command_sources/trace/trace_replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/command_sources/command_source.h"
#include "sim/command_sources/trace/trace_text.h"
#include "support/scratch_dir.h"

namespace {

using sim::TraceFormat;
using sim::TraceLine;

TEST(TraceLines, ReadGoodLinesOfBothFormats) {
  struct Case {
    const char* line;
    TraceFormat format;
    bool isCommand;
    bool isRead;
    std::uint64_t latencyNs;
    std::uint32_t status;
  };
  const Case cases[] = {
      {"12, 950000, 0, 4096, 0", TraceFormat::FioLatencyLog, true, true, 950000, 0},
      {"12, 950000, 1, 4096, 8192", TraceFormat::FioLatencyLog, true, false, 950000, 0},
      {"12,950000,1,4096", TraceFormat::FioLatencyLog, true, false, 950000, 0},            // without offset
      {"12, 950000, 0, 4096, 0, 0\r", TraceFormat::FioLatencyLog, true, true, 950000, 0},  // with priority
      {"12, 18446744073709551615, 0, 4096, 0", TraceFormat::FioLatencyLog, true, true, 18446744073709551615ull, 0},
      {"12, 950000, 2, 4096, 0", TraceFormat::FioLatencyLog, false, false, 0, 0},  // trim: skipped
      {"12, 950000, 7, 4096, 0", TraceFormat::FioLatencyLog, false, false, 0, 0},
      {"r,1500", TraceFormat::Csv, true, true, 1500, 0},
      {" w , 1500 , 5 ", TraceFormat::Csv, true, false, 1500, 5},
      {"W,0,0xFFFFFFFF", TraceFormat::Csv, true, false, 0, 0xFFFFFFFFu},
      {"R,7,4294967295", TraceFormat::Csv, true, true, 7, 4294967295u},
      {"r,7,0x0a", TraceFormat::Csv, true, true, 7, 10},
      {"", TraceFormat::Csv, false, false, 0, 0},
      {"  # a comment", TraceFormat::FioLatencyLog, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TraceLine parsed;
    ASSERT_EQ(sim::parseTraceLine(c.line, c.format, parsed), "");
    EXPECT_EQ(parsed.isCommand, c.isCommand);
    if (!c.isCommand) continue;
    EXPECT_EQ(parsed.isRead, c.isRead);
    EXPECT_EQ(parsed.latencyNs, c.latencyNs);
    EXPECT_EQ(parsed.status, c.status);
  }
}

TEST(TraceLines, RejectMalformedLinesSayingWhatIsWrong) {
  struct Case {
    const char* line;
    TraceFormat format;
    const char* error;
  };
  const Case cases[] = {
      {"12, 950000, 0", TraceFormat::FioLatencyLog, "has 4 to 6 fields"},
      {"12, 950000, 0, 4096, 0, 0, 9", TraceFormat::FioLatencyLog, "this one has 7"},
      {"12, 95e4, 0, 4096, 0", TraceFormat::FioLatencyLog, "the latency field \"95e4\" is not a whole number"},
      {"12, -5, 0, 4096, 0", TraceFormat::FioLatencyLog, "the latency field \"-5\""},
      {"12, 18446744073709551616, 0, 4096, 0", TraceFormat::FioLatencyLog, "the latency field"},
      {"12, 5, read, 4096, 0", TraceFormat::FioLatencyLog, "the direction field \"read\""},
      {"12, 5, 0, , 0", TraceFormat::FioLatencyLog, "the block size field \"\""},
      {"r", TraceFormat::Csv, "has 2 to 4 fields"},
      {"r,1,2,3,4", TraceFormat::Csv, "this one has 5"},
      {"r,100,0,1.5", TraceFormat::Csv, "the time \"1.5\" is not a whole number of milliseconds"},
      {"r,100,,1500", TraceFormat::Csv, "the status \"\""},
      {"x,100", TraceFormat::Csv, "the direction \"x\" is neither r nor w"},
      {"read,100", TraceFormat::Csv, "the direction \"read\""},
      {"r,1.5", TraceFormat::Csv, "the latency \"1.5\" is not a whole number of nanoseconds"},
      {"r,", TraceFormat::Csv, "the latency \"\""},
      {"r,100,4294967296", TraceFormat::Csv, "the status \"4294967296\" is not an unsigned 32-bit number"},
      {"r,100,0x100000000", TraceFormat::Csv, "the status \"0x100000000\""},
      {"r,100,0x", TraceFormat::Csv, "the status \"0x\""},
      {"r,100,0xg", TraceFormat::Csv, "the status \"0xg\""},
      {"r,100,-1", TraceFormat::Csv, "the status \"-1\""},
      // One line a window of log_avg_msec, with block size 0: a mean, not a command.
      {"1000, 950000, 0, 0, 0", TraceFormat::FioLatencyLog,
       "a read or write of block size 0: this fio log was written with log_avg_msec, one line a window holding the "
       "mean latency of that window's commands, not one line a command; log every command (write_lat_log without "
       "log_avg_msec) to replay it"},
      {"1000, 950000, 1, 0, 0, 0", TraceFormat::FioLatencyLog, "written with log_avg_msec"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TraceLine parsed;
    const std::string error = sim::parseTraceLine(c.line, c.format, parsed);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// A CSV line's optional fourth field is its time stamp in ms; fio lines always carry one. The quick
// reader and the full parser read each line alike.
TEST(TraceLines, ACsvLinesFourthFieldIsItsTimeStamp) {
  struct Case {
    const char* line;
    TraceFormat format;
    bool timed;
    std::uint64_t timeMs;
    std::uint32_t status;
  };
  const Case cases[] = {
      {"r,1500", TraceFormat::Csv, false, 0, 0},
      {"r,1500,3", TraceFormat::Csv, false, 0, 3},
      {"r,1500,0,2500", TraceFormat::Csv, true, 2500, 0},
      {" w , 1500 , 5 , 0 \r", TraceFormat::Csv, true, 0, 5},
      {"w,1500,0x10,18446744073709551615", TraceFormat::Csv, true, 18446744073709551615ull, 16},
      {"12, 950000, 0, 4096, 0", TraceFormat::FioLatencyLog, true, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TraceLine quick, full;
    ASSERT_EQ(sim::readTraceLine(c.line, c.format, quick), "");
    ASSERT_EQ(sim::parseTraceLine(c.line, c.format, full), "");
    for (const TraceLine* parsed : {&quick, &full}) {
      EXPECT_TRUE(parsed->isCommand);
      EXPECT_EQ(parsed->latencyNs, c.format == TraceFormat::Csv ? 1500u : 950000u);
      EXPECT_EQ(parsed->timed, c.timed);
      EXPECT_EQ(parsed->timeMs, c.timeMs);
      EXPECT_EQ(parsed->status, c.status);
    }
  }
  EXPECT_TRUE(sim::isCsvHeader("direction,latency_ns,status,time_ms"));
  EXPECT_FALSE(sim::isCsvHeader("direction,latency_ns,time_ms"));
}

TEST(Traces, ConvertLatenciesToTicksRoundingDown) {
  // At 3 MHz, 1000 ns are exactly 3 ticks and 999 ns are 2.997 ticks.
  const sim::Trace trace = sim::parseTrace("r,1000\nw,999,3\nr,0\nr,18446744073709551615\n", "t.csv", 3000000);
  ASSERT_EQ(trace.error, "");
  ASSERT_EQ(trace.commands.size(), 4u);
  EXPECT_EQ(trace.commands[0].ticks, 3u);
  EXPECT_TRUE(trace.commands[0].isRead);
  EXPECT_EQ(trace.commands[1].ticks, 2u);
  EXPECT_FALSE(trace.commands[1].isRead);
  EXPECT_EQ(trace.commands[1].status, 3u);
  EXPECT_EQ(trace.commands[2].ticks, 0u);
  EXPECT_EQ(trace.commands[3].ticks, 55340232221128654ull);  // floor((2^64 - 1) * 3 / 1000)
}

TEST(Traces, TakeTheFormatFromTheFirstLineAndSkipTrimsBlanksAndComments) {
  const sim::Trace trace = sim::parseTrace(
      "# fio clat log\n\n0, 1200, 0, 4096, 0\r\n1, 800, 2, 4096, 0\r\n2, 700, 1, 4096, 4096", "lat.log", 1000000000);
  ASSERT_EQ(trace.error, "");
  ASSERT_EQ(trace.commands.size(), 2u);
  EXPECT_EQ(trace.commands[0].ticks, 1200u);
  EXPECT_TRUE(trace.commands[0].isRead);
  EXPECT_EQ(trace.commands[1].ticks, 700u);
  EXPECT_FALSE(trace.commands[1].isRead);
}

TEST(Traces, NameTheSourceAndLineOfTheFirstBadLineAndKeepNoCommands) {
  using namespace std::string_literals;  // literals that keep an embedded NUL
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"r,10\nr,20\n\nr,x\nr,40\n"s, "t.txt:4: the latency \"x\""},
      {"r,10\n0, 1200, 0, 4096, 0\n"s, "t.txt:2: a CSV line has 2 to 4 fields"},  // formats do not mix
      {"0, 1200, 0, 4096, 0\nr,10\n"s, "t.txt:2: a fio latency log line has 4 to 6 fields"},
      {"direction,latency\nr,10\n"s, "t.txt:1: neither a fio latency log line"},
      {"r,10\ndirection,latency_ns\n"s, "t.txt:2: the direction \"direction\""},  // a header only opens it
      {"r,10\nr\0,20\n"s, "t.txt:2: the line holds a NUL byte"},
      {""s, "t.txt: the trace holds no read or write commands"},
      {"# only\n0, 5, 2, 4096, 0\n"s, "t.txt: the trace holds no read or write commands"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const sim::Trace trace = sim::parseTrace(c.text, "t.txt", 1000000000);
    EXPECT_EQ(trace.error.rfind(c.error, 0), 0u) << trace.error;
    EXPECT_TRUE(trace.commands.empty());
  }
}

TEST(Traces, AMissingFileIsNamed) {
  std::string error;
  EXPECT_EQ(sim::TraceReplay::open("/nonexistent/trace.csv", 1000000000, 1, error), nullptr);
  // The reason is the system's own words.
#if defined(_WIN32)
  EXPECT_EQ(error.rfind("cannot open the trace /nonexistent/trace.csv: ", 0), 0u) << error;
  EXPECT_NE(error.find("; give an existing file to --replay"), std::string::npos) << error;
#else
  EXPECT_EQ(error.rfind("cannot open the trace /nonexistent/trace.csv: No such file or directory", 0), 0u) << error;
#endif
}

}  // namespace

namespace {

TEST(Traces, AcceptAByteOrderMarkAndOneCsvHeader) {
  struct Case {
    std::string text;
    std::size_t commands;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBFr,10\nw,20\n", 2},
      {"direction,latency_ns\nr,10\n", 1},
      {"\xEF\xBB\xBF# made by hand\n direction , latency_ns , status \r\nr,10,0\n", 1},
      {"\xEF\xBB\xBF"
       "0, 5, 0, 4096, 0\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const sim::Trace trace = sim::parseTrace(c.text, "t.csv", 1000000000);
    EXPECT_EQ(trace.error, "");
    EXPECT_EQ(trace.commands.size(), c.commands);
  }
}

// A trace file long enough to be checked in several stretches side by side and replayed in many
// blocks: every drive gets every command in order, and a bad line is named by its own number.
class TraceFile : public ::testing::Test {
 protected:
  void SetUp() override { dir = makeScratchDir("trelvane-trace-test"); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string write(const std::string& text) const {
    const std::string path = (dir / "trace.log").string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string longTrace(std::size_t lines) {
    std::string text = "# fio\n";
    for (std::size_t i = 0; i < lines; ++i) {
      text += std::to_string(i / 10) + ", " + std::to_string(1000 + i * 7 % 100000) + ", " +
              std::to_string(i % 3 == 0    ? 1
                             : i % 17 == 0 ? 2
                                           : 0) +
              ", 4096, " + std::to_string(i * 4096) + "\n";
    }
    return text;
  }
  std::filesystem::path dir;
};

TEST_F(TraceFile, EveryDriveReplaysTheCommandsTheTextHolds) {
  const std::string text = longTrace(400000);  // about 14 MB
  const std::string path = write(text);
  const sim::Trace expected = sim::parseTrace(text, path, 3000000);
  ASSERT_EQ(expected.error, "");
  std::string error;
  const std::unique_ptr<sim::TraceReplay> replay = sim::TraceReplay::open(path, 3000000, 3, error);
  ASSERT_NE(replay, nullptr) << error;
  EXPECT_EQ(replay->commandCount(), expected.commands.size());

  std::vector<std::vector<sim::Command>> got(3);
  std::vector<std::thread> drives;
  for (unsigned d = 0; d < 3; ++d) {
    drives.emplace_back([&, d] {
      sim::TraceReplay::Reader reader = replay->reader(d);
      sim::Command batch[333];
      for (std::size_t n; (n = reader.next(batch, 333)) > 0;) got[d].insert(got[d].end(), batch, batch + n);
    });
  }
  for (std::thread& drive : drives) drive.join();
  EXPECT_EQ(replay->error(), "");
  for (unsigned d = 0; d < 3; ++d) {
    SCOPED_TRACE(d);
    ASSERT_EQ(got[d].size(), expected.commands.size());
    for (std::size_t i = 0; i < got[d].size(); ++i) {
      const sim::TraceCommand& want = expected.commands[i];
      ASSERT_TRUE(got[d][i].ticks == want.ticks && got[d][i].isRead == want.isRead && got[d][i].status == want.status)
          << "command " << i;
    }
  }
}

TEST_F(TraceFile, ABadLineFarIntoTheFileIsNamedByItsNumber) {
  std::string text = longTrace(400000);
  const std::size_t at = text.size() * 3 / 4;
  const std::size_t lineStart = text.rfind('\n', at) + 1;
  text.insert(lineStart, "12, x, 0, 4096, 0\n");
  const std::size_t line = static_cast<std::size_t>(std::count(text.begin(), text.begin() + lineStart, '\n')) + 1;
  const std::string path = write(text);
  std::string error;
  EXPECT_EQ(sim::TraceReplay::open(path, 1000000000, 1, error), nullptr);
  EXPECT_EQ(error, path + ":" + std::to_string(line) + ": the latency field \"x\" is not a whole number");
}

// Blank and comment lines before the first command, many windows of them, change nothing: the
// format, the header and a bad line's number are found as in a short file.
TEST_F(TraceFile, ManyLinesBeforeTheFirstCommandAreReadThrough) {
  struct Case {
    std::string name;
    std::string opening;  // after the lines to skip
    std::uint64_t commands;
    std::string error;  // with the line number after the skipped lines
  };
  const std::size_t skipped = 300000;  // about 1.5 MB, many times the first window
  const Case cases[] = {
      {"a CSV header", "direction,latency_ns,status\nr,10,0\nw,20,0\n", 2, ""},
      {"fio lines", "0, 5, 0, 4096, 0\n1, 6, 1, 4096, 0\n", 2, ""},
      {"a bad first line", "x,10\n", 0, "1: neither a fio latency log line"},
      {"no commands", "", 0, "the trace holds no read or write commands"},
  };
  std::string blanks;
  for (std::size_t i = 0; i < skipped; ++i) blanks += i % 3 == 0 ? "# a comment\n" : i % 3 == 1 ? "\n" : "  \t \r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write(blanks + c.opening);
    std::string error;
    const std::unique_ptr<sim::TraceReplay> replay = sim::TraceReplay::open(path, 1000000000, 1, error);
    if (c.error.empty()) {
      ASSERT_NE(replay, nullptr) << error;
      EXPECT_EQ(replay->commandCount(), c.commands);
    } else if (c.error[0] == '1') {
      EXPECT_EQ(error.rfind(path + ":" + std::to_string(skipped + 1) + c.error.substr(1), 0), 0u) << error;
    } else {
      EXPECT_EQ(error, path + ": " + c.error);
    }
  }
}

// What the check finds beyond the commands: a fio log's lines of other directions by direction,
// and the span of the commands' time stamps.
TEST_F(TraceFile, TheCheckCountsSkippedLinesAndTheTimeStampsSpan) {
  const std::string path = write(
      "# fio\n2500, 10, 0, 4096, 0\n1000, 10, 2, 4096, 0\n1200, 20, 1, 4096, 0\n"
      "900, 10, 9, 4096, 0\n4000, 30, 2, 4096, 0\n3200, 5, 0, 512, 0\n");
  std::string error;
  const std::unique_ptr<sim::TraceReplay> replay = sim::TraceReplay::open(path, 1000000000, 1, error);
  ASSERT_NE(replay, nullptr) << error;
  const sim::TraceFacts& facts = replay->facts();
  EXPECT_EQ(facts.commands, 3u);
  EXPECT_EQ(facts.skipped, (std::map<std::uint64_t, std::uint64_t>{{2, 2}, {9, 1}}));
  EXPECT_TRUE(facts.timed);
  EXPECT_EQ(facts.firstMs, 1200u);  // of the commands only
  EXPECT_EQ(facts.lastMs, 3200u);
  const std::string csv = write("r,10\nw,20\n");
  const std::unique_ptr<sim::TraceReplay> plain = sim::TraceReplay::open(csv, 1000000000, 1, error);
  ASSERT_NE(plain, nullptr) << error;
  EXPECT_FALSE(plain->facts().timed);
  EXPECT_TRUE(plain->facts().skipped.empty());
}

// A CSV trace is timed when every command carries its stamp; otherwise the first command line
// without one is named, by its place in the whole file also when the check reads it in stretches
// side by side.
TEST_F(TraceFile, ACsvTraceIsTimedOnlyWhenEveryCommandHasItsStamp) {
  struct Case {
    std::string name;
    std::string text;
    bool timed;
    std::uint64_t firstMs, lastMs;
    std::uint64_t untimedLine;
  };
  std::string large;  // stretches of about 9 MB: more than one on a machine of two cores
  for (int i = 0; i < 1000000; ++i) large += "r,10,0,5\n";
  const Case cases[] = {
      {"stamped", "direction,latency_ns,status,time_ms\nr,10,0,1500\n# x\nw,20,0,900\nr,30,0,4000\n", true, 900, 4000,
       0},
      {"no stamps", "r,10\nw,20,3\n", false, 0, 0, 1},
      {"one missing", "r,10,0,1500\n\nw,20,0,900\nr,30\nr,40,0,2\nr,50\n", false, 0, 0, 4},
      {"one missing far in", large + "r,10,0,7\n" + large + "w,20\n" + large, false, 0, 0, 2000002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const std::unique_ptr<sim::TraceReplay> replay = sim::TraceReplay::open(write(c.text), 1000000000, 1, error);
    ASSERT_NE(replay, nullptr) << error;
    const sim::TraceFacts& facts = replay->facts();
    EXPECT_EQ(facts.timed, c.timed);
    EXPECT_EQ(facts.untimedLine, c.untimedLine);
    if (c.timed) {
      EXPECT_EQ(facts.firstMs, c.firstMs);
      EXPECT_EQ(facts.lastMs, c.lastMs);
    }
  }
}

// The first command line stamped before the command before it, by its place in the whole file
// also when the check reads it in stretches side by side; a stamp equal to the one before is no
// step back, nor is a line that is not a command.
TEST_F(TraceFile, TheFirstStampThatStepsBackIsNamed) {
  struct Case {
    std::string name;
    std::string text;
    std::uint64_t backLine;
  };
  std::string large;  // stretches of about 9 MB: more than one on a machine of two cores
  for (int i = 0; i < 1000000; ++i) large += "r,10,0,5\n";
  std::string lower;
  for (int i = 0; i < 1000000; ++i) lower += "w,10,0,4\n";
  const Case cases[] = {
      {"in order", "r,10,0,1\nr,10,0,1\nw,10,0,2\n", 0},
      {"back at the third command", "r,10,0,3\n\n# x\nr,10,0,7\nw,10,0,6\nr,10,0,1\n", 5},
      {"a fio log", "# fio\n2500, 10, 0, 4096, 0\n1000, 10, 2, 4096, 0\n2600, 20, 1, 4096, 0\n", 0},
      {"one far in", large + "r,10,0,4\n" + large, 1000001},
      {"the second half lower", large + lower, 1000001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const std::unique_ptr<sim::TraceReplay> replay = sim::TraceReplay::open(write(c.text), 1000000000, 1, error);
    ASSERT_NE(replay, nullptr) << error;
    EXPECT_TRUE(replay->facts().timed);
    EXPECT_EQ(replay->facts().backLine, c.backLine);
  }
}

TEST_F(TraceFile, ADriveThatStopsEarlyHoldsNobodyBack) {
  const std::string path = write(longTrace(200000));
  std::string error;
  const std::unique_ptr<sim::TraceReplay> replay = sim::TraceReplay::open(path, 1000000000, 2, error);
  ASSERT_NE(replay, nullptr) << error;
  { sim::TraceReplay::Reader quitter = replay->reader(0); }
  sim::TraceReplay::Reader reader = replay->reader(1);
  sim::Command batch[1000];
  std::uint64_t total = 0;
  for (std::size_t n; (n = reader.next(batch, 1000)) > 0;) total += n;
  EXPECT_EQ(total, replay->commandCount());
}

}  // namespace
