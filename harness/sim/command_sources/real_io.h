// Real reads and writes on the target, each timed with the host's counter: one drive's commands
// at random block-aligned offsets inside the region.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "sim/command_line/sim_options.h"
#include "sim/command_sources/command_source.h"
#include "sim/command_sources/synthetic.h"
#include "sim/os/target.h"

namespace sim {

struct TimedCommand {
  std::uint64_t ticks;
  std::uint32_t status;  // 0, or the system error code of a failed command (shortTransferStatus())
  bool isRead;
  bool isShort;          // fewer bytes than a block moved
  std::uint32_t bytes;   // moved
};

class DriveIo {
 public:
  DriveIo(const Target& target, std::uint64_t seed, unsigned drive, unsigned readPercent);
  ~DriveIo();
  DriveIo(const DriveIo&) = delete;
  DriveIo& operator=(const DriveIo&) = delete;

  // Empty when the drive can issue commands; else what it lacks.
  const std::string& problem() const { return problem_; }
  TimedCommand issue();

 private:
  const Target& target_;
  Random random_;
  unsigned readPercent_;
  // Aligned for unbuffered I/O: the block every write writes, then the block reads read into, so
  // that what a read brings back never becomes what the next write writes.
  unsigned char* buffer_ = nullptr;
  std::size_t readOffset_ = 0;
  std::intptr_t channel_ = -1;
  std::string problem_;
};

// A drive's commands on the target, one a call so that a stop request is seen between any two
// transfers; null with `error` set when the drive's I/O buffer or its way to the target cannot be
// had.
std::unique_ptr<CommandSource> realIoCommands(const SimOptions& options, const Target& target, unsigned drive,
                                              std::string& error);

}  // namespace sim
