// The drives and their tests: registration with the agent, one thread per drive feeding it the
// drive's commands, the progress line, and the way a stop request ends the tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/agent_callbacks.h"
#include "host/standin_host.h"
#include "sim/command_sources/command_source.h"
#include "sim/drives/fio_latency.h"
#include "sim/os/console.h"

namespace sim {

// Starts a drive's thread; throws std::system_error when it cannot, as std::thread does.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;

// The commands the agent counts only after: the first 100 of a test are its warm-up.
constexpr std::uint64_t kWarmUpOps = 100;

// What one drive's test did.
struct DriveResult {
  bool threadStarted = false;
  bool testStarted = false;         // onTestStart returned 0
  bool testEnded = false;           // onTestEnd was called
  int testStatus = 0;               // the status the test ended with
  std::uint64_t issued = 0;         // commands handed to the agent
  std::uint64_t failed = 0;         // of them with a non-zero status
  std::uint64_t failedCounted = 0;  // of those, past the warm-up
  std::uint64_t neverCounted = 0;   // of those, with status 0xFFFFFFFF: the agent never counts one,
                                    // whatever "Discard Errors" says
  bool aborted = false;             // a second stop request ended its test without a report
  double seconds = 0;               // from the first command to the last
  std::uint64_t reads = 0;          // of the commands handed to the agent, reads
  std::uint64_t writes = 0;         // and writes
  double userSeconds = 0;           // the processor time the drive's thread took for its test's
  double systemSeconds = 0;         // commands, in user mode and in the kernel
  std::uint64_t rampCommands = 0;   // completed in the ramp before the test, not handed over
  double rampSeconds = 0;
  std::string failure;  // a callback that failed, and how
  IoTally io;
  std::vector<standin::LogMessage> log;  // the drive's event log
};

struct TestsRun {
  std::vector<DriveResult> drives;
  std::string threadFailure;  // a drive's thread that could not start
  int stopLevel = 0;          // 1: ended early on request, 2: aborted
  int signal = 0;             // the signal that asked last, when one did
  int firstSignal = 0;        // the one that asked first: it cut the tests short
  double seconds = 0;         // the whole stage
  std::string startTime;      // when the tests started, UTC: "2027-01-03T02:47:14Z"
  // By drive, when asked for: the times each drive's report counted, in fio's layout.
  std::vector<FioLatency> fioLatency;
};

// The drives registered with the agent, released (in drive order) with this object.
class Drives {
 public:
  // Registers `count` drives; on a failure the ones registered stay, and `error` says which failed.
  Drives(const trelvane::AgentCallbacks& callbacks, unsigned count, std::FILE* echo, std::string& error);
  ~Drives();
  Drives(const Drives&) = delete;
  Drives& operator=(const Drives&) = delete;

  // Runs one test per drive, each on its own thread with its source's commands; the tests start
  // together and end one at a time in drive order. `testStatus` is the status a finished test
  // ends with.
  // `commandsPerDrive` is for the progress line only.
  // Before its test each drive runs `sources[i]` (its source of commands, unwrapped by a test's
  // own limits) for `rampMs`, its commands handed to no one; 0: no ramp.
  void rampFirst(std::vector<CommandSource*> sources, std::uint64_t rampMs) {
    rampSources_ = std::move(sources);
    rampMs_ = rampMs;
  }
  // How the drives registered take each source's commands: with one view each source's commands go
  // to its drive; with two (the second, say, timed from the due times), source K's go to drive K and
  // to drive N + K alike, N the sources. `fromDue[v]`: whether view v hands the agent the time from
  // each command's due time. Default: one view, from the start.
  void viewCommands(std::vector<bool> fromDue) { fromDue_ = std::move(fromDue); }
  // Keeps each drive's counted times in fio's layout (TestsRun::fioLatency), counted as the agent
  // counts them with "Discard Errors" at `discardErrors`.
  void tallyForFio(bool discardErrors) {
    fioTally_ = true;
    discardErrors_ = discardErrors;
  }

  TestsRun runTests(void* configRecord, std::vector<std::unique_ptr<CommandSource>>& sources, int testStatus,
                    std::uint64_t commandsPerDrive, const Interrupts* interrupts, const ThreadStarter& startThread,
                    std::FILE* err);

 private:
  struct Drive;
  struct Session;
  class Progress;
  void runTest(Session& session, unsigned drive);
  int feedCommands(Session& session, unsigned drive);
  std::vector<std::thread> startThreads(Session& session, const ThreadStarter& startThread);
  int watch(Session& session, unsigned started, std::uint64_t commandsPerDrive, std::FILE* err);

  const trelvane::AgentCallbacks& callbacks_;
  std::unique_ptr<Progress> progress_;  // before the drives, whose logs clear it
  std::vector<std::unique_ptr<Drive>> drives_;
  std::vector<CommandSource*> rampSources_;
  std::uint64_t rampMs_ = 0;
  std::vector<bool> fromDue_{false};
  bool fioTally_ = false;
  bool discardErrors_ = true;
};

}  // namespace sim
