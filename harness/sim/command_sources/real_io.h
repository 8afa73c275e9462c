// Real reads and writes on the target, each timed with the host's counter: one drive's commands
// at block-aligned offsets inside the region, at random or one after the other (--pattern), one
// at a time or --iodepth of them in flight, as fast as they go or started at --rate-iops. Every
// write writes a block of fresh data, made before the command is due.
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

// Where a drive's commands go: the offset of each next block in the region's whole blocks, at
// random or the one after the last, from the region's start again after its last whole block.
class BlockOffsets {
 public:
  BlockOffsets(AccessPattern pattern, std::uint64_t regionSize, std::uint32_t blockSize);
  std::uint64_t next(Random& random);

 private:
  AccessPattern pattern_;
  std::uint64_t blocks_;
  std::uint32_t blockSize_;
  std::uint64_t nextBlock_ = 0;
};

// The key of a drive's stream of written data: each drive writes data of its own.
std::uint64_t writtenDataKey(std::uint64_t seed, unsigned drive);

// A drive's commands on the target; null with `error` set when the drive's I/O buffers or its
// way to the target cannot be had. With --iodepth 1, one synchronous transfer a call, so that a
// stop request is seen between any two; with more, the system's queue kept full, each call
// handing over one completed command whose place the next one takes at once.
std::unique_ptr<CommandSource> realIoCommands(const SimOptions& options, const Target& target, unsigned drive,
                                              std::string& error);

}  // namespace sim
