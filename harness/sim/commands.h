// Where a drive's completed commands come from: seeded times, real reads and writes, or a trace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "options.h"

namespace sim {

struct Command {
  std::uint64_t ticks;
  std::uint32_t status;  // "LastStatusByte": 0, or the command's failure
  bool isRead;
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
};

class Target;
class TraceReplay;

std::unique_ptr<CommandSource> syntheticCommands(const SimOptions& options, unsigned drive, std::uint64_t frequency);
// Null with `error` set when the drive's I/O buffer or its way to the target cannot be had.
std::unique_ptr<CommandSource> realIoCommands(const SimOptions& options, const Target& target, unsigned drive,
                                              std::string& error);
std::unique_ptr<CommandSource> replayedCommands(TraceReplay& replay, unsigned drive);

}  // namespace sim
