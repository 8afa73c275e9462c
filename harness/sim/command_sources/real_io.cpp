#include "sim/command_sources/real_io.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "sim/os/fresh_blocks.h"
#include "sim/os/host_clock.h"
#include "sim/os/io_queue.h"

namespace sim {

namespace {

// What unbuffered I/O asks of a buffer on both systems: a page, which is a multiple of any sector.
constexpr std::size_t kAlignment = 4096;

std::size_t alignedSize(std::uint32_t blockSize) { return (std::size_t{blockSize} + kAlignment - 1) / kAlignment * kAlignment; }

// Page-aligned blocks, one for each command a drive has in flight.
class AlignedBlocks {
 public:
  AlignedBlocks(unsigned count, std::uint32_t blockSize) : stride_(alignedSize(blockSize)) {
    base_ = static_cast<unsigned char*>(::operator new(stride_ * count, std::align_val_t(kAlignment), std::nothrow));
  }
  ~AlignedBlocks() {
    if (base_ != nullptr) ::operator delete(base_, std::align_val_t(kAlignment));
  }
  AlignedBlocks(const AlignedBlocks&) = delete;
  AlignedBlocks& operator=(const AlignedBlocks&) = delete;
  bool held() const { return base_ != nullptr; }
  unsigned char* block(unsigned index) const { return base_ + stride_ * index; }

 private:
  std::size_t stride_;
  unsigned char* base_ = nullptr;
};

std::string noBuffers(unsigned drive, unsigned count, std::uint32_t blockSize) {
  return "out of memory for the I/O buffers of drive " + std::to_string(drive) + " (" + std::to_string(count) +
         " of " + std::to_string(blockSize) + " bytes); give a smaller --iodepth or --block-size";
}

// What a drive's commands are: direction, offset and, for a write, the data.
class CommandPlan {
 public:
  CommandPlan(const SimOptions& options, const TargetSettings& target, unsigned drive)
      : random_(options.seed ^ (0x9E6C63D0676A9A99ull * (drive + 1ull))),
        offsets_(options.pattern, target.regionSize, target.blockSize),
        data_(writtenDataKey(options.seed, drive)),
        readPercent_(options.readPercent),
        blockSize_(target.blockSize) {}
  struct Next {
    bool isRead;
    std::uint64_t offset;
  };
  // The next command; a write's data is put into `block` afresh.
  Next next(unsigned char* block) {
    const std::uint64_t offset = offsets_.next(random_);
    const bool isRead = random_.below(100) < readPercent_;
    if (!isRead) data_.fill(block, blockSize_);
    return {isRead, offset};
  }

 private:
  Random random_;
  BlockOffsets offsets_;
  FreshBlocks data_;
  unsigned readPercent_;
  std::uint32_t blockSize_;
};

// One finished transfer as a command for the agent, and what it adds to the drive's tally.
Command counted(const Transfer& done, bool isRead, std::uint64_t ticks, std::uint32_t blockSize,
                std::uint64_t op, IoTally& tally) {
  Command command{ticks, 0, isRead};
  bool isShort = false;
  if (done.failed) {
    command.status = done.error;
  } else if (done.bytes != blockSize) {
    command.status = shortTransferStatus();
    isShort = true;
  }
  if (command.status == 0) {
    tally.bytes += done.bytes;
  } else if (tally.failed++ == 0) {
    tally.firstErrno = static_cast<int>(command.status);
    tally.firstShort = isShort;
    tally.firstFailedOp = op;
  }
  return command;
}

// --iodepth 1: one pread/pwrite (ReadFile/WriteFile) at a time, timed around the call.
class SynchronousIo : public CommandSource {
 public:
  SynchronousIo(const SimOptions& options, const Target& target, unsigned drive)
      : target_(target), plan_(options, target.settings(), drive), block_(1, target.settings().blockSize),
        left_(options.opsPerDrive) {
    if (!block_.held()) {
      problem_ = noBuffers(drive, 1, target.settings().blockSize);
      return;
    }
    channel_ = target.openChannel(problem_);
    if (channel_ == -1) problem_ = "drive " + std::to_string(drive) + ": " + problem_;
  }
  ~SynchronousIo() override {
    if (channel_ != -1) target_.closeChannel(channel_);
  }
  const std::string& problem() const { return problem_; }

  std::size_t next(Command* commands, std::size_t capacity) override {
    if (left_ == 0 || capacity == 0) return 0;
    --left_;
    unsigned char* const block = block_.block(0);
    const CommandPlan::Next planned = plan_.next(block);
    const std::uint64_t start = counterTicks();
    const Transfer done = target_.transfer(channel_, planned.isRead, block, planned.offset);
    const std::uint64_t end = counterTicks();
    commands[0] = counted(done, planned.isRead, end - start, target_.settings().blockSize, ++issued_, tally_);
    return 1;
  }
  IoTally tally() const override { return tally_; }

 private:
  const Target& target_;
  CommandPlan plan_;
  AlignedBlocks block_;
  std::uint64_t left_;
  std::uint64_t issued_ = 0;
  std::intptr_t channel_ = -1;
  IoTally tally_;
  std::string problem_;
};

// --iodepth N above 1: the drive's queue kept at N commands in flight (fewer only once the
// commands left are fewer). Each completion is one command, timed from its submission.
class QueuedIo : public CommandSource {
 public:
  QueuedIo(const SimOptions& options, const Target& target, unsigned drive)
      : target_(target), plan_(options, target.settings(), drive), depth_(options.ioDepth),
        blocks_(options.ioDepth, target.settings().blockSize), left_(options.opsPerDrive),
        submitted_(options.ioDepth, 0), isRead_(options.ioDepth, 0), done_(options.ioDepth) {
    if (!blocks_.held()) {
      problem_ = noBuffers(drive, depth_, target.settings().blockSize);
      return;
    }
    queue_ = IoQueue::open(target, depth_, problem_);
    if (!queue_) problem_ = "drive " + std::to_string(drive) + ": " + problem_;
  }
  const std::string& problem() const { return problem_; }

  std::size_t next(Command* commands, std::size_t capacity) override {
    if (!started_) {
      started_ = true;
      for (unsigned slot = 0; slot < depth_ && issuing_ && left_ > 0; ++slot) issue(slot);
    }
    // One completion at a time, replaced at once, as fio's defaults have it
    // (iodepth_batch_complete_max=1): a command that completed while others were handled waits
    // in the queue and counts that wait, as a host that takes one completion at a time would.
    std::uint64_t now = 0;
    const std::size_t n = queue_->complete(done_.data(), std::min<std::size_t>(capacity, 1), now);
    const std::uint32_t blockSize = target_.settings().blockSize;
    for (std::size_t k = 0; k < n; ++k) {
      const unsigned slot = done_[k].slot;
      const std::uint64_t ticks = now >= submitted_[slot] ? now - submitted_[slot] : 0;
      commands[k] = counted(done_[k].done, isRead_[slot] != 0, ticks, blockSize, ++handed_, tally_);
    }
    for (std::size_t k = 0; k < n && issuing_ && left_ > 0; ++k) issue(done_[k].slot);
    return n;
  }
  IoTally tally() const override { return tally_; }
  bool stopIssuing() override {
    issuing_ = false;
    return queue_->inFlight() > 0;
  }

 private:
  void issue(unsigned slot) {
    --left_;
    unsigned char* const block = blocks_.block(slot);
    const CommandPlan::Next planned = plan_.next(block);
    isRead_[slot] = planned.isRead ? 1 : 0;
    // The queue sets the time it hands the command over; this one stands for a command refused
    // before that.
    submitted_[slot] = counterTicks();
    queue_->prepare(slot, planned.isRead, block, planned.offset);
    // Each command goes to the system as soon as it is ready, as fio's default
    // (iodepth_batch_submit=1) has it: the device starts on the first while the others are made.
    queue_->submit(submitted_.data());
  }

  const Target& target_;
  CommandPlan plan_;
  unsigned depth_;
  AlignedBlocks blocks_;
  std::uint64_t left_;
  std::vector<std::uint64_t> submitted_;  // by slot, the host's counter when its command went
  std::vector<unsigned char> isRead_;     // by slot
  std::vector<QueuedTransfer> done_;
  bool started_ = false;
  bool issuing_ = true;
  std::uint64_t handed_ = 0;
  IoTally tally_;
  std::string problem_;
  // Last, so that it goes first: it waits for the transfers into and out of the blocks above.
  std::unique_ptr<IoQueue> queue_;
};

template <typename Source>
std::unique_ptr<CommandSource> checked(std::unique_ptr<Source> source, std::string& error) {
  if (!source->problem().empty()) {
    error = source->problem();
    return nullptr;
  }
  return source;
}

}  // namespace

BlockOffsets::BlockOffsets(AccessPattern pattern, std::uint64_t regionSize, std::uint32_t blockSize)
    : pattern_(pattern), blocks_(regionSize / blockSize), blockSize_(blockSize) {}

std::uint64_t BlockOffsets::next(Random& random) {
  if (pattern_ == AccessPattern::Random) return random.below(blocks_) * blockSize_;
  const std::uint64_t block = nextBlock_;
  nextBlock_ = block + 1 < blocks_ ? block + 1 : 0;
  return block * blockSize_;
}

std::uint64_t writtenDataKey(std::uint64_t seed, unsigned drive) {
  return seed * 0xD1B54A32D192ED03ull + (drive + 1ull) * 0x8CB92BA72F3D8DD7ull;
}

std::unique_ptr<CommandSource> realIoCommands(const SimOptions& options, const Target& target, unsigned drive,
                                              std::string& error) {
  if (options.ioDepth > 1) return checked(std::make_unique<QueuedIo>(options, target, drive), error);
  return checked(std::make_unique<SynchronousIo>(options, target, drive), error);
}

}  // namespace sim
