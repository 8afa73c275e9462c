#include "sim/drives/drive_tests.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>
#include <system_error>

#include "sim/command_line/sim_options.h"
#include "sim/command_sources/ramp.h"
#include "sim/drives/test_phases.h"
#include "sim/os/console.h"
#include "sim/os/host_clock.h"
#include "sim/os/thread_times.h"

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(Clock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

}  // namespace

// A line on a terminal that shows how far the tests are, redrawn in place; cleared before any
// other message, the agent's messages from the drives' threads included.
class Drives::Progress {
 public:
  // A test that lasts its --runtime has no count of commands to show a share of.
  static constexpr std::uint64_t kUnknownTotal = kUntilRuntimeEnds;
  Progress(std::FILE* err, bool shown) : err_(err), shown_(shown && isTerminal(err)) {}
  void start(std::uint64_t perDrive, std::size_t drives) {
    std::lock_guard<std::mutex> lock(mutex_);
    total_ = perDrive > kUnknownTotal / std::max<std::size_t>(drives, 1) ? kUnknownTotal : perDrive * drives;
  }
  void update(std::uint64_t done, Clock::duration elapsed) {
    // Only a run that lasts is worth a progress line.
    if (!shown_ || elapsed < std::chrono::seconds(1)) return;
    std::lock_guard<std::mutex> lock(mutex_);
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
    std::lock_guard<std::mutex> lock(mutex_);
    if (drawn_) std::fprintf(err_, "\r\033[K");
    drawn_ = false;
  }
  static void clearBeforeEcho(void* progress) { static_cast<Progress*>(progress)->clear(); }

 private:
  std::mutex mutex_;
  std::FILE* err_;
  std::uint64_t total_ = 0;
  bool shown_;
  bool drawn_ = false;
};

namespace {

std::string failedCall(const char* what, unsigned drive, int code) {
  return std::string(what) + " failed on drive " + std::to_string(drive + 1) + ": " + std::to_string(code);
}

// What a failed test start's code means, and what to do.
std::string testStartAdvice(int code) {
  switch (code) {
    case -1052:  // the agent's ERR_FILE_OPEN
      return ": the agent cannot open its data file for writing (its message above names it); check that the "
             "folder of \"Datafile Path\" exists and is writable, or give another --set \"Datafile Path=...\"";
    case -1002:  // the agent's ERR_NO_MEMORY
      return ": the agent ran out of memory for the drive's histograms; free some memory, or give a coarser --set "
             "\"Sampling Resolution=...\" (fewer bins)";
    default:
      return "; see the agent's messages above";
  }
}

constexpr int kAbortedStatus = -1;

// The status that the agent leaves out of its histograms whatever "Discard Errors" says.
constexpr std::uint32_t kNeverCountedStatus = 0xFFFFFFFFu;

}  // namespace

struct Drives::Drive {
  standin::HostDrive host;
  standin::HostEventLog log;
  trelvane::DriveContext context;
  void* record = nullptr;
  std::atomic<std::uint64_t> completed{0};
};

Drives::Drives(const trelvane::AgentCallbacks& callbacks, unsigned count, std::FILE* echo, std::string& error)
    : callbacks_(callbacks), progress_(std::make_unique<Progress>(echo, echo != nullptr)) {
  for (unsigned i = 0; i < count; ++i) {
    auto drive = std::make_unique<Drive>();
    drive->log.echoTo(echo, &Progress::clearBeforeEcho, progress_.get());
    drive->context.eventLog = &drive->log;
    if (const int code = callbacks.registerDrive(&drive->host)) {
      error = failedCall("drive registration", i, code) +
              (code == -1002 ? ": the agent could not allocate the drive's record; free some memory or allow this "
                               "program more (ulimit -v), or give fewer --drives"
                             : "; see the agent's messages above");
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
  // A drive's thread failed to start: the others end now, as finished tests that keep their reports.
  std::atomic<bool> abandoned{false};

  // 1: end the tests now and keep the reports; 2: abort them.
  int stopLevel() const {
    const int requested = interrupts != nullptr ? std::min(2, interrupts->count.load(std::memory_order_relaxed)) : 0;
    return abandoned.load(std::memory_order_relaxed) ? std::max(1, requested) : requested;
  }
};

// One drive's test on its own thread: its start, its commands one at a time, and its end once the
// drives before it have ended. With two views the drive's commands are two drives' for the agent,
// each started, fed and ended in view order on this thread.
void Drives::runTest(Session& session, unsigned i) {
  const unsigned sources = static_cast<unsigned>(session.sources.size());
  const unsigned views = static_cast<unsigned>(fromDue_.size());
  DriveResult& result = session.run.drives[i];
  if (rampMs_ != 0 && i < rampSources_.size() && rampSources_[i] != nullptr) {
    const std::atomic<int>* const stop = session.interrupts != nullptr ? &session.interrupts->count : nullptr;
    const RampDone ramp = rampUp(*rampSources_[i], rampMs_, stop);
    result.rampCommands = ramp.commands;
    result.rampSeconds = ramp.seconds;
  }
  bool anyStarted = false;
  for (unsigned v = 0; v < views; ++v) {
    const unsigned r = i + v * sources;
    Drive& drive = *drives_[r];
    DriveResult& own = session.run.drives[r];
    const int started = callbacks_.onTestStart(&drive.context, session.configRecord, drive.record);
    own.testStarted = started == 0;
    if (started != 0) own.failure = failedCall("test start", r, started) + testStartAdvice(started);
    anyStarted = anyStarted || started == 0;
  }
  session.phases.started();
  const ThreadTimes before = currentThreadTimes();
  const Clock::time_point begin = Clock::now();
  int endStatus = anyStarted ? feedCommands(session, i) : session.testStatus;
  result.seconds = secondsOf(Clock::now() - begin);
  const ThreadTimes after = currentThreadTimes();
  result.userSeconds = after.userSeconds - before.userSeconds;
  result.systemSeconds = after.systemSeconds - before.systemSeconds;
  result.io = session.sources[i]->tally();
  // The other views' drives had the same commands. Member by member: the main thread sets
  // whether the thread started while this one runs.
  for (unsigned v = 1; v < views; ++v) {
    DriveResult& own = session.run.drives[i + v * sources];
    own.issued = result.issued;
    own.failed = result.failed;
    own.failedCounted = result.failedCounted;
    own.neverCounted = result.neverCounted;
    own.seconds = result.seconds;
    own.reads = result.reads;
    own.writes = result.writes;
    own.userSeconds = result.userSeconds;
    own.systemSeconds = result.systemSeconds;
    own.rampCommands = result.rampCommands;
    own.rampSeconds = result.rampSeconds;
    own.io = result.io;
  }
  session.phases.fed();
  session.phases.waitToEnd(i);
  const bool aborting = session.stopLevel() >= 2 && endStatus == 0;
  if (aborting) endStatus = kAbortedStatus;
  for (unsigned v = 0; v < views; ++v) {
    const unsigned r = i + v * sources;
    Drive& drive = *drives_[r];
    DriveResult& own = session.run.drives[r];
    const int status = own.testStarted ? endStatus : session.testStatus;
    own.aborted = aborting && own.testStarted;
    if (own.testStarted) {
      callbacks_.onTestEnd(&drive.context, session.configRecord, drive.record, status);
      own.testEnded = true;
    }
    own.testStatus = status;
  }
  session.phases.ended();
}

// The drive's commands handed to the agent until its source has no more, a stop request ends the
// test or a command fails; the status the test then ends with.
int Drives::feedCommands(Session& session, unsigned i) {
  constexpr unsigned kMostViews = 2;
  const unsigned sources = static_cast<unsigned>(session.sources.size());
  const unsigned views = std::min<unsigned>(kMostViews, static_cast<unsigned>(fromDue_.size()));
  DriveResult& result = session.run.drives[i];
  CommandSource& source = *session.sources[i];
  struct View {
    Drive* drive;
    unsigned int* tag;
    unsigned int* status;
    unsigned int* isRead;
    bool fromDue;
    bool started;
    FioLatency* fio;  // null: none kept
  };
  View view[kMostViews] = {};
  for (unsigned v = 0; v < views; ++v) {
    const unsigned r = i + v * sources;
    Drive& drive = *drives_[r];
    view[v] = {&drive,
               &drive.host.variable("LastTagID"),
               &drive.host.variable("LastStatusByte"),
               &drive.host.variable("ReadDataIsValid"),
               fromDue_[v],
               session.run.drives[r].testStarted,
               r < session.run.fioLatency.size() ? &session.run.fioLatency[r] : nullptr};
  }
  const double nsPerTick = 1e9 / static_cast<double>(counterFrequency());
  Drive& first = *drives_[i];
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
      if (command.isRead) {
        ++result.reads;
      } else {
        ++result.writes;
      }
      if (command.status != 0) {
        ++result.failed;
        result.failedCounted += op > kWarmUpOps ? 1 : 0;
        result.neverCounted += op > kWarmUpOps && command.status == kNeverCountedStatus ? 1 : 0;
      }
      for (unsigned v = 0; v < views; ++v) {
        const View& to = view[v];
        if (!to.started) continue;
        *to.tag = static_cast<unsigned int>(op);
        *to.status = command.status;
        *to.isRead = command.isRead ? 1u : 0u;
        to.drive->context.opCount = op;
        to.drive->context.commandTicks = to.fromDue ? command.fromDueTicks : command.ticks;
        if (const int code = callbacks_.onCommandComplete(&to.drive->context, session.configRecord, to.drive->record)) {
          const unsigned r = i + v * sources;
          session.run.drives[r].failure =
              failedCall("command completion", r, code) + " (operation " + std::to_string(op) + ")";
          result.issued = op;
          first.completed.store(op, std::memory_order_relaxed);
          return code;  // the test stops here and ends as failed, the agent not having counted it
        }
        // As the agent counts: past the warm-up, and a failed command only as "Discard Errors" allows.
        if (to.fio != nullptr && op > kWarmUpOps &&
            (command.status == 0 || (!discardErrors_ && command.status != kNeverCountedStatus))) {
          const double ns = static_cast<double>(to.drive->context.commandTicks) * nsPerTick;
          (command.isRead ? to.fio->reads : to.fio->writes).add(static_cast<std::uint64_t>(ns));
        }
      }
    }
    first.completed.store(op, std::memory_order_relaxed);
  }
  result.issued = op;
  return session.testStatus;
}

// One thread per drive, until one cannot start; the threads started.
std::vector<std::thread> Drives::startThreads(Session& session, const ThreadStarter& startThread) {
  const unsigned count = static_cast<unsigned>(session.sources.size());
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < count; ++i) {
    try {
      threads.push_back(startThread([this, &session, i] { runTest(session, i); }));
      for (std::size_t r = i; r < drives_.size(); r += count) session.run.drives[r].threadStarted = true;
    } catch (const std::system_error& error) {
      session.run.threadFailure = "cannot start the thread of drive " + std::to_string(i + 1) + " of " +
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

namespace {

// What a stop request does, said once for each as it is noticed (after the progress line is
// cleared): `ending` tells a request that came while the reports were being written.
void announceStop(int level, int& noticed, bool ending, std::FILE* err) {
  for (int said = noticed + 1; said <= level; ++said) {
    if (said == 1) {
      std::fputs(ending ? "trelvane-sim: interrupted while the reports were written: each test that has not ended "
                          "ends now and keeps its report; interrupt again to abort without a report\n"
                        : "trelvane-sim: interrupted: every drive's test ends now and keeps its report; interrupt "
                          "again to abort without a report\n",
                 err);
    } else {
      std::fputs("trelvane-sim: interrupted again: the tests that have not ended end without a report\n", err);
    }
  }
  if (level > noticed) std::fflush(err);
  noticed = std::max(noticed, level);
}

}  // namespace

// The main thread while the drives feed their commands: the line that says the tests run, what a
// stop request does, and the progress line. The stop requests said, as `noticed`.
int Drives::watch(Session& session, unsigned started, std::uint64_t commandsPerDrive, std::FILE* err) {
  const Clock::time_point begin = Clock::now();
  Progress& progress = *progress_;
  progress.start(commandsPerDrive, drives_.size());
  bool announced = false;
  int noticed = 0;
  const bool stopsSaid = session.run.threadFailure.empty();
  for (bool fed = false; !fed;) {
    fed = session.phases.waitFed(std::chrono::milliseconds(100));
    if (!announced && session.phases.waitStarted(std::chrono::milliseconds(0))) {
      progress.clear();
      std::fprintf(err, "trelvane-sim: the tests run on %u drive%s; Ctrl-C ends them and keeps the reports\n", started,
                   started == 1 ? "" : "s");
      std::fflush(err);
      announced = true;
    }
    // Also once the drives are done, since a stop request ends them at once.
    if (stopsSaid && session.stopLevel() > noticed) {
      progress.clear();
      announceStop(session.stopLevel(), noticed, false, err);
    }
    if (fed) break;
    std::uint64_t done = 0;
    for (unsigned i = 0; i < started; ++i) done += drives_[i]->completed.load(std::memory_order_relaxed);
    progress.update(done, Clock::now() - begin);
  }
  progress.clear();
  std::fflush(err);
  return stopsSaid ? noticed : 2;
}

TestsRun Drives::runTests(void* configRecord, std::vector<std::unique_ptr<CommandSource>>& sources, int testStatus,
                          std::uint64_t commandsPerDrive, const Interrupts* interrupts,
                          const ThreadStarter& startThread, std::FILE* err) {
  const unsigned count = static_cast<unsigned>(drives_.size());
  TestsRun run;
  run.drives.resize(count);
  if (fioTally_) run.fioLatency.resize(count);
  Session session{configRecord, sources, testStatus,
                  interrupts,   run,     TestPhases(static_cast<unsigned>(sources.size()))};
  const std::time_t now = std::time(nullptr);
  if (const std::tm* utc = std::gmtime(&now)) {
    char text[32];
    if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc) > 0) run.startTime = text;
  }
  const Clock::time_point begin = Clock::now();
  std::vector<std::thread> threads = startThreads(session, startThread);
  int noticed = watch(session, static_cast<unsigned>(threads.size()), commandsPerDrive, err);
  session.phases.allowEnds();
  for (std::thread& thread : threads) thread.join();
  run.seconds = secondsOf(Clock::now() - begin);
  run.stopLevel = session.stopLevel();
  announceStop(run.stopLevel, noticed, true, err);
  if (interrupts != nullptr) {
    run.signal = interrupts->signal.load();
    run.firstSignal = interrupts->first.load();
  }
  for (unsigned i = 0; i < count; ++i) run.drives[i].log = drives_[i]->log.messages();
  return run;
}

}  // namespace sim
