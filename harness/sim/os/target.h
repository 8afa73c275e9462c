// The target of real reads and writes, a file or a device, opened and moved to and from as the
// system does it (target_posix.cpp, target_win32.cpp); the order of the opening's steps
// (target_system.h) and the rest are shared (target.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace sim {

struct TargetSettings {
  std::string path;
  std::uint64_t regionSize;
  std::uint32_t blockSize;
  bool writes;                             // some commands write
  bool writeDevice;                        // writes to a block device are allowed
  const std::atomic<int>* stop = nullptr;  // non-zero: a stop request, which ends making the target
};

// What one transfer did: the bytes moved, or the system's error code.
struct Transfer {
  bool failed;
  std::uint32_t error;  // the errno (POSIX) or GetLastError code (Windows) of a failed transfer
  std::uint32_t bytes;
};

// The status of a command that moved fewer bytes than a block: EIO on POSIX, ERROR_HANDLE_EOF on
// Windows.
std::uint32_t shortTransferStatus();
// The system's words for a failed command's status.
std::string transferErrorText(std::uint32_t status);

// Whether a target of `size` bytes holds the region; `error` says what to do when not.
bool regionFits(const TargetSettings& settings, std::uint64_t size, std::string& error);

// Whether `path` names a device whose data a write would destroy: a block device on POSIX, a
// "\\.\" path (\\.\PhysicalDrive0, \\.\C:) on Windows. What the system calls one.
bool isDevice(const std::string& path);
extern const char* const kDeviceName;

// The opened target, shared by all drives (each transfer carries its own offset).
class Target {
 public:
  // Opens, and creates or fills when missing or empty, the target; null with `error` set when
  // it cannot be used. `notes` receives what a person should know (created, no O_DIRECT).
  static std::unique_ptr<Target> open(const TargetSettings& settings, std::string& error, std::string& notes);
  ~Target();
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  bool direct() const { return direct_; }
  // A drive's own way to the target: on POSIX the shared descriptor (pread and pwrite carry
  // their own offsets); on Windows a handle of its own opened as the target was, because the
  // system runs the transfers of one synchronous handle one at a time. -1 with `error` set when
  // it cannot be had.
  std::intptr_t openChannel(std::string& error) const;
  void closeChannel(std::intptr_t channel) const;
  // Reads or writes one block at `offset` (a multiple of the block size) into or from `buffer`.
  Transfer transfer(std::intptr_t channel, bool isRead, unsigned char* buffer, std::uint64_t offset) const;
  const TargetSettings& settings() const { return settings_; }

 private:
  Target(const TargetSettings& settings, std::intptr_t handle, bool direct)
      : settings_(settings), handle_(handle), direct_(direct) {}
  TargetSettings settings_;
  std::intptr_t handle_;  // the file descriptor, or the Windows handle
  bool direct_;
};

}  // namespace sim
