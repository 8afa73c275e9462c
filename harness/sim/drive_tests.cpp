#include "drive_tests.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "console.h"

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(Clock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

// The order of the tests: every drive starts before any ends, and once the progress line is
// cleared the drives end one at a time in drive order, so that a run's messages, and the drives
// table that each report rewrites, come in the same order every time.
class TestPhases {
 public:
  explicit TestPhases(unsigned drives) : drives_(drives) {}
  void started() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++started_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return started_ >= drives_; });
  }
  // The drives that could not start never will: the others stop waiting for them.
  void startedOnly(unsigned drives) {
    std::lock_guard<std::mutex> lock(mutex_);
    drives_ = drives;
    changed_.notify_all();
  }
  void fed() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++fed_;
    changed_.notify_all();
  }
  void waitToEnd(unsigned drive) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return endsAllowed_ && ended_ == drive; });
  }
  void ended() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++ended_;
    changed_.notify_all();
  }
  bool waitStarted(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return started_ >= drives_; });
  }
  bool waitFed(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return fed_ >= drives_; });
  }
  void allowEnds() {
    std::lock_guard<std::mutex> lock(mutex_);
    endsAllowed_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  unsigned drives_;
  unsigned started_ = 0;
  unsigned fed_ = 0;
  unsigned ended_ = 0;
  bool endsAllowed_ = false;
};

// A line on a terminal that shows how far the tests are, redrawn in place; cleared before any
// other message.
class Progress {
 public:
  Progress(std::FILE* err, std::uint64_t total) : err_(err), total_(total), shown_(isTerminal(err)) {}
  void update(std::uint64_t done, Clock::duration elapsed) {
    // Only a run that lasts is worth a progress line.
    if (!shown_ || elapsed < std::chrono::seconds(1)) return;
    const double seconds = secondsOf(elapsed);
    std::fprintf(err_, "\r\033[K%llu of %llu commands (%llu%%), %.0f commands/s",
                 static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_),
                 static_cast<unsigned long long>(total_ == 0 ? 100 : done * 100 / total_),
                 seconds > 0 ? static_cast<double>(done) / seconds : 0.0);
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

TestsRun Drives::runTests(void* configRecord, std::vector<std::unique_ptr<CommandSource>>& sources, int testStatus,
                          std::uint64_t commandsPerDrive, const Interrupts* interrupts,
                          const ThreadStarter& startThread, std::FILE* err) {
  const unsigned count = static_cast<unsigned>(drives_.size());
  TestsRun run;
  run.drives.resize(count);
  std::atomic<bool> abandoned{false};  // a drive's thread failed to start: the others end at once
  const auto stopLevel = [&] {
    if (abandoned.load(std::memory_order_relaxed)) return 2;
    return interrupts != nullptr ? std::min(2, interrupts->count.load(std::memory_order_relaxed)) : 0;
  };

  TestPhases phases(count);
  const auto test = [&](unsigned i) {
    Drive& drive = *drives_[i];
    DriveResult& result = run.drives[i];
    CommandSource& source = *sources[i];
    trelvane::DriveContext& context = drive.context;
    unsigned int& tag = drive.host.variable("LastTagID");
    unsigned int& status = drive.host.variable("LastStatusByte");
    unsigned int& isRead = drive.host.variable("ReadDataIsValid");

    const int started = callbacks_.onTestStart(&context, configRecord, drive.record);
    result.testStarted = started == 0;
    if (started != 0) result.failure = failedCall("test start", i, started);
    phases.started();
    int endStatus = testStatus;
    const Clock::time_point begin = Clock::now();
    std::uint64_t op = 0;
    Command batch[256];
    for (bool going = started == 0; going;) {
      // A stop request ends the test, though only past the warm-up: a report needs one.
      const int level = stopLevel();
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
        if (const int code = callbacks_.onCommandComplete(&context, configRecord, drive.record)) {
          result.failure = failedCall("command completion", i, code) + " (operation " + std::to_string(op) + ")";
          endStatus = code;  // the test stops here and ends as failed
          going = false;
          break;
        }
      }
      drive.completed.store(op, std::memory_order_relaxed);
    }
    result.seconds = secondsOf(Clock::now() - begin);
    result.issued = op;
    result.io = source.tally();
    phases.fed();
    phases.waitToEnd(i);
    if (stopLevel() >= 2 && endStatus == 0) endStatus = kAbortedStatus;
    if (started == 0) {
      callbacks_.onTestEnd(&context, configRecord, drive.record, endStatus);
      result.testEnded = true;
    }
    result.testStatus = endStatus;
    phases.ended();
  };

  const Clock::time_point begin = Clock::now();
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < count; ++i) {
    try {
      threads.push_back(startThread([&test, i] { test(i); }));
      run.drives[i].threadStarted = true;
    } catch (const std::system_error& error) {
      run.threadFailure = "cannot start the thread of drive " + std::to_string(i) + " of " + std::to_string(count) +
                          ": " + error.what() + "; give fewer --drives, or allow this program more processes " +
                          "(ulimit -u) or memory (ulimit -v)";
      abandoned.store(true);
      phases.startedOnly(i);
      break;
    }
  }
  const unsigned started = static_cast<unsigned>(threads.size());
  // The drives that never started count as done, for the phases and the progress line alike.
  for (unsigned i = started; i < count; ++i) phases.fed();

  Progress progress(err, commandsPerDrive * count);
  bool announced = false;
  int noticed = 0;
  while (!phases.waitFed(std::chrono::milliseconds(100))) {
    if (!announced && phases.waitStarted(std::chrono::milliseconds(0))) {
      std::fprintf(err, "trelvane-sim: the tests run on %u drive%s; Ctrl-C ends them and keeps the reports\n",
                   started, started == 1 ? "" : "s");
      std::fflush(err);
      announced = true;
    }
    const int level = stopLevel();
    if (level > noticed && run.threadFailure.empty()) {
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
  phases.allowEnds();
  for (std::thread& thread : threads) thread.join();
  run.seconds = secondsOf(Clock::now() - begin);
  run.stopLevel = stopLevel();
  if (interrupts != nullptr) run.signal = interrupts->signal.load();
  for (unsigned i = 0; i < count; ++i) run.drives[i].log = drives_[i]->log.messages();
  return run;
}

}  // namespace sim
