#include "sim/drives/drive_tests.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "sim/command_line/sim_options.h"
#include "sim/drives/test_phases.h"
#include "sim/os/console.h"

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(Clock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

// A line on a terminal that shows how far the tests are, redrawn in place; cleared before any
// other message.
class Progress {
 public:
  // A test that lasts its --runtime has no count of commands to show a share of.
  static constexpr std::uint64_t kUnknownTotal = kUntilRuntimeEnds;
  Progress(std::FILE* err, std::uint64_t perDrive, std::size_t drives)
      : err_(err),
        total_(perDrive > kUnknownTotal / std::max<std::size_t>(drives, 1) ? kUnknownTotal : perDrive * drives),
        shown_(isTerminal(err)) {}
  void update(std::uint64_t done, Clock::duration elapsed) {
    // Only a run that lasts is worth a progress line.
    if (!shown_ || elapsed < std::chrono::seconds(1)) return;
    const double seconds = secondsOf(elapsed);
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    if (total_ == kUnknownTotal) {
      std::fprintf(err_, "\r\033[K%llu commands, %.0f commands/s", static_cast<unsigned long long>(done), rate);
    } else {
      std::fprintf(err_, "\r\033[K%llu of %llu commands (%llu%%), %.0f commands/s",
                   static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_),
                   static_cast<unsigned long long>(total_ == 0 ? 100 : done * 100 / total_), rate);
    }
    std::fflush(err_);
    drawn_ = true;
  }
  void clear() {
    if (drawn_) std::fprintf(err_, "\r\033[K");
    drawn_ = false;
  }

 private:
  std::FILE* err_;
  std::uint64_t total_;
  bool shown_;
  bool drawn_ = false;
};

std::string failedCall(const char* what, unsigned drive, int code) {
  return std::string(what) + " failed on drive " + std::to_string(drive) + ": " + std::to_string(code);
}

constexpr int kAbortedStatus = -1;

}  // namespace

struct Drives::Drive {
  standin::HostDrive host;
  standin::HostEventLog log;
  trelvane::DriveContext context;
  void* record = nullptr;
  std::atomic<std::uint64_t> completed{0};
};

Drives::Drives(const trelvane::AgentCallbacks& callbacks, unsigned count, std::FILE* echo, std::string& error)
    : callbacks_(callbacks) {
  for (unsigned i = 0; i < count; ++i) {
    auto drive = std::make_unique<Drive>();
    drive->log.echoTo(echo);
    drive->context.eventLog = &drive->log;
    if (const int code = callbacks.registerDrive(&drive->host)) {
      error = failedCall("drive registration", i, code);
      return;
    }
    drive->record = drive->host.driveData();
    drives_.push_back(std::move(drive));
  }
}

Drives::~Drives() {
  for (const auto& drive : drives_) callbacks_.releaseDrive(drive->record);
}

// What the drives' threads and the main thread share while the tests run.
struct Drives::Session {
  void* configRecord;
  std::vector<std::unique_ptr<CommandSource>>& sources;
  int testStatus;
  const Interrupts* interrupts;
  TestsRun& run;
  TestPhases phases;
  std::atomic<bool> abandoned{false};  // a drive's thread failed to start: the others end at once

  // 1: end the tests now and keep the reports; 2: abort them.
  int stopLevel() const {
    if (abandoned.load(std::memory_order_relaxed)) return 2;
    return interrupts != nullptr ? std::min(2, interrupts->count.load(std::memory_order_relaxed)) : 0;
  }
};

// One drive's test on its own thread: its start, its commands one at a time, and its end once the
// drives before it have ended.
void Drives::runTest(Session& session, unsigned i) {
  Drive& drive = *drives_[i];
  DriveResult& result = session.run.drives[i];
  trelvane::DriveContext& context = drive.context;
  const int started = callbacks_.onTestStart(&context, session.configRecord, drive.record);
  result.testStarted = started == 0;
  if (started != 0) result.failure = failedCall("test start", i, started);
  session.phases.started();
  const Clock::time_point begin = Clock::now();
  int endStatus = started == 0 ? feedCommands(session, i) : session.testStatus;
  result.seconds = secondsOf(Clock::now() - begin);
  result.io = session.sources[i]->tally();
  session.phases.fed();
  session.phases.waitToEnd(i);
  if (session.stopLevel() >= 2 && endStatus == 0) endStatus = kAbortedStatus;
  if (started == 0) {
    callbacks_.onTestEnd(&context, session.configRecord, drive.record, endStatus);
    result.testEnded = true;
  }
  result.testStatus = endStatus;
  session.phases.ended();
}

// The drive's commands handed to the agent until its source has no more, a stop request ends the
// test or a command fails; the status the test then ends with.
int Drives::feedCommands(Session& session, unsigned i) {
  Drive& drive = *drives_[i];
  DriveResult& result = session.run.drives[i];
  CommandSource& source = *session.sources[i];
  trelvane::DriveContext& context = drive.context;
  unsigned int& tag = drive.host.variable("LastTagID");
  unsigned int& status = drive.host.variable("LastStatusByte");
  unsigned int& isRead = drive.host.variable("ReadDataIsValid");
  std::uint64_t op = 0;
  Command batch[256];
  for (;;) {
    // A stop request ends the test, though only past the warm-up: a report needs one.
    const int level = session.stopLevel();
    if (level >= 2 || (level == 1 && op > kWarmUpOps)) break;
    const std::size_t n = source.next(batch, sizeof batch / sizeof batch[0]);
    if (n == 0) break;
    for (std::size_t k = 0; k < n; ++k) {
      const Command& command = batch[k];
      ++op;
      tag = static_cast<unsigned int>(op);
      status = command.status;
      isRead = command.isRead ? 1u : 0u;
      context.opCount = op;
      context.commandTicks = command.ticks;
      if (command.status != 0) {
        ++result.failed;
        result.failedCounted += op > kWarmUpOps ? 1 : 0;
      }
      if (const int code = callbacks_.onCommandComplete(&context, session.configRecord, drive.record)) {
        result.failure = failedCall("command completion", i, code) + " (operation " + std::to_string(op) + ")";
        result.issued = op;
        drive.completed.store(op, std::memory_order_relaxed);
        return code;  // the test stops here and ends as failed
      }
    }
    drive.completed.store(op, std::memory_order_relaxed);
  }
  result.issued = op;
  return session.testStatus;
}

// One thread per drive, until one cannot start; the threads started.
std::vector<std::thread> Drives::startThreads(Session& session, const ThreadStarter& startThread) {
  const unsigned count = static_cast<unsigned>(drives_.size());
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < count; ++i) {
    try {
      threads.push_back(startThread([this, &session, i] { runTest(session, i); }));
      session.run.drives[i].threadStarted = true;
    } catch (const std::system_error& error) {
      session.run.threadFailure = "cannot start the thread of drive " + std::to_string(i) + " of " +
                                  std::to_string(count) + ": " + error.what() + "; give fewer --drives, or allow " +
                                  "this program more processes (ulimit -u) or memory (ulimit -v)";
      session.abandoned.store(true);
      session.phases.startedOnly(i);
      break;
    }
  }
  // The drives that never started count as done, for the phases and the progress line alike.
  for (unsigned i = static_cast<unsigned>(threads.size()); i < count; ++i) session.phases.fed();
  return threads;
}

// The main thread while the drives feed their commands: the line that says the tests run, what a
// stop request does, and the progress line.
void Drives::watch(Session& session, unsigned started, std::uint64_t commandsPerDrive, std::FILE* err) {
  const Clock::time_point begin = Clock::now();
  Progress progress(err, commandsPerDrive, drives_.size());
  bool announced = false;
  int noticed = 0;
  while (!session.phases.waitFed(std::chrono::milliseconds(100))) {
    if (!announced && session.phases.waitStarted(std::chrono::milliseconds(0))) {
      std::fprintf(err, "trelvane-sim: the tests run on %u drive%s; Ctrl-C ends them and keeps the reports\n",
                   started, started == 1 ? "" : "s");
      std::fflush(err);
      announced = true;
    }
    const int level = session.stopLevel();
    if (level > noticed && session.run.threadFailure.empty()) {
      progress.clear();
      std::fputs(level == 1 ? "trelvane-sim: interrupted: every drive's test ends now and keeps its report; "
                              "interrupt again to abort without a report\n"
                            : "trelvane-sim: interrupted again: the tests end without a report\n",
                 err);
      std::fflush(err);
      noticed = level;
    }
    std::uint64_t done = 0;
    for (unsigned i = 0; i < started; ++i) done += drives_[i]->completed.load(std::memory_order_relaxed);
    progress.update(done, Clock::now() - begin);
  }
  progress.clear();
  std::fflush(err);
}

TestsRun Drives::runTests(void* configRecord, std::vector<std::unique_ptr<CommandSource>>& sources, int testStatus,
                          std::uint64_t commandsPerDrive, const Interrupts* interrupts,
                          const ThreadStarter& startThread, std::FILE* err) {
  const unsigned count = static_cast<unsigned>(drives_.size());
  TestsRun run;
  run.drives.resize(count);
  Session session{configRecord, sources, testStatus, interrupts, run, TestPhases(count)};
  const Clock::time_point begin = Clock::now();
  std::vector<std::thread> threads = startThreads(session, startThread);
  watch(session, static_cast<unsigned>(threads.size()), commandsPerDrive, err);
  session.phases.allowEnds();
  for (std::thread& thread : threads) thread.join();
  run.seconds = secondsOf(Clock::now() - begin);
  run.stopLevel = session.stopLevel();
  if (interrupts != nullptr) run.signal = interrupts->signal.load();
  for (unsigned i = 0; i < count; ++i) run.drives[i].log = drives_[i]->log.messages();
  return run;
}

}  // namespace sim
