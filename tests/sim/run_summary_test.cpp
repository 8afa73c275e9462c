// How a run ends: its exit status, and the summary (text and JSON) of what each drive did.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "file_text.h"
#include "sim/command_line/command_line.h"
#include "rules/json.h"
#include "sim/outcome/summary.h"
#include "sim/run.h"
#include "sim_run_fixture.h"
#include "support/scratch_file.h"

namespace {

// The start fails because path("missing/h.dat") lies in a folder the test does not create, so the
// agent cannot open its data file. The failure is expected twice on standard error: in the agent's
// own [ERROR] line and in the program's line, which adds the drive number, the code -1052 and what
// to do.
TEST_F(SimRun, ATestStartFailureNamesTheDriveAndCode) {
  const std::string trace = write("t.csv", "r,1000\n");
  const std::string data = path("missing/h.dat");
  const Ran ran = run({"--replay", trace, "--set", "Datafile Path=" + data});
  EXPECT_EQ(ran.exitCode, sim::kCallbackFailed);
  EXPECT_TRUE(contains(ran.err, "[ERROR] Histogram: Could not open data file for writing: " + data + "\n")) << ran.err;
  EXPECT_TRUE(contains(ran.err,
                       "trelvane-sim: test start failed on drive 1: -1052: the agent cannot open its data file "
                       "for writing (its message above names it); check that the folder of \"Datafile Path\" "
                       "exists and is writable, or give another --set \"Datafile Path=...\"\n"))
      << ran.err;
}

// Each case is one whole run, judged four ways that have to agree: the exit status, the messages,
// the report word in the summary, and whether standard output holds paths. The boundary is 100
// operations: 99 and 50 give kNoReport, 100 gives kSuccess.
TEST_F(SimRun, TheExitStatusSaysWhetherEveryReportWasWritten) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string report;            // the summary's word for drive 1's report
    std::vector<std::string> err;  // lines standard error holds
  };
  const std::string data = path("h.dat");
  // Stops right before the number, so that each case appends its own operation count, 50, 99 or
  // 40, and the match covers the count as well as the wording.
  const std::string tooFew = "the agent logged \"OpCount must be >= 100 to create the histogram.\": the test had ";
  // The write() calls inside the table run while the array is built, so the traces exist before
  // the first case starts. The quick trace has 300 reads of 50000 ns: 100 go to the warm-up, and
  // the remaining 200, at 50 us each, are the "200 of 200" under 100 us.
  const Case cases[] = {
      {"a missing folder at the end",
       {"--synthetic", "--drives", "2", "--set", "Datafile Path=" + data},
       sim::kSuccess,
       "written",
       {}},
      {"fewer than 100",
       {"--synthetic", "--ops", "50", "--set", "Datafile Path=" + data},
       sim::kNoReport,
       "none",
       {"trelvane-sim: this run makes no report: each drive's test has 50 commands, and the agent reports only a test "
        "of 100 operations or more; give at least 100 (--ops, or a longer trace)\n",
        "trelvane-sim: no report: " + tooFew + "50 operations; give at least 100 (--ops, or a longer trace)\n"}},
      {"fewer than 100 on every drive",
       {"--synthetic", "--ops", "99", "--drives", "3", "--set", "Datafile Path=" + data},
       sim::kNoReport,
       "none",
       {"trelvane-sim: no drive made a report: " + tooFew +
        "99 operations; give at least 100 (--ops, or a longer "
        "trace)\n"}},
      // The agent reports a test whose operation count reached 100, though it counts none of them.
      {"exactly 100",
       {"--synthetic", "--ops", "100", "--set", "Datafile Path=" + data},
       sim::kSuccess,
       "written",
       {"[INFO] Histogram Output Logged To: " + data + "\n", "       1          100      100            0 "}},
      {"a trace of exactly 100",
       {"--replay", write("hundred.log", readsOf(100)), "--set", "Datafile Path=" + data},
       sim::kSuccess,
       "written",
       {"[INFO] Histogram Output Logged To: " + data + "\n"}},
      {"a short trace",
       {"--replay", write("avg.log", readsOf(40)), "--set", "Datafile Path=" + data},
       sim::kNoReport,
       "none",
       {"each drive's test has 40 commands", tooFew + "40 operations"}},
      // A drive too fast for the resolution: the report is whole, with the agent's advice.
      {"every command in bin 0",
       {"--replay", write("quick.csv", readsOf(300, 50000)), "--set", "Datafile Path=" + data},
       sim::kSuccess,
       "written",
       {"[WARNING] 200 of 200 counted reads completed in under 100 us"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ran ran = run(c.arguments);
    EXPECT_EQ(ran.exitCode, c.exitCode) << ran.err;
    // Matched as substrings, so an entry may be a fragment of a line, as "each drive's test has 40
    // commands" is, or two lines in full.
    for (const std::string& line : c.err) EXPECT_TRUE(contains(ran.err, line)) << line << "\n" << ran.err;
    // The report word is the last column of a drive's row, hence the two spaces before it and the
    // line end after it. Without them "none" or "written" could match inside some other message.
    EXPECT_TRUE(contains(ran.err, "  " + c.report + "\n")) << ran.err;
    // Only a run whose every report was written is announced as one.
    EXPECT_EQ(contains(ran.err, "makes no report"), c.exitCode == sim::kNoReport) << ran.err;
    // Paths are printed only for a report that was written.
    EXPECT_EQ(ran.out.empty(), c.exitCode != sim::kSuccess) << ran.out;
    // The cases share one data file name, so it is removed before the next run. A case that made
    // no report has nothing to remove, which is no error: fs::remove then just returns false.
    // Files with other names, such as the second drive's, stay.
    fs::remove(data);
  }
}

#if !defined(_WIN32)
// Covers both states a caller's variable can be in. The first run must leave a set value as it
// was, and the second must leave an unset variable unset, not set to an empty string.
TEST_F(SimRun, ARunThatWentAsMeantWarnsOfNothingAndLeavesTheEnvironmentAsItWas) {
  setenv("QAX_PATH", "/caller/own", 1);
  const Ran ran = run({"--replay", write("t.csv", readsOf(300)), "--set", "Datafile Path=" + path("h.dat")});
  EXPECT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  EXPECT_FALSE(contains(ran.err, "[WARNING]")) << ran.err;
  EXPECT_FALSE(contains(ran.err, "[ERROR]")) << ran.err;
  EXPECT_TRUE(contains(ran.err, "[INFO] gnuplot Launched successfully\n")) << ran.err;
  // An ASSERT, because the next line builds a std::string from the pointer, which is undefined for
  // null.
  ASSERT_NE(std::getenv("QAX_PATH"), nullptr);
  EXPECT_EQ(std::string(std::getenv("QAX_PATH")), "/caller/own");
  unsetenv("QAX_PATH");
  // Replays the trace the first run's write() left at the same path. The result is not looked at,
  // since this run is there for its effect on the environment.
  run({"--replay", path("t.csv"), "--set", "Datafile Path=" + path("h.dat")});
  EXPECT_EQ(std::getenv("QAX_PATH"), nullptr);
}

#endif

TEST_F(SimRun, TheSummaryCountsEveryDrivesCommands) {
  // 100 warm-up reads, then 3 reads and 2 failed writes.
  const std::string trace = write("t.csv", readsOf(100) + "r,300000\nr,300000\nr,300000\nw,300000,4\nw,300000,4\n");
  // Every drive replays the whole trace, so the two drives do not share its 105 commands: each
  // issues 105, of which 100 are warm-up, 2 are errors and 105 - 100 - 2 = 3 are counted. The
  // totals asserted below are twice that: 210, 200, 4 and 6.
  const std::string json = path("s.json");
  const Ran ran =
      run({"--replay", trace, "--drives", "2", "--set", "Datafile Path=" + path("h.dat"), "--summary-json", json});
  ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  EXPECT_TRUE(contains(ran.err, "summary (replay; errors discarded, not counted):\n")) << ran.err;
  const std::string summary = fileText(json);
  for (const std::string& part :
       {std::string("\"mode\": \"replay\""), std::string("\"exitStatus\": 0"), std::string("\"errorsDiscarded\": true"),
        std::string("{\"drive\": 1, \"issued\": 105, \"warmUp\": 100, \"counted\": 3, \"errors\": 2, "),
        std::string("{\"drive\": 2, \"issued\": 105, \"warmUp\": 100, \"counted\": 3, \"errors\": 2, "),
        std::string("\"report\": \"written\", \"dataFile\": " + rules::jsonString(path("h.dat"))),
        std::string("\"total\": {\"issued\": 210, \"warmUp\": 200, \"counted\": 6, \"errors\": 4, ")}) {
    EXPECT_TRUE(contains(summary, part)) << part << "\n" << summary;
  }
  // Each drive's entry holds its own files and the QoS summary its own report wrote.
  const auto entry = [&](unsigned drive, const std::string& base) {
    // Read back from the file the report wrote, so the summary is compared with what is on disk
    // and not with numbers repeated here. The file's trailing line ends are dropped because inside
    // the summary a comma follows the closing brace directly.
    std::string qos = withLf(fileText(path(base + ".qos.json")));
    while (!qos.empty() && qos.back() == '\n') qos.pop_back();
    return "\"dataFile\": " + rules::jsonString(path(base + ".dat")) +
           ", \"plotFile\": " + rules::jsonString(path(base + ".plt")) +
           ", \"reportPage\": " + rules::jsonString(path(base + ".report.html")) + ", \"qos\": " + qos +
           ", \"timeline\": " + timelineOfQos(qos) + "}" + (drive == 0 ? ",\n    {\"drive\": 2, " : "\n  ],");
  };
  EXPECT_TRUE(contains(withLf(summary), entry(0, "h"))) << summary;
  EXPECT_TRUE(contains(withLf(summary), entry(1, "h-drive2"))) << summary;
  // The drives table files belong to the run as a whole, so their paths are expected once,
  // directly before the array of drives.
  EXPECT_TRUE(contains(withLf(summary), "\"drivesTable\": " + rules::jsonString(path("h.drives.txt")) +
                                            ",\n  \"drivesTableJson\": " + rules::jsonString(path("h.drives.json")) +
                                            ",\n  \"drivesPage\": " + rules::jsonString(path("h.drives.html")) +
                                            ",\n  \"drives\": [\n"))
      << summary;
}

// The summary's counts against the agent's own QoS file: the warm-up, and past it what "Discard
// Errors" leaves out and status 0xFFFFFFFF, which the agent never counts.
TEST_F(SimRun, TheSummaryCountsWhatTheAgentCounted) {
  // The trace has 100 + 50 + 4 + 6 = 160 commands. The first 100 are the warm-up, and the 10
  // failures among them are left out of the error count: the 10 errors expected below are the 4
  // reads with status 0xFFFFFFFF and the 6 with status 5. If the warm-up's failures were included,
  // it would be 20.
  std::string trace;
  for (int i = 0; i < 100; ++i) trace += i % 10 == 0 ? "r,300000,7\n" : "r,300000\n";  // 10 failed in the warm-up
  for (int i = 0; i < 50; ++i) trace += "w,300000\n";
  for (int i = 0; i < 4; ++i) trace += "r,300000,0xFFFFFFFF\n";
  for (int i = 0; i < 6; ++i) trace += "r,300000,5\n";
  const std::string tracePath = write("t.csv", trace);
  struct Case {
    const char* discard;
    std::uint64_t counted;
  };
  // With errors discarded only the 50 writes count. With errors kept the 6 reads of status 5 join
  // them, giving 56, while the 4 of status 0xFFFFFFFF stay out in both cases. The error column is
  // 10 either way, since the setting changes what is counted and not what failed.
  for (const Case c : {Case{"true", 50}, Case{"false", 56}}) {
    SCOPED_TRACE(c.discard);
    const Ran ran = run({"--replay", tracePath, "--set", "Datafile Path=" + path("h.dat"), "--set",
                         std::string("Discard Errors=") + c.discard, "--summary-json", path("s.json")});
    ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
    // The same number is looked for in the agent's QoS file, the summary JSON and the summary
    // table, so a change to the counting on one side alone fails here.
    const std::string qos = fileText(path("h.qos.json"));
    EXPECT_TRUE(contains(qos, "\"all\": {\"count\": " + std::to_string(c.counted) + ",")) << qos;
    EXPECT_TRUE(contains(fileText(path("s.json")), "{\"drive\": 1, \"issued\": 160, \"warmUp\": 100, \"counted\": " +
                                                       std::to_string(c.counted) + ", \"errors\": 10, "))
        << fileText(path("s.json"));
    EXPECT_TRUE(
        contains(ran.err, "       1          160      100           " + std::to_string(c.counted) + "       10 "))
        << ran.err;
  }
}

// A replay's seconds and rates are its own speed, named so; a fio log's own time span and rate
// come from its time stamps, and its lines of other directions are counted by direction.
TEST_F(SimRun, AReplaysSummaryNamesItsSpeedAndTheTracesOwn) {
  std::string trace = "# fio latency log\n";
  // The stamps run from 1000 to 1000 + 149 * 2000 / 149 = 3000 ms, so the span is 2.000 s and the
  // rate 150 / 2 = 75.0 commands/s. The multiplication has to come before the integer division, or
  // the last stamp would not land on 3000. Even lines are reads and odd ones writes.
  for (int i = 0; i < 150; ++i)
    trace += std::to_string(1000 + i * 2000 / 149) + ", 300000, " + (i % 2 ? "1" : "0") + ", 4096, 0\n";
  // These four lines are neither reads nor writes, so the trace still has 150 commands. Their
  // stamps, 1500 to 1800, come after a command stamped 3000, yet the expected text reports no step
  // back: skipped lines take no part in the time span or its order.
  trace += "1500, 9000, 2, 4096, 0\n1600, 9000, 2, 4096, 0\n1700, 9000, 3, 0, 0\n1800, 100, 7, 4096, 0\n";
  const Ran ran = run({"--replay", write("lat.log", trace), "--set", "Datafile Path=" + path("h.dat"), "--summary-json",
                       path("s.json")});
  ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  EXPECT_TRUE(
      contains(ran.err, "   drive       issued  warm-up      counted   errors   replay s   replayed/s  report\n"))
      << ran.err;
  EXPECT_TRUE(contains(ran.err,
                       "  the table's seconds and commands/s are the replay's own speed; the trace's time stamps "
                       "span 2.000 s from its first command to its last, 75.0 commands/s\n"
                       "  skipped: the trace's lines of neither reads nor writes, 2 trim (direction 2), "
                       "1 sync (direction 3) and 1 unknown (direction 7)\n"))
      << ran.err;
  const std::string summary = fileText(path("s.json"));
  EXPECT_TRUE(contains(withLf(summary),
                       "\n  \"trace\": {\"commands\": 150, \"timeSpanSeconds\": 2.000, "
                       "\"commandsPerSecond\": 75.0, \"skippedLines\": [{\"direction\": 2, "
                       "\"kind\": \"trim\", \"lines\": 2}, {\"direction\": 3, \"kind\": \"sync\", "
                       "\"lines\": 1}, {\"direction\": 7, \"kind\": \"unknown\", \"lines\": 1}]},\n"))
      << summary;
  EXPECT_TRUE(contains(summary, ", \"errors\": 0, \"replaySeconds\": ")) << summary;
  EXPECT_TRUE(contains(summary, ", \"replayCommandsPerSecond\": ")) << summary;
  // The quotes are part of the search, so this rejects a key named exactly "seconds" and does not
  // trip over "replaySeconds" or "timeSpanSeconds".
  EXPECT_FALSE(contains(summary, "\"seconds\"")) << summary;
}

// The trace's own span is exact to the millisecond however large, and a trace whose stamps step
// back is said to: its span is then from the earliest stamp to the latest, not from its first
// command to its last.
TEST_F(SimRun, AReplaysSummaryGivesTheTracesSpanExactlyAndSaysWhenItsStampsStepBack) {
  struct Case {
    std::string name;
    std::string trace;
    std::vector<std::string> arguments;
    std::string line;
    std::string json;
  };
  std::string fromTheTop = "r,300000,0,18446744073709551615\n";
  for (int i = 0; i < 200; ++i) fromTheTop += "r,300000,0," + std::to_string(i) + "\n";
  std::string farApart;
  for (int i = 0; i < 199; ++i) farApart += "r,300000,0,0\n";
  // 2^53 + 1 is the first whole number a double cannot hold. A span that passed through a double
  // would end in .992 instead of .993.
  farApart += "w,300000,0,9007199254740993\n";
  std::string backAtTheEnd;
  for (int i = 0; i < 200; ++i) backAtTheEnd += "r,300000,0," + std::to_string(1000 + i) + "\n";
  // The highest stamp is 1199 and the last one 1100. From earliest to latest the span is 1199 -
  // 1000 = 199 ms, where first to last would give 100 ms. The rate follows from it: 201 / 0.199 =
  // 1010.05, printed as 1010.1.
  backAtTheEnd += "r,300000,0,1100\n";
  const Case cases[] = {
      {"the last stamp first, then from 0 on",
       fromTheTop,
       {"--pace"},
       "the trace's time stamps step back (line 2 is stamped before the command before it) and span "
       "18446744073709551.615 s from the earliest to the latest, 0.0 commands/s",
       "{\"commands\": 201, \"timeSpanSeconds\": 18446744073709551.615, \"commandsPerSecond\": 0.0, "
       "\"timeStampsStepBackAtLine\": 2, \"skippedLines\": []}"},
      {"2^53 + 1 ms apart, in order",
       farApart,
       {},
       "the trace's time stamps span 9007199254740.993 s from its first command to its last, 0.0 commands/s",
       "{\"commands\": 200, \"timeSpanSeconds\": 9007199254740.993, \"commandsPerSecond\": 0.0, "
       "\"skippedLines\": []}"},
      {"back by 100 ms at the end",
       backAtTheEnd,
       {"--pace"},
       "the trace's time stamps step back (line 201 is stamped before the command before it) and span 0.199 s "
       "from the earliest to the latest, 1010.1 commands/s",
       "{\"commands\": 201, \"timeSpanSeconds\": 0.199, \"commandsPerSecond\": 1010.1, "
       "\"timeStampsStepBackAtLine\": 201, \"skippedLines\": []}"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A number of its own for every case's trace, data file and summary, so that no case can pass
    // by reading a file an earlier one left behind.
    const std::string name = std::to_string(index++);
    std::vector<std::string> arguments = {"--replay",       write("t" + name + ".csv", c.trace),
                                          "--set",          "Datafile Path=" + path("h" + name + ".dat"),
                                          "--summary-json", path("s" + name + ".json")};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Ran ran = run(arguments);
    ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
    EXPECT_TRUE(contains(ran.err, "  the table's seconds and commands/s are the replay's own speed; " + c.line + "\n"))
        << ran.err;
    const std::string summary = withLf(fileText(path("s" + name + ".json")));
    // The leading line break and the trailing comma and line break pin the whole object, so an
    // additional key, such as a step-back line for the trace that is in order, would fail the
    // match.
    EXPECT_TRUE(contains(summary, "\n  \"trace\": " + c.json + ",\n")) << summary;
  }
}

TEST(SummaryJson, StringsAreJsonWhateverTheirBytes) {
  struct Case {
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"/o/h.dat", "\"/o/h.dat\""},
      {"a\"b\\c\n\t\x01\x7f", "\"a\\\"b\\\\c\\n\\t\\u0001\\u007f\""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},  // UTF-8 as it is
      // Bytes that are no UTF-8, each written as U+FFFD, as every JSON of the run and the agent has them.
      {"h\xFF.dat", "\"h\\ufffd.dat\""},
      {"\xC3", "\"\\ufffd\""},                                   // a cut sequence
      {"\xC0\xAF", "\"\\ufffd\\ufffd\""},                        // an overlong form
      {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},             // a surrogate
      {"\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},  // above U+10FFFF
      {"\x80\xC3\xA9", "\"\\ufffd\xC3\xA9\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(rules::jsonString(c.text), c.json);
  }
}

#if !defined(_WIN32)
// What the summary JSON says is what the run ends with, also when standard output or standard
// error cannot be written.
TEST_F(SimRun, TheSummarysExitStatusIsTheRunsWhenItsOutputFails) {
  struct Case {
    std::string name;
    bool outFull;
    bool errFull;
    std::string failure;
  };
  const Case cases[] = {
      {"standard output full", true, false,
       "cannot write the file paths to standard output: No space left on device; "
       "the report files are kept"},
      {"standard error full", false, true,
       "cannot write the messages and the summary to standard error: No space "
       "left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const sim::ParsedCommandLine parsed =
        sim::parseCommandLine({"--agent", HISTOGRAM_MODULE_PATH, "--synthetic", "--ops", "500", "--set",
                               "Datafile Path=" + path("h.dat"), "--summary-json", path("s.json")});
    ASSERT_EQ(parsed.error, "");
    // Opening /dev/full succeeds, and writes to it then fail with "No space left on device". As
    // stdio buffers, the failure may not show until a flush, so the run has to flush and check its
    // streams before it settles the exit status and writes the summary JSON.
    std::FILE* out = c.outFull ? std::fopen("/dev/full", "w") : scratchFile();
    std::FILE* err = c.errFull ? std::fopen("/dev/full", "w") : scratchFile();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(err, nullptr);
    // The status is taken before the streams are closed, so a failure that first showed in fclose
    // would come too late to be part of it.
    const int exitCode = sim::runSimulation(parsed.options, out, err).exitCode;
    std::fclose(out);
    std::fclose(err);
    EXPECT_EQ(exitCode, sim::kCallbackFailed);
    const std::string summary = fileText(path("s.json"));
    // The literal 1 is the value kCallbackFailed has to have for the file and the returned status
    // to agree.
    EXPECT_TRUE(contains(summary, "\"exitStatus\": 1,")) << summary;
    // The brackets enclose exactly one string, so the failed stream must be the sole failure
    // listed; a second one would break the match.
    EXPECT_TRUE(contains(summary, "\"failures\": [" + rules::jsonString(c.failure) + "]")) << summary;
  }
}

// A path that is no UTF-8 keeps the summary JSON valid: the byte is U+FFFD, as in every JSON the
// agent writes.
TEST_F(SimRun, ASummaryOfAPathThatIsNoUtf8IsJson) {
  // The data file really gets this name, with the single byte 0xFF in it; the replacement concerns
  // its spelling in the JSON. The run's 200 operations are above the 100 a report needs.
  const std::string data = path("h\xFF.dat");
  const Ran ran =
      run({"--synthetic", "--ops", "200", "--set", "Datafile Path=" + data, "--summary-json", path("s.json")});
  ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  const std::string summary = fileText(path("s.json"));
  // path("h") is inserted as it is, without jsonString, so this match relies on the scratch
  // folder's path having no character that JSON escapes.
  EXPECT_TRUE(contains(summary, "\"dataFile\": \"" + path("h") + "\\ufffd.dat\"")) << summary;
  // Searches the whole summary, so it also covers the other paths derived from the data file's
  // name, not just "dataFile".
  EXPECT_FALSE(contains(summary, "\xFF")) << summary;
}

#endif

}  // namespace
