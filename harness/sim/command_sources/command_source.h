// Where a drive's completed commands come from: seeded times (synthetic.h), real reads and
// writes (real_io.h), or a recorded trace (trace/trace_replay.h), each behind one interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

struct Command {
  std::uint64_t ticks;
  std::uint32_t status;  // "LastStatusByte": 0, or the command's failure
  bool isRead;
  std::uint64_t atMs = 0;  // a replayed trace's time stamp of the command, when its lines carry one
  // With --rate-iops, from the command's due time to its completion (its start was that or later);
  // 0 where it had none.
  std::uint64_t fromDueTicks = 0;
};

// How late the commands of a rate-limited drive started against their due times.
struct Lateness {
  std::uint64_t started = 0;  // commands started under the rate
  std::uint64_t totalNs = 0;  // their lateness added up
  std::uint64_t maxNs = 0;
  std::uint64_t lateOneMs = 0;  // started 1 ms or more after they were due
  std::uint64_t lastNs = 0;     // how late the last one started
  std::uint64_t dueSpanNs = 0;  // from the first one's due time to the last one's
  // A command due `dueNs` after the first started `lateNs` late.
  void add(std::uint64_t lateNs, std::uint64_t dueNs = 0) {
    ++started;
    totalNs += lateNs;
    if (lateNs > maxNs) maxNs = lateNs;
    if (lateNs >= 1000000) ++lateOneMs;
    lastNs = lateNs;
    dueSpanNs = dueNs;
  }
};

// Whether a drive's test reached the steady state that --steady-state asks for, and when.
struct SteadyStateReached {
  bool asked = false;
  bool attained = false;
  std::uint64_t rounds = 0;      // rounds of 1 s measured, from --ss-ramp into the test
  double atSeconds = 0;          // when attained: from the test's start to the end of the window
  std::uint64_t firstRound = 0;  // the window's first round, from 0
  double iops = 0;               // the window's mean IOPS and p99.9 (ms, of every command there)
  double p99_9Ms = 0;
};

// What the real reads and writes of one drive did beyond their times.
struct IoTally {
  std::uint64_t bytes = 0;      // moved by the commands that succeeded
  std::uint64_t readBytes = 0;  // of them, by reads
  std::uint64_t failed = 0;     // short or failed transfers
  int firstErrno = 0;           // the system error code of the first failed one
  bool firstShort = false;      // the first failed one moved too few bytes
  std::uint64_t firstFailedOp = 0;
  Lateness lateness;  // with --rate-iops: how late the commands started
  SteadyStateReached steadyState;
};

// A drive's commands, in batches so that the per-command path stays a plain loop.
class CommandSource {
 public:
  virtual ~CommandSource() = default;
  // Fills up to `capacity` commands; 0 once the drive's test has no more.
  virtual std::size_t next(Command* commands, std::size_t capacity) = 0;
  virtual IoTally tally() const { return {}; }
  // Issues no more commands: next() then hands over only those already in flight, and then 0.
  // Whether any are in flight.
  virtual bool stopIssuing() { return false; }
  // The commands handed over from here on are the test's, after a ramp: the count of commands
  // and the tally start again (those still in flight are the test's first).
  virtual void beginTest() {}
};

}  // namespace sim
