// Stop requests and a drive thread that cannot start, through the run's core; then the program
// itself in a child process, its standard error read as it comes: Ctrl-C, and a trace that would
// make it wait.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "file_text.h"
#include "sim/run.h"
#include "sim_run_fixture.h"

namespace {

TEST_F(SimRun, AStopRequestEndsTheTestsAsFinishedAndASecondAbortsThem) {
  struct Case {
    int requests;
    bool reported;
  };
  for (const Case c : {Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(c.requests);
    sim::Interrupts interrupts;
    sim::RunEnvironment environment;
    environment.interrupts = &interrupts;
    // The requests come once the set-up is done, as the drives' threads start.
    environment.startThread = [&](std::function<void()> body) {
      interrupts.signal = 15;
      interrupts.count = c.requests;
      return std::thread(std::move(body));
    };
    const std::string data = path("h" + std::to_string(c.requests) + ".dat");
    const Ran ran = run({"--synthetic", "--ops", "1000000000000", "--set", "Datafile Path=" + data},
                        HISTOGRAM_MODULE_PATH, environment);
    EXPECT_EQ(ran.exitCode, 143) << ran.err;
    EXPECT_EQ(contains(ran.err, "[INFO] Histogram Output Logged To: " + data + "\n"), c.reported) << ran.err;
    // Said, though the drives stop at once.
    EXPECT_TRUE(contains(ran.err,
                         "trelvane-sim: interrupted: every drive's test ends now and keeps its report; "
                         "interrupt again to abort without a report\n"))
        << ran.err;
    EXPECT_EQ(contains(ran.err,
                       "trelvane-sim: interrupted again: the tests that have not ended end without a "
                       "report\n"),
              c.requests == 2)
        << ran.err;
    EXPECT_TRUE(
        contains(ran.err, std::string("summary (synthetic; errors discarded, not counted; cut short by SIGTERM") +
                              (c.requests == 2 ? ", then aborted by a second):\n" : "):\n")))
        << ran.err;
    EXPECT_EQ(ran.out.empty(), !c.reported) << ran.out;
    // A stopped test still finishes its warm-up, so that its report has a command to count.
    if (c.reported) {
      EXPECT_NE(fileText(data), "");
    }
  }
}

// A stop request ends the pacing of --rate-iops: the rest of the warm-up goes at once, no command
// waiting for its due time (at 10 commands a second the warm-up alone would take 10 s), so none of
// them is counted as started on the schedule; the report still has its warm-up's commands.
TEST_F(SimRun, AStopRequestEndsTheRatesPacing) {
  const std::string target = write("t.bin", std::string(1u << 20, 'a'));
  for (const char* depth : {"1", "4"}) {
    SCOPED_TRACE(std::string("iodepth ") + depth);
    sim::Interrupts interrupts;
    sim::RunEnvironment environment;
    environment.interrupts = &interrupts;
    environment.startThread = [&](std::function<void()> body) {
      interrupts.signal = 2;
      interrupts.count = 1;
      return std::thread(std::move(body));
    };
    const std::string data = path(std::string("h") + depth + ".dat");
    const std::string summary = path(std::string("s") + depth + ".json");
    const Ran ran = run({"--target", target, "--region", "1M", "--ops", "1000", "--iodepth", depth, "--rate-iops", "10",
                         "--summary-json", summary, "--set", "Datafile Path=" + data},
                        HISTOGRAM_MODULE_PATH, environment);
    if (ran.exitCode == sim::kBadInput && contains(ran.err, "uses io_uring, which this system refuses")) continue;
    EXPECT_EQ(ran.exitCode, 130) << ran.err;
    EXPECT_TRUE(contains(ran.err, "[INFO] Histogram Output Logged To: " + data + "\n")) << ran.err;
    EXPECT_TRUE(contains(
        fileText(summary),
        "\"started\": 0, \"lateMeanMs\": 0.000000, \"lateMaxMs\": 0.000000, \"lateOneMsOrMore\": 0, \"kept\": true}"))
        << fileText(summary);
  }
}

// A stop request during the set-up (the trace checked, the target made) ends the run there: no
// test, and an earlier report left as it was.
TEST_F(SimRun, AStopRequestBeforeTheTestsRunsNoTestAndKeepsTheLastReport) {
  const std::string data = write("h.dat", "the last report\n");
  const std::string trace = write("t.csv", readsOf(300));
  const std::string emptyTarget = write("empty.bin", "");
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::string said;
  };
  const Case cases[] = {
      {"a trace", {"--replay", trace}, "trelvane-sim: interrupted while checking the trace " + trace},
      {"a target to make",
       {"--target", path("new.bin"), "--region", "64M"},
       "trelvane-sim: interrupted while writing the target " + path("new.bin") +
           " to 67108864 bytes; no test was run\n"},
      {"an empty target to fill",
       {"--target", emptyTarget, "--region", "64M"},
       "trelvane-sim: interrupted while writing the target " + emptyTarget + " to 67108864 bytes; no test was run\n"},
      {"seeded times", {"--synthetic"}, "trelvane-sim: interrupted before the tests started; no test was run\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Interrupts interrupts;
    interrupts.count = 1;
    interrupts.signal = 2;
    sim::RunEnvironment environment;
    environment.interrupts = &interrupts;
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--set", "Datafile Path=" + data});
    const Ran ran = run(arguments, HISTOGRAM_MODULE_PATH, environment);
    EXPECT_EQ(ran.exitCode, 130);
    EXPECT_TRUE(contains(withLf(ran.err), c.said)) << ran.err;
    EXPECT_FALSE(contains(ran.err, "Histogram")) << ran.err;  // the agent saw no test
    EXPECT_EQ(fileText(data), "the last report\n");
    EXPECT_FALSE(fs::exists(path("new.bin")));
    EXPECT_EQ(fileText(emptyTarget), "");
  }
}

TEST_F(SimRun, ADriveThreadThatCannotStartEndsTheOthersTestsAndFailsTheRun) {
  std::atomic<int> starts{0};
  sim::RunEnvironment environment;
  environment.startThread = [&](std::function<void()> body) {
    if (++starts == 3) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(body));
  };
  const Ran ran =
      run({"--synthetic", "--drives", "4", "--ops", "1000000000000", "--set", "Datafile Path=" + path("h.dat")},
          HISTOGRAM_MODULE_PATH, environment);
  EXPECT_EQ(ran.exitCode, sim::kCallbackFailed);
  EXPECT_TRUE(contains(ran.err, "trelvane-sim: cannot start the thread of drive 3 of 4: ")) << ran.err;
  EXPECT_TRUE(contains(ran.err,
                       "; give fewer --drives, or allow this program more processes (ulimit -u) or memory "
                       "(ulimit -v)\n"))
      << ran.err;
  // The drives that started end as finished tests, with their reports; no stop request is said.
  EXPECT_FALSE(contains(ran.err, "interrupt")) << ran.err;
  EXPECT_EQ(ran.out, "data file: " + path("h.dat") + "\nplot file: " + path("h.plt") +
                         "\nreport page: " + path("h.report.html") + "\ndata file: " + path("h-drive2.dat") +
                         "\nplot file: " + path("h-drive2.plt") + "\nreport page: " + path("h-drive2.report.html") +
                         "\ndrives table: " + path("h.drives.txt") + "\ndrives table json: " + path("h.drives.json") +
                         "\ndrives page: " + path("h.drives.html") + "\n");
}

#if !defined(_WIN32)
// trelvane-sim itself in a child process, its standard error read through a pipe.
struct Program {
  pid_t pid = -1;
  int err = -1;
  std::string said;  // standard error so far
};

Program startProgram(const std::vector<std::string>& arguments, const std::string& outPath) {
  int errPipe[2];
  Program program;
  if (pipe(errPipe) != 0) return program;
  std::vector<std::string> all{SIM_PROGRAM_PATH, "--agent", HISTOGRAM_MODULE_PATH};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  program.pid = fork();
  if (program.pid == 0) {
    dup2(errPipe[1], STDERR_FILENO);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    execv(SIM_PROGRAM_PATH, argv.data());
    _exit(127);
  }
  close(errPipe[1]);
  program.err = errPipe[0];
  return program;
}

// Reads standard error until it holds `mark` (true) or ends (false).
bool readUntil(Program& program, const std::string& mark) {
  char chunk[4096];
  while (!contains(program.said, mark)) {
    const ssize_t got = ::read(program.err, chunk, sizeof chunk);
    if (got <= 0) return false;
    program.said.append(chunk, static_cast<std::size_t>(got));
  }
  return true;
}

// The program's exit status once it ends, reading the rest of standard error. A generous bound
// (a minute) only keeps a hung program from hanging the suite: it is then killed, and the status
// is -1.
int finish(Program& program) {
  const int flags = fcntl(program.err, F_GETFL);
  fcntl(program.err, F_SETFL, flags | O_NONBLOCK);
  char chunk[4096];
  int status = 0;
  for (int waited = 0;; ++waited) {
    for (ssize_t got; (got = ::read(program.err, chunk, sizeof chunk)) > 0;) {
      program.said.append(chunk, static_cast<std::size_t>(got));
    }
    const pid_t ended = waitpid(program.pid, &status, WNOHANG);
    if (ended == program.pid) break;
    if (waited == 6000) {
      kill(program.pid, SIGKILL);
      waitpid(program.pid, &status, 0);
      close(program.err);
      return -1;
    }
    usleep(10000);
  }
  for (ssize_t got; (got = ::read(program.err, chunk, sizeof chunk)) > 0;)
    program.said.append(chunk, static_cast<std::size_t>(got));
  close(program.err);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A FIFO with no writer as the trace is refused at once, not waited on.
TEST_F(SimRun, AFifoTraceIsRefusedWithoutWaitingForAWriter) {
  const std::string fifo = path("trace.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string data = write("h.dat", "the last report\n");
  Program program = startProgram({"--replay", fifo, "--set", "Datafile Path=" + data}, path("out.txt"));
  ASSERT_GT(program.pid, 0);
  const int status = finish(program);
  EXPECT_EQ(status, sim::kBadInput) << program.said;
  EXPECT_EQ(program.said, "trelvane-sim: the trace " + fifo +
                              " is not a regular file; give a trace file to --replay "
                              "(it is read twice); no test was run\n");
  EXPECT_EQ(fileText(data), "the last report\n");
}

// Ctrl-C while a large target is being written stops the writing and the run, with no test: the
// last report stays as it was.
TEST_F(SimRun, ControlCWhileTheTargetIsMadeStopsTheRunAndKeepsTheLastReport) {
  const std::string data = write("h.dat", "the last report\n");
  const std::string target = path("new.bin");
  Program program =
      startProgram({"--target", target, "--region", "1G", "--set", "Datafile Path=" + data}, path("out.txt"));
  ASSERT_GT(program.pid, 0);
  ASSERT_TRUE(readUntil(program, "Ctrl-C stops it\n")) << program.said;
  EXPECT_TRUE(contains(program.said, "trelvane-sim: writing the target " + target +
                                         " to 1073741824 bytes before the test; Ctrl-C stops it\n"))
      << program.said;
  kill(program.pid, SIGINT);
  EXPECT_EQ(finish(program), 130) << program.said;
  // Stopped while writing, the target it began is removed; had it been written already, the run
  // stops before the tests all the same.
  const bool whileWriting = contains(program.said, "trelvane-sim: interrupted while writing the target " + target +
                                                       " to 1073741824 bytes; no test was run\n");
  EXPECT_TRUE(whileWriting ||
              contains(program.said, "trelvane-sim: interrupted before the tests started; no test was run\n"))
      << program.said;
  if (whileWriting) {
    EXPECT_FALSE(fs::exists(target));
  }
  EXPECT_FALSE(contains(program.said, "Histogram")) << program.said;
  EXPECT_EQ(fileText(data), "the last report\n");
  EXPECT_EQ(fileText(path("out.txt")), "");
}

// trelvane-sim itself, as a script would run it.
TEST_F(SimRun, ControlCOnTheProgramKeepsTheReport) {
  const std::string data = path("h.dat");
  int errPipe[2];
  ASSERT_EQ(pipe(errPipe), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(errPipe[1], STDERR_FILENO);
    const int out = open(path("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    execl(SIM_PROGRAM_PATH, SIM_PROGRAM_PATH, "--agent", HISTOGRAM_MODULE_PATH, "--synthetic", "--drives", "2", "--ops",
          "1000000000000", "--long-percent", "0", "--set", ("Datafile Path=" + data).c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(errPipe[1]);
  // Signalled only once the tests run.
  std::string err;
  char chunk[4096];
  bool ready = false;
  for (ssize_t got; !ready && (got = ::read(errPipe[0], chunk, sizeof chunk)) > 0;) {
    err.append(chunk, static_cast<std::size_t>(got));
    ready = contains(err, "Ctrl-C ends them and keeps the reports\n");
  }
  ASSERT_TRUE(ready) << err;
  kill(child, SIGINT);
  for (ssize_t got; (got = ::read(errPipe[0], chunk, sizeof chunk)) > 0;)
    err.append(chunk, static_cast<std::size_t>(got));
  close(errPipe[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << err;
  EXPECT_EQ(WEXITSTATUS(status), 130) << err;
  EXPECT_TRUE(contains(err, "[INFO] Histogram Output Logged To: " + data + "\n")) << err;
  EXPECT_TRUE(contains(err, "summary (synthetic;")) << err;
  EXPECT_NE(fileText(data), "");
  const std::string out = fileText(path("out.txt"));
  const std::string paths =
      "data file: " + data + "\nplot file: " + path("h.plt") + "\nreport page: " + path("h.report.html") +
      "\ndata file: " + path("h-drive2.dat") + "\nplot file: " + path("h-drive2.plt") +
      "\nreport page: " + path("h-drive2.report.html") + "\ndrives table: " + path("h.drives.txt") +
      "\ndrives table json: " + path("h.drives.json") + "\ndrives page: " + path("h.drives.html") + "\n";
  EXPECT_EQ(out.substr(out.size() - std::min(out.size(), paths.size())), paths) << out;
}

#endif

}  // namespace
