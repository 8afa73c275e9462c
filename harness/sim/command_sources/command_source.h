// Where a drive's completed commands come from: seeded times (synthetic.h), real reads and
// writes (real_io.h), or a recorded trace (trace_replay.h), each behind one interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

struct Command {
  std::uint64_t ticks;
  std::uint32_t status;  // "LastStatusByte": 0, or the command's failure
  bool isRead;
  std::uint64_t atMs = 0;  // a replayed trace's time stamp of the command, when its lines carry one
};

// What the real reads and writes of one drive did beyond their times.
struct IoTally {
  std::uint64_t bytes = 0;       // moved by the commands that succeeded
  std::uint64_t failed = 0;      // short or failed transfers
  int firstErrno = 0;            // the system error code of the first failed one
  bool firstShort = false;       // the first failed one moved too few bytes
  std::uint64_t firstFailedOp = 0;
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
};

}  // namespace sim
