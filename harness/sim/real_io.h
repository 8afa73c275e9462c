// Real reads and writes on a file or block device, each timed with the platform counter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "synthetic.h"

namespace sim {

struct TargetSettings {
  std::string path;
  std::uint64_t regionSize;
  std::uint32_t blockSize;
  bool writes;        // some commands write
  bool writeDevice;   // writes to a block device are allowed
};

// The opened target, shared by all drives (pread and pwrite carry their own offsets).
class Target {
 public:
  // Opens, and creates or fills when missing or empty, the target; null with `error` set when
  // it cannot be used. `notes` receives what a person should know (created, no O_DIRECT).
  static std::unique_ptr<Target> open(const TargetSettings& settings, std::string& error, std::string& notes);
  ~Target();
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  int fd() const { return fd_; }
  bool direct() const { return direct_; }
  const TargetSettings& settings() const { return settings_; }

 private:
  Target(const TargetSettings& settings, int fd, bool direct) : settings_(settings), fd_(fd), direct_(direct) {}
  TargetSettings settings_;
  int fd_;
  bool direct_;
};

struct TimedCommand {
  std::uint64_t ticks;
  std::uint32_t status;  // 0, or the errno of a failed command (EIO for a short transfer)
  bool isRead;
  bool isShort;          // fewer bytes than a block moved
  std::uint32_t bytes;   // moved
};

// One drive's commands: random block-aligned offsets inside the region.
class DriveIo {
 public:
  DriveIo(const Target& target, std::uint64_t seed, unsigned drive, unsigned readPercent);
  ~DriveIo();
  DriveIo(const DriveIo&) = delete;
  DriveIo& operator=(const DriveIo&) = delete;

  bool ready() const { return buffer_ != nullptr; }
  TimedCommand issue();

 private:
  const Target& target_;
  Random random_;
  unsigned readPercent_;
  // Aligned for O_DIRECT: the block every write writes, then the block reads read into, so that
  // what a read brings back never becomes what the next write writes.
  unsigned char* buffer_ = nullptr;
  std::size_t readOffset_ = 0;
};

}  // namespace sim
