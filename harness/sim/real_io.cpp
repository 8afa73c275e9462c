#include "real_io.h"

#include <cstring>
#include <new>
#include <string>

#include "sim/host_clock.h"

namespace sim {

namespace {

// What unbuffered I/O asks of a buffer on both systems: a page, which is a multiple of any sector.
constexpr std::size_t kAlignment = 4096;

}  // namespace

bool regionFits(const TargetSettings& settings, std::uint64_t size, std::string& error) {
  if (size >= settings.regionSize) return true;
  error = "the target " + settings.path + " holds " + std::to_string(size) + " bytes, fewer than the region of " +
          std::to_string(settings.regionSize) + "; give a --region of at most " + std::to_string(size) +
          " or a new file";
  return false;
}

DriveIo::DriveIo(const Target& target, std::uint64_t seed, unsigned drive, unsigned readPercent)
    : target_(target), random_(seed ^ (0x9E6C63D0676A9A99ull * (drive + 1ull))), readPercent_(readPercent) {
  // The read block starts on the alignment after the write block.
  readOffset_ = (std::size_t{target.settings().blockSize} + kAlignment - 1) / kAlignment * kAlignment;
  buffer_ = static_cast<unsigned char*>(::operator new(readOffset_ + target.settings().blockSize,
                                                       std::align_val_t(kAlignment), std::nothrow));
  if (buffer_ == nullptr) {
    problem_ = "out of memory for the I/O buffer of drive " + std::to_string(drive);
    return;
  }
  channel_ = target.openChannel(problem_);
  if (channel_ == -1) {
    problem_ = "drive " + std::to_string(drive) + ": " + problem_;
    return;
  }
  // Written data that does not compress or deduplicate to nothing.
  for (std::uint32_t i = 0; i < target.settings().blockSize; i += 8) {
    const std::uint64_t word = random_.next();
    std::memcpy(buffer_ + i, &word, 8);
  }
}

DriveIo::~DriveIo() {
  if (channel_ != -1) target_.closeChannel(channel_);
  if (buffer_ != nullptr) ::operator delete(buffer_, std::align_val_t(kAlignment));
}

TimedCommand DriveIo::issue() {
  const TargetSettings& settings = target_.settings();
  const std::uint64_t blocks = settings.regionSize / settings.blockSize;
  const std::uint64_t offset = random_.below(blocks) * settings.blockSize;
  TimedCommand command{};
  command.isRead = random_.below(100) < readPercent_;

  const std::uint64_t start = counterTicks();
  const Transfer done =
      target_.transfer(channel_, command.isRead, command.isRead ? buffer_ + readOffset_ : buffer_, offset);
  const std::uint64_t end = counterTicks();

  command.ticks = end - start;
  if (done.failed) {
    command.status = done.error;
  } else {
    command.bytes = done.bytes;
    if (command.bytes != settings.blockSize) {
      command.status = shortTransferStatus();
      command.isShort = true;
    }
  }
  return command;
}

}  // namespace sim
