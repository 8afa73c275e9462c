// What trelvane-sim says and exits with is what happened: a stop request of any kind names itself,
// a PNG or summary that could not be written whole is absent and fails the run, a run that makes
// no report says before the test what its test start empties, the summary's numbers are in the C
// locale's form, and nothing the run reads is waited on for ever.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "sim/command_sources/trace/trace_replay.h"
#include "sim/os/path_kind.h"
#include "sim/outcome/judgement.h"
#include "file_text.h"
#include "sim_run_fixture.h"
#include "support/scoped_locale.h"

namespace {

// The summary's JSON member `name`'s text as the file holds it, up to the line's end.
std::string jsonLine(const std::string& json, const std::string& name) {
  const std::size_t at = json.find("\"" + name + "\": ");
  if (at == std::string::npos) return "";
  return json.substr(at, json.find('\n', at) - at);
}

// A stop request that cut the tests short, and another that aborted them: each named as what it was.
TEST_F(SimRun, TheFirstStopRequestNamesTheCutAndTheSecondTheAbort) {
  struct Case {
    int first;
    int second;  // 0: none
    int exitCode;
    std::string summaryLine;
    std::string interruptedBy;
    std::string abortedBy;  // empty: no such member
  };
#if defined(_WIN32)
  const std::string interrupt = "Ctrl-C", terminate = "Ctrl-Break";
#else
  const std::string interrupt = "SIGINT", terminate = "SIGTERM";
#endif
  std::vector<Case> cases = {
      {2, 15, 143, "cut short by " + interrupt + ", then aborted by " + terminate + "):",
       "\"interruptedBy\": \"" + interrupt + "\",", "\"abortedBy\": \"" + terminate + "\","},
      {15, 15, 143,
       "cut short by " + terminate + ", then aborted by a second):", "\"interruptedBy\": \"" + terminate + "\",", ""},
  };
#if !defined(_WIN32)
  // A hang-up is a stop request as a termination is.
  cases.push_back({1, 0, 129, "cut short by SIGHUP):", "\"interruptedBy\": \"SIGHUP\",", ""});
  cases.push_back({1, 2, 130, "cut short by SIGHUP, then aborted by SIGINT):", "\"interruptedBy\": \"SIGHUP\",",
                   "\"abortedBy\": \"SIGINT\","});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summaryLine);
    sim::Interrupts interrupts;
    sim::RunEnvironment environment;
    environment.interrupts = &interrupts;
    environment.startThread = [&](std::function<void()> body) {
      interrupts.first = c.first;
      interrupts.signal = c.second != 0 ? c.second : c.first;
      interrupts.count = c.second != 0 ? 2 : 1;
      return std::thread(std::move(body));
    };
    const std::string summary = path("s" + std::to_string(c.first) + std::to_string(c.second) + ".json");
    const Ran ran = run(
        {"--synthetic", "--ops", "1000000000000", "--summary-json", summary, "--set", "Datafile Path=" + path("h.dat")},
        HISTOGRAM_MODULE_PATH, environment);
    EXPECT_EQ(ran.exitCode, c.exitCode) << ran.err;
    EXPECT_TRUE(contains(ran.err, "summary (synthetic; errors discarded, not counted; " + c.summaryLine + "\n"))
        << ran.err;
    const std::string json = withLf(fileText(summary));
    EXPECT_EQ(jsonLine(json, "interruptedBy"), c.interruptedBy) << json;
    EXPECT_EQ(jsonLine(json, "abortedBy"), c.abortedBy) << json;
  }
}

// Every number of the summary in the C locale's form, as the agent writes its own.
TEST_F(SimRun, TheSummarysNumbersAreInTheCLocalesFormWhateverTheProcesssLocale) {
  const std::string trace = write("t.csv", [] {
    std::string text;
    for (int i = 0; i <= 150; ++i) text += "r,250000,0," + std::to_string(i * 10) + "\n";
    return text;
  }());
  const std::string summary = path("s.json");
  Ran ran{};
  {
    const ScopedCommaLocale comma;
    ASSERT_EQ(comma.problem(), "");
    ran = run({"--replay", trace, "--summary-json", summary, "--set", "Datafile Path=" + path("h.dat")});
  }
  ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  const std::string json = withLf(fileText(summary));
  EXPECT_EQ(jsonLine(json, "trace"),
            "\"trace\": {\"commands\": 151, \"timeSpanSeconds\": 1.500, "
            "\"commandsPerSecond\": 100.7, \"skippedLines\": []},")
      << json;
  EXPECT_TRUE(contains(ran.err,
                       "; the trace's time stamps span 1.500 s from its first command to its last, 100.7 "
                       "commands/s\n"))
      << ran.err;
  const std::regex comma("[0-9],[0-9]");
  EXPECT_FALSE(std::regex_search(json, comma)) << json;
  const std::string table = ran.err.substr(ran.err.find("summary ("));
  EXPECT_FALSE(std::regex_search(table, comma)) << table;
  EXPECT_TRUE(std::regex_search(table, std::regex(" [0-9]+\\.[0-9]{3} +[0-9]+  written\n"))) << table;
}

// A test that cannot report still starts, and the agent's test start empties the data file: said
// before the test, while the earlier report's other files stay.
TEST_F(SimRun, ARunThatMakesNoReportSaysThatItsTestStartEmptiesTheEarlierDataFile) {
  struct Case {
    std::vector<std::string> arguments;
    bool earlier;  // an earlier report is there
  };
  const Case cases[] = {{{"--test-status", "1"}, true}, {{"--ops", "50"}, true}, {{"--test-status", "1"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + (c.earlier ? " after an earlier report" : " where there was none"));
    const std::string data = path("h.dat");
    if (c.earlier) {
      write("h.dat", "0.100 5 3\n");
      write("h.qos.json", "{}\n");
    }
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--synthetic", "--drives", "3", "--set", "Datafile Path=" + data});
    const Ran ran = run(arguments);
    EXPECT_EQ(ran.exitCode, sim::kNoReport) << ran.err;
    const std::string said = "trelvane-sim: the agent's test start empties the data file " + data +
                             " all the same, while the earlier report's other files beside it stay; move them away "
                             "first to keep that report whole\n";
    EXPECT_EQ(contains(ran.err, said), c.earlier) << ran.err;
    // Before the test: ahead of the agent's first message.
    if (c.earlier) {
      EXPECT_LT(ran.err.find(said), ran.err.find("Histogram report of drive 1 goes to")) << ran.err;
    }
    fs::remove(data);
    fs::remove(path("h.qos.json"));
  }
}

TEST_F(SimRun, APacedReplayRefusesAStampMoreThanADayPastEveryEarlierOne) {
  struct Case {
    std::string name;
    std::string trace;
    std::string line;
    std::string jump;
  };
  const Case cases[] = {
      {"the largest stamp there is", "r,1000,0,0\nw,2000,0,18446744073709551615\n", "2", "18446744073709551615"},
      {"a day and a millisecond past the latest, after a step back",
       "r,1000,0,0\nr,1000,0,100\nr,1000,0,5\nr,1000,0,86400101\n", "4", "86400001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string trace = write("t.csv", c.trace);
    const Ran ran = run({"--replay", trace, "--pace", "--set", "Datafile Path=" + path("h.dat")});
    EXPECT_EQ(ran.exitCode, sim::kBadInput);
    EXPECT_EQ(withLf(ran.err),
              "trelvane-sim: --pace waits at each time stamp until the trace's time has come, and "
              "line " +
                  c.line + " of the trace " + trace + " is stamped " + c.jump +
                  " ms past every command before it, more than a day (86400000 ms); mend that line's "
                  "time stamp, or replay without --pace; no test was run\n");
    EXPECT_FALSE(fs::exists(path("h.dat")));
  }
}

// The jump is from the latest stamp of all the lines before, across the stretches that are checked
// side by side: a trace long enough to be split.
TEST_F(SimRun, AStampJumpIsFoundWhereverTheTraceIsSplit) {
  struct Case {
    std::string name;
    std::uint64_t firstMs;  // the first line's stamp; the others count up by 1 ms from 0
    std::size_t jumpAt;     // 1-based line of a stamp a day and a millisecond past the one before; 0: none
    std::uint64_t expectedLine;
  };
  constexpr std::size_t kLines = 300000;
  const Case cases[] = {
      {"a jump late in the trace", 0, 250001, 250001},
      {"a jump early", 0, 3, 3},
      {"no jump: the later stamps stay below the first's", 10'000'000'000ull, 0, 0},
      {"a jump past a first stamp that stays the latest", 10'000'000'000ull, 200000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    std::uint64_t stamp = 0;
    for (std::size_t line = 1; line <= kLines; ++line) {
      stamp += 1;
      if (line == c.jumpAt) stamp += sim::kLongestPaceJumpMs;
      text += "r,1000,0," + std::to_string(line == 1 ? c.firstMs : stamp) + "\n";
    }
    const std::string trace = write("long.csv", text);
    std::string error;
    const std::unique_ptr<sim::TraceReplay> replay = sim::TraceReplay::open(trace, 1000000000, 1, error, nullptr);
    ASSERT_NE(replay, nullptr) << error;
    EXPECT_EQ(replay->facts().jumpLine, c.expectedLine);
    if (c.expectedLine != 0) {
      EXPECT_EQ(replay->facts().jumpMs, sim::kLongestPaceJumpMs + 1);
    }
  }
}

TEST(Judgement, APlotterThatCannotStartIsAdvisedOnAsItsCauseIs) {
  struct Case {
    std::string name;
    sim::ReportSetting setting;
    std::string advice;
  };
  const Case cases[] = {
      {"few file descriptors",
       {true, 5},
       "the process ran out of file descriptors: it is allowed only 5 files open at once (ulimit -n), too few for a "
       "plotter's start beside the files it holds; allow it more, e.g. ulimit -n 1024"},
      {"the run's own plotter",
       {true, 0},
       "the system refused to start the run's own plotter (which draws nothing) as a new process; check the limit on "
       "processes (ulimit -u) and the free memory"},
      {"gnuplot asked for", {false, 1024}, "install gnuplot, or leave out --plot-window"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::DriveResult drive;
    drive.threadStarted = drive.testStarted = drive.testEnded = true;
    const std::string warning = "Could not launch gnuplot: /q/Include/gnuplot -persist /o/h.plt: 4294966261";
    drive.log = {{trelvane::LOG_INFO, "Histogram Output Logged To: /o/h.dat"}, {trelvane::LOG_WARNING, warning}};
    const sim::DriveOutcome outcome = sim::judgeDrive(0, drive, "", c.setting);
    EXPECT_EQ(outcome.problem, "drive 1: the report failed: the agent logged \"" + warning + "\"; " + c.advice);
  }
}

#if !defined(_WIN32)
// The module the run would load is a FIFO: refused before it is opened, so nothing waits on it.
TEST_F(SimRun, AnAgentThatIsNoRegularFileIsRefusedBeforeItIsLoaded) {
  const std::string fifo = path("agent.so");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const Ran ran = run({"--synthetic", "--set", "Datafile Path=" + path("h.dat")}, fifo.c_str());
  EXPECT_EQ(ran.exitCode, sim::kBadInput);
  EXPECT_EQ(ran.err, "trelvane-sim: cannot load the agent module " + fifo +
                         ": it is a FIFO, not a file; give --agent "
                         "the module's file (scripts/build says where it is)\n");
  EXPECT_FALSE(fs::exists(path("h.dat")));
}

TEST(RegularFileReading, OnlyARegularFileIsReadAndNothingWaits) {
  const fs::path dir = makeScratchDir("trelvane-read-test");
  std::ofstream(dir / "f.json", std::ios::binary) << "{\"a\": 1}\n";
  ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0600), 0);
  fs::create_directories(dir / "folder.json");
  struct Case {
    std::string name;
    std::size_t limit;
    bool read;
    std::string text;
  };
  const Case cases[] = {{"f.json", 100, true, "{\"a\": 1}\n"},
                        {"f.json", 8, false, ""},
                        {"fifo.json", 100, false, ""},
                        {"folder.json", 100, false, ""},
                        {"missing.json", 100, false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " up to " + std::to_string(c.limit));
    std::string text = "before";
    EXPECT_EQ(sim::readRegularFile((dir / c.name).string(), c.limit, text), c.read);
    EXPECT_EQ(text, c.text);
  }
  fs::remove_all(dir);
}

// A FIFO put at a report file's name during the test: the agent may write into it, and the
// summary is made without waiting on it.
TEST_F(SimRun, AFifoMadeAtAReportFilesNameDuringTheTestIsNotWaitedOn) {
  const std::string qos = path("h.qos.json");
  std::atomic<bool> done{false};
  std::thread reader;
  sim::RunEnvironment environment;
  environment.startThread = [&](std::function<void()> body) {
    if (!reader.joinable()) {
      EXPECT_EQ(mkfifo(qos.c_str(), 0600), 0);
      // A reader that never blocks, so that the agent's writing into the FIFO does not either.
      reader = std::thread([&] {
        const int fifo = open(qos.c_str(), O_RDONLY | O_NONBLOCK);
        char chunk[4096];
        while (!done.load()) {
          if (fifo >= 0 && read(fifo, chunk, sizeof chunk) <= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (fifo >= 0) close(fifo);
      });
    }
    return std::thread(std::move(body));
  };
  const std::string summary = path("s.json");
  const Ran ran =
      run({"--synthetic", "--ops", "500", "--summary-json", summary, "--set", "Datafile Path=" + path("h.dat")},
          HISTOGRAM_MODULE_PATH, environment);
  done = true;
  reader.join();
  EXPECT_TRUE(fs::exists(summary)) << ran.err;
  // Still a FIFO: its text is no report file of this run's, and is not summed.
  if (sim::pathKind(qos) == sim::PathKind::Fifo) {
    EXPECT_FALSE(contains(fileText(summary), "\"qos\": ")) << fileText(summary);
  }
}

// A stand-in gnuplot in `folder`, with the PNG path of "set output '...'" in $out.
void writeGnuplot(const fs::path& folder, const std::string& body) {
  fs::create_directories(folder);
  std::ofstream(folder / "gnuplot", std::ios::binary)
      << "#!/bin/sh\nPATH=/usr/bin:/bin\nout=$(printf '%s' \"$2\" | sed -n \"s/.*set output '\\(.*\\)'$/\\1/p\")\n"
      << body << "\n";
  fs::permissions(folder / "gnuplot", fs::perms::owner_all);
}

// As on a full disk: gnuplot's writes fail unseen and it ends well, its PNG cut short.
TEST_F(SimRun, APngCutShortIsAbsentAndFailsTheRun) {
  writeGnuplot(dir / "bin", "printf '\\211PNG\\r\\n\\032\\ncut' > \"$out\"");
  const std::string png = write("h.png", std::string("\x89PNG\r\n\x1a\n", 8) + "an earlier run's");
  const char* const search = std::getenv("PATH");
  const std::string saved = search != nullptr ? search : "";
  setenv("PATH", (dir / "bin").c_str(), 1);
  const Ran ran = run({"--synthetic", "--ops", "500", "--png", png, "--summary-json", path("s.json"), "--set",
                       "Datafile Path=" + path("h.dat")});
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(ran.exitCode, sim::kCallbackFailed) << ran.err;
  EXPECT_TRUE(contains(ran.err, "trelvane-sim: gnuplot did not draw " + png + " from " + path("h.plt") +
                                    ": it ended well, but its drawing " + png +
                                    ".part holds 11 bytes that end before "
                                    "a PNG ends (cut short by a full disk?); check that the folder's file system has "
                                    "space\n"))
      << ran.err;
  EXPECT_FALSE(fs::exists(png));
  EXPECT_FALSE(fs::exists(png + ".part"));
  EXPECT_FALSE(contains(ran.out, "png file:")) << ran.out;
  EXPECT_TRUE(contains(fileText(path("s.json")), "\"exitStatus\": 1,"));
}

// As on a full disk: the summary cannot be written whole, so none is left, nor an earlier one.
TEST_F(SimRun, ASummaryThatCannotBeWrittenWholeIsAbsent) {
  const std::string summary = write("s.json", "{\"an earlier run's\": true}\n");
  const sim::ParsedCommandLine parsed =
      sim::parseCommandLine({"--agent", HISTOGRAM_MODULE_PATH, "--synthetic", "--test-status", "1", "--summary-json",
                             summary, "--set", "Datafile Path=" + path("h.dat")});
  ASSERT_EQ(parsed.error, "");
  // Standard output and error into pipes, which the limit on a file's size does not bound.
  int outPipe[2];
  int errPipe[2];
  ASSERT_EQ(pipe(outPipe), 0);
  ASSERT_EQ(pipe(errPipe), 0);
  std::FILE* out = fdopen(outPipe[1], "w");
  std::FILE* err = fdopen(errPipe[1], "w");
  struct rlimit before {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit small = before;
  small.rlim_cur = 300;  // bytes: more than the agent writes of a test that reports nothing, less than the summary
  void (*const handler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int exitCode = sim::runSimulation(parsed.options, out, err).exitCode;
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, handler);
  std::fclose(out);
  std::fclose(err);
  std::string said;
  char chunk[4096];
  for (ssize_t got; (got = read(errPipe[0], chunk, sizeof chunk)) > 0;)
    said.append(chunk, static_cast<std::size_t>(got));
  close(outPipe[0]);
  close(errPipe[0]);
  EXPECT_EQ(exitCode, sim::kCallbackFailed) << said;
  EXPECT_TRUE(contains(said, "trelvane-sim: cannot write the summary " + summary +
                                 ": File too large; the earlier "
                                 "summary there was removed; check that its folder exists and is writable and its file "
                                 "system has space\n"))
      << said;
  EXPECT_FALSE(fs::exists(summary));
  EXPECT_FALSE(fs::exists(summary + ".part"));
}

// trelvane-sim itself, as a terminal or a script runs it: its exit status, its standard error, and
// what it leaves in its temporary folder.
struct ProgramRun {
  int exitStatus = -1;  // -1: it did not exit of itself
  std::string err;
};

// Runs trelvane-sim with `arguments` and TMPDIR=`tmp`, PATH=`search` when given; once it says
// that the tests run, sends it `signal` (0: none).
ProgramRun runProgram(const std::vector<std::string>& arguments, const std::string& tmp, const std::string& search,
                      int signal, rlim_t openFiles = 0) {
  ProgramRun result;
  int errPipe[2];
  if (pipe(errPipe) != 0) return result;
  const pid_t child = fork();
  if (child == 0) {
    dup2(errPipe[1], STDERR_FILENO);
    close(errPipe[0]);
    close(errPipe[1]);
    const int out = open("/dev/null", O_WRONLY);
    dup2(out, STDOUT_FILENO);
    close(out);
    // Nothing of the test's own open files (nor its runner's) counts against the program's limit.
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) close(fd);
    setenv("TMPDIR", tmp.c_str(), 1);
    if (!search.empty()) setenv("PATH", search.c_str(), 1);
    if (openFiles != 0) {
      const struct rlimit limit { openFiles, openFiles };
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::vector<char*> argv{const_cast<char*>(SIM_PROGRAM_PATH), const_cast<char*>("--agent"),
                            const_cast<char*>(HISTOGRAM_MODULE_PATH)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(SIM_PROGRAM_PATH, argv.data());
    _exit(127);
  }
  close(errPipe[1]);
  char chunk[4096];
  bool signalled = signal == 0;
  for (ssize_t got; (got = ::read(errPipe[0], chunk, sizeof chunk)) > 0;) {
    result.err.append(chunk, static_cast<std::size_t>(got));
    if (!signalled && contains(result.err, "Ctrl-C ends them and keeps the reports\n")) {
      kill(child, signal);
      signalled = true;
    }
  }
  close(errPipe[0]);
  int status = 0;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  return result;
}

// A closed terminal or a dropped connection ends the tests as SIGTERM does: the reports kept, the
// summary said, the plotter's folder gone.
TEST_F(SimRun, AHangUpEndsTheTestsAndKeepsTheReports) {
  fs::create_directories(dir / "tmp");
  const std::string data = path("h.dat");
  const ProgramRun ran = runProgram({"--synthetic", "--ops", "1000000000000", "--long-percent", "0", "--summary-json",
                                     path("s.json"), "--set", "Datafile Path=" + data},
                                    (dir / "tmp").string(), "", SIGHUP);
  EXPECT_EQ(ran.exitStatus, 129) << ran.err;
  EXPECT_TRUE(contains(ran.err, "[INFO] Histogram Output Logged To: " + data + "\n")) << ran.err;
  EXPECT_TRUE(contains(ran.err, "; cut short by SIGHUP):\n")) << ran.err;
  EXPECT_NE(fileText(data), "");
  EXPECT_TRUE(contains(fileText(path("s.json")), "\"interruptedBy\": \"SIGHUP\",")) << fileText(path("s.json"));
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

// Ctrl-C reaches gnuplot as it draws: the run was interrupted, and says so.
TEST_F(SimRun, ControlCWhileGnuplotDrawsIsAnInterruptedRun) {
  fs::create_directories(dir / "tmp");
  // As Ctrl-C does: the signal to the program and to gnuplot, which dies of it.
  writeGnuplot(dir / "bin", "kill -INT $PPID; kill -INT $$; sleep 5");
  const ProgramRun ran = runProgram({"--synthetic", "--ops", "500", "--png", path("h.png"), "--summary-json",
                                     path("s.json"), "--set", "Datafile Path=" + path("h.dat")},
                                    (dir / "tmp").string(), (dir / "bin").string(), 0);
  EXPECT_EQ(ran.exitStatus, 130) << ran.err;
  EXPECT_TRUE(contains(ran.err,
                       "trelvane-sim: interrupted while gnuplot drew the PNGs: what it had not drawn whole "
                       "by then is not in place; the reports are kept\n"))
      << ran.err;
  const std::string json = fileText(path("s.json"));
  EXPECT_TRUE(contains(json, "\"exitStatus\": 130,")) << json;
  EXPECT_TRUE(contains(json, "\"interrupted\": true,\n  \"interruptedBy\": \"SIGINT\",")) << json;
  EXPECT_FALSE(fs::exists(path("h.png")));
  EXPECT_FALSE(fs::exists(path("h.exceedance.png")));
}

// Too few file descriptors to start a plotter: said so, and the plotter's folder still goes. One
// drive, whose report holds two descriptors (its data file's lock and the file it writes) and
// leaves none for the plotter's start.
TEST_F(SimRun, RunningOutOfFileDescriptorsIsSaidAndLeavesNoPlotterFolder) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's run-time in the program needs files of its own, which 5 file descriptors leave no "
                  "room for";
#endif
  fs::create_directories(dir / "tmp");
  const ProgramRun ran =
      runProgram({"--synthetic", "--drives", "1", "--ops", "500", "--set", "Datafile Path=" + path("h.dat")},
                 (dir / "tmp").string(), "", 0, 5);
  EXPECT_EQ(ran.exitStatus, sim::kCallbackFailed) << ran.err;
  EXPECT_TRUE(contains(ran.err,
                       "; the process ran out of file descriptors: it is allowed only 5 files open at once "
                       "(ulimit -n), too few for a plotter's start beside the files it holds; allow it more, "
                       "e.g. ulimit -n 1024\n"))
      << ran.err;
  EXPECT_FALSE(contains(ran.err, "install gnuplot")) << ran.err;
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}
#endif

}  // namespace
