#include "sim/os/target.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <algorithm>

#include "sim/os/fresh_blocks.h"
#include "sim/os/shown_text.h"
#include "sim/os/target_system.h"

namespace sim {

namespace {

constexpr std::size_t kAlignment = 4096;

std::string why() { return std::strerror(errno); }

// Writes a new or empty file to the region's size. Written, not just allocated: reads of
// allocated but unwritten blocks return zeros without reaching the device.
// A stop request ends it within a chunk, as failed.
bool fill(int fd, std::uint64_t size, std::string& error, const std::string& path, const std::atomic<int>* stop) {
  std::vector<unsigned char> chunk(1u << 20);
  // What the region holds before any command writes it: data that does not compress either, so
  // that reads of it are not flattered by a compressing drive or file system.
  FreshBlocks data(0x5EED0F7A26E7F111ull);
  for (std::uint64_t done = 0; done < size;) {
    if (stop != nullptr && stop->load() != 0) {
      error =
          "interrupted while writing the target " + path + " to " + std::to_string(size) + " bytes; no test was run";
      return false;
    }
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - done));
    data.fill(chunk.data(), length);
    const ssize_t written = pwrite(fd, chunk.data(), length, static_cast<off_t>(done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = "cannot write the target " + path + " to " + std::to_string(size) +
              " bytes: " + (written < 0 ? why() : std::string("nothing written")) +
              "; free some space or give a smaller --region";
      return false;
    }
    done += static_cast<std::uint64_t>(written);
  }
  if (fdatasync(fd) != 0) {
    error = "cannot flush the target " + path + ": " + why();
    return false;
  }
  return true;
}

int openTarget(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int accessOf(const TargetSettings& settings) { return settings.writes ? O_RDWR : O_RDONLY; }

}  // namespace

namespace target_system {

// A block device is the device; a directory, or anything else but a file, is refused.
bool prepare(const TargetSettings& settings, bool& device, bool& created, std::string& error, std::string& notes) {
  const std::string& path = settings.path;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      error = "cannot use the target " + path + ": " + why();
      return false;
    }
    const int fd = openTarget(path, O_RDWR | O_CREAT | O_EXCL);
    if (fd < 0) {
      error = "cannot create the target " + path + ": " + why() + "; check that its directory exists and is writable";
      return false;
    }
    const bool filled = fill(fd, settings.regionSize, error, path, settings.stop);
    close(fd);
    if (!filled) {
      unlink(path.c_str());
      return false;
    }
    created = true;
    notes += "created the target " + shownText(path) + " (" + std::to_string(settings.regionSize) + " bytes)\n";
  } else if (S_ISDIR(info.st_mode)) {
    error = "the target " + path + " is a directory; give a file (created when missing) or a block device";
    return false;
  } else if (S_ISBLK(info.st_mode)) {
    device = true;
    if (settings.writes && !settings.writeDevice) {
      error = "the target " + path +
              " is a block device and writes would destroy its data; give --read-percent 100, "
              "or --write-device to allow the writes";
      return false;
    }
  } else if (!S_ISREG(info.st_mode)) {
    error = "the target " + path + " is neither a regular file nor a block device";
    return false;
  } else if (info.st_size == 0) {
    // An empty file (from mktemp, say) is taken as one to fill, for reads as for writes.
    const int fd = openTarget(path, O_WRONLY);
    if (fd < 0) {
      error = "cannot fill the empty target " + path + ": " + why() + "; give a file this program may write";
      return false;
    }
    const bool filled = fill(fd, settings.regionSize, error, path, settings.stop);
    if (!filled && ftruncate(fd, 0) != 0) error += " (and it could not be emptied again: " + why() + ")";
    close(fd);
    if (!filled) return false;
    notes += "filled the empty target " + shownText(path) + " (" + std::to_string(settings.regionSize) + " bytes)\n";
  }
  return true;
}

// The target's descriptor, with O_DIRECT where the file system allows it.
std::intptr_t openUnbuffered(const TargetSettings& settings, bool& direct, std::string& error, std::string& notes) {
  const std::string& path = settings.path;
  const int access = accessOf(settings);
  int fd = openTarget(path, access | O_DIRECT);
  direct = fd >= 0;
  if (fd < 0 && errno == EINVAL) {
    fd = openTarget(path, access);
    if (fd >= 0) {
      notes += "the file system of " + shownText(path) +
               " does not allow O_DIRECT; using buffered I/O, so times include the "
               "page cache\n";
    }
  }
  if (fd < 0) {
    error =
        "cannot open the target " + path + (settings.writes ? " for reading and writing: " : " for reading: ") + why();
  }
  return fd;
}

bool sizeOf(std::intptr_t handle, bool device, const std::string& path, std::uint64_t& size, std::string& error) {
  const int fd = static_cast<int>(handle);
  if (device) {
    if (ioctl(fd, BLKGETSIZE64, &size) == 0) return true;
    error = "cannot read the size of the block device " + path + ": " + why();
    return false;
  }
  struct stat now {};
  if (fstat(fd, &now) != 0) {
    error = "cannot read the size of the target " + path + ": " + why();
    return false;
  }
  size = static_cast<std::uint64_t>(now.st_size);
  return true;
}

// O_DIRECT's read of one block, refused with EINVAL.
bool keepDirectIfAllowed(const TargetSettings& settings, std::intptr_t& handle, bool& direct, std::string& error,
                         std::string& notes) {
  void* probe = nullptr;
  if (posix_memalign(&probe, kAlignment, settings.blockSize) != 0) {
    error = "out of memory for a block of " + std::to_string(settings.blockSize) + " bytes";
    return false;
  }
  const ssize_t got = pread(static_cast<int>(handle), probe, settings.blockSize, 0);
  const int probeError = errno;
  std::free(probe);
  if (got >= 0 || probeError != EINVAL) return true;
  close(static_cast<int>(handle));
  handle = openTarget(settings.path, accessOf(settings));
  direct = false;
  if (handle < 0) {
    error = "cannot open the target " + settings.path + ": " + why();
    return false;
  }
  notes += "O_DIRECT refused a block of " + std::to_string(settings.blockSize) + " bytes on " +
           shownText(settings.path) +
           "; using buffered I/O, so times include the page cache (try a --block-size that is a multiple of the "
           "device's sector)\n";
  return true;
}

void noteUnbuffered(const TargetSettings&, std::string&) {}

}  // namespace target_system

Target::~Target() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

std::intptr_t Target::openChannel(std::string&) const { return handle_; }

void Target::closeChannel(std::intptr_t) const {}

Transfer Target::transfer(std::intptr_t channel, bool isRead, unsigned char* buffer, std::uint64_t offset) const {
  const int fd = static_cast<int>(channel);
  const ssize_t done = isRead ? pread(fd, buffer, settings_.blockSize, static_cast<off_t>(offset))
                              : pwrite(fd, buffer, settings_.blockSize, static_cast<off_t>(offset));
  if (done < 0) return {true, errno != 0 ? static_cast<std::uint32_t>(errno) : static_cast<std::uint32_t>(EIO), 0};
  return {false, 0, static_cast<std::uint32_t>(done)};
}

std::uint32_t shortTransferStatus() { return EIO; }

bool isDevice(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISBLK(info.st_mode);
}

const char* const kDeviceName = "block device";

std::string transferErrorText(std::uint32_t status) { return std::strerror(static_cast<int>(status)); }

}  // namespace sim
