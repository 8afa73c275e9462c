#include "sim/command_sources/real_io.h"

#include <cstring>
#include <new>
#include <string>

#include "sim/os/host_clock.h"

namespace sim {

namespace {

// What unbuffered I/O asks of a buffer on both systems: a page, which is a multiple of any sector.
constexpr std::size_t kAlignment = 4096;

}  // namespace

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

namespace {

class RealIoCommands : public CommandSource {
 public:
  RealIoCommands(const SimOptions& options, const Target& target, unsigned drive)
      : io_(target, options.seed, drive, options.readPercent), left_(options.opsPerDrive) {}
  const std::string& problem() const { return io_.problem(); }
  std::size_t next(Command* commands, std::size_t capacity) override {
    if (left_ == 0 || capacity == 0) return 0;
    --left_;
    ++issued_;
    const TimedCommand done = io_.issue();
    commands[0] = {done.ticks, done.status, done.isRead};
    if (done.status == 0) {
      tally_.bytes += done.bytes;
    } else if (tally_.failed++ == 0) {
      tally_.firstErrno = static_cast<int>(done.status);
      tally_.firstShort = done.isShort;
      tally_.firstFailedOp = issued_;
    }
    return 1;
  }
  IoTally tally() const override { return tally_; }

 private:
  DriveIo io_;
  std::uint64_t left_;
  std::uint64_t issued_ = 0;
  IoTally tally_;
};

}  // namespace

std::unique_ptr<CommandSource> realIoCommands(const SimOptions& options, const Target& target, unsigned drive,
                                              std::string& error) {
  auto source = std::make_unique<RealIoCommands>(options, target, drive);
  if (!source->problem().empty()) {
    error = source->problem();
    return nullptr;
  }
  return source;
}

}  // namespace sim
