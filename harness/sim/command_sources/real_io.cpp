#include "sim/command_sources/real_io.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "sim/command_sources/in_flight_order.h"
#include "sim/command_sources/rate_process.h"
#include "sim/os/fresh_blocks.h"
#include "sim/os/host_clock.h"
#include "sim/os/io_queue.h"

namespace sim {

namespace {

// What unbuffered I/O asks of a buffer on both systems: a page, which is a multiple of any sector.
constexpr std::size_t kAlignment = 4096;

std::size_t alignedSize(std::uint32_t blockSize) {
  return (std::size_t{blockSize} + kAlignment - 1) / kAlignment * kAlignment;
}

// Page-aligned blocks, one for each command a drive has in flight.
class AlignedBlocks {
 public:
  AlignedBlocks(unsigned count, std::uint32_t blockSize) : stride_(alignedSize(blockSize)) {
    base_ = static_cast<unsigned char*>(::operator new(stride_* count, std::align_val_t(kAlignment), std::nothrow));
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
  return "out of memory for the I/O buffers of drive " + std::to_string(drive + 1) + " (" + std::to_string(count) +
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
Command counted(const Transfer& done, bool isRead, std::uint64_t ticks, std::uint32_t blockSize, std::uint64_t op,
                IoTally& tally) {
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
    if (isRead) tally.readBytes += done.bytes;
  } else if (tally.failed++ == 0) {
    tally.firstErrno = static_cast<int>(command.status);
    tally.firstShort = isShort;
    tally.firstFailedOp = op;
  }
  return command;
}

// The commands a drive issues before its test: during a ramp there is no --ops to spend.
std::uint64_t commandsBeforeTest(const SimOptions& options) {
  return options.rampMs != 0 ? kUntilRuntimeEnds : options.opsPerDrive;
}

// With --rate-iops, when each command of the drive is due; without it, none is ever waited for.
// A stop request ends the pacing: from then on no command waits for its due time, so the rest
// of a warm-up goes at once, and a wait under way ends within a slice.
class Pace {
 public:
  Pace(const SimOptions& options, const Target& target, unsigned drive, std::uint64_t frequency)
      : limited_(options.rateIops != 0),
        schedule_(limited_ ? options.rateIops : 1, options.rateProcess, frequency,
                  options.seed ^ (0x5851F42D4C957F2Dull * (drive + 1ull))),
        frequency_(frequency),
        stop_(target.settings().stop) {}
  bool limited() const { return limited_ && !stopped(); }
  // When the next command is due; the schedule starts with the first one asked for.
  std::uint64_t due() {
    if (!schedule_.started() || restart_) {
      // On the drive's thread, which waits for the due times from here on.
      if (!schedule_.started()) wakeOnTime();
      restart_ = false;
      schedule_.start(counterTicks());
      firstDue_ = schedule_.due();
    }
    return schedule_.due();
  }
  // A wait until `ticks` (a due time) broken into slices, so that a stop request ends it.
  std::uint64_t sliceEnd(std::uint64_t ticks) const {
    if (stop_ == nullptr) return ticks;
    const std::uint64_t slice = frequency_ / kSlicesPerSecond;
    const std::uint64_t now = counterTicks();
    return ticks > now && ticks - now > slice ? now + slice : ticks;
  }
  // Waits until the next command is due, or until a stop request.
  void waitUntilDue() {
    for (std::uint64_t until = due(); limited() && counterTicks() < until;) wait_.until(sliceEnd(until));
  }
  // Sleeps until the counter reads `ticks`.
  void waitUntil(std::uint64_t ticks) { wait_.until(ticks); }
  // The test after a ramp: its schedule starts again with the first command it asks for, once its
  // test start has returned, so that what fell due while the agent prepared the test does not go
  // out at once as a burst.
  void restart() { restart_ = true; }
  // The next command starts at `now`: how late it is, into `lateness`.
  void started(std::uint64_t now, Lateness& lateness) {
    const std::uint64_t due = schedule_.due();
    const std::uint64_t late = now > due ? now - due : 0;
    lateness.add(nanoseconds(late), nanoseconds(due - firstDue_));
    schedule_.advance();
  }

 private:
  static constexpr std::uint64_t kSlicesPerSecond = 50;  // a stop ends a wait within 20 ms
  bool stopped() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed) != 0; }
  std::uint64_t nanoseconds(std::uint64_t ticks) const {
    return static_cast<std::uint64_t>(static_cast<double>(ticks) * 1e9 / static_cast<double>(frequency_));
  }

  bool limited_;
  RateSchedule schedule_;
  std::uint64_t frequency_;
  const std::atomic<int>* stop_;
  CounterWait wait_;
  bool restart_ = false;
  std::uint64_t firstDue_ = 0;  // of the schedule as it last started
};

// --iodepth 1: one pread/pwrite (ReadFile/WriteFile) at a time, timed around the call.
class SynchronousIo : public CommandSource {
 public:
  SynchronousIo(const SimOptions& options, const Target& target, unsigned drive)
      : target_(target),
        plan_(options, target.settings(), drive),
        pace_(options, target, drive, counterFrequency()),
        block_(1, target.settings().blockSize),
        ops_(options.opsPerDrive),
        left_(commandsBeforeTest(options)) {
    if (!block_.held()) {
      problem_ = noBuffers(drive, 1, target.settings().blockSize);
      return;
    }
    channel_ = target.openChannel(problem_);
    if (channel_ == -1) problem_ = "drive " + std::to_string(drive + 1) + ": " + problem_;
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
    std::uint64_t due = 0;
    if (pace_.limited()) {
      due = pace_.due();
      pace_.waitUntilDue();
      if (pace_.limited()) pace_.started(counterTicks(), tally_.lateness);
    }
    const std::uint64_t start = counterTicks();
    const Transfer done = target_.transfer(channel_, planned.isRead, block, planned.offset);
    const std::uint64_t end = counterTicks();
    commands[0] = counted(done, planned.isRead, end - start, target_.settings().blockSize, ++issued_, tally_);
    if (pace_.limited()) commands[0].fromDueTicks = end - std::min(due, start);
    return 1;
  }
  IoTally tally() const override { return tally_; }
  void beginTest() override {
    left_ = ops_;
    issued_ = 0;
    tally_ = IoTally();
    pace_.restart();
  }

 private:
  const Target& target_;
  CommandPlan plan_;
  Pace pace_;
  AlignedBlocks block_;
  std::uint64_t ops_;
  std::uint64_t left_;
  std::uint64_t issued_ = 0;
  std::intptr_t channel_ = -1;
  IoTally tally_;
  std::string problem_;
};

// --iodepth N above 1: the drive's queue kept at N commands in flight (fewer only once the
// commands left are fewer, or with --rate-iops while none is due). Each completion is one
// command, timed from its submission. The next command, and a write's fresh data, are made as
// soon as the one before it is submitted, into a block of their own that no transfer holds, so
// that a completion's place is taken at once and the making overlaps the transfers in flight.
class QueuedIo : public CommandSource {
 public:
  QueuedIo(const SimOptions& options, const Target& target, unsigned drive)
      : target_(target),
        plan_(options, target.settings(), drive),
        pace_(options, target, drive, counterFrequency()),
        depth_(options.ioDepth),
        blocks_(options.ioDepth + 1, target.settings().blockSize),
        ops_(options.opsPerDrive),
        left_(commandsBeforeTest(options)),
        submitted_(options.ioDepth, 0),
        dueOf_(options.ioDepth, 0),
        isRead_(options.ioDepth, 0),
        blockOf_(options.ioDepth),
        order_(options.ioDepth),
        done_(options.ioDepth),
        spare_(options.ioDepth) {
    if (!blocks_.held()) {
      problem_ = noBuffers(drive, depth_ + 1, target.settings().blockSize);
      return;
    }
    for (unsigned slot = 0; slot < depth_; ++slot) blockOf_[slot] = slot;
    free_.reserve(depth_);
    queue_ = IoQueue::open(target, depth_, problem_);
    if (!queue_) problem_ = "drive " + std::to_string(drive + 1) + ": " + problem_;
  }
  const std::string& problem() const { return problem_; }

  std::size_t next(Command* commands, std::size_t capacity) override {
    if (capacity == 0) return 0;
    if (!started_) {
      started_ = true;
      for (unsigned slot = depth_; slot-- > 0;) free_.push_back(slot);
      if (left_ > 0) makeNext();
      issueDue();
    }
    for (;;) {
      // With a rate, a free slot waits for its command's due time, or for a completion before it.
      const bool waiting = pace_.limited() && mayIssue() && !free_.empty();
      const std::uint64_t until = waiting ? pace_.due() : IoQueue::kNoDeadline;
      if (queue_->inFlight() == 0) {
        // Nothing in flight and nothing to issue is the end (a stop request may have ended the
        // pacing since the last slots were given).
        if (!mayIssue() || free_.empty()) return 0;
        if (waiting) pace_.waitUntil(pace_.sliceEnd(until));
        issueDue();
        continue;
      }
      // One completion at a time, replaced at once, as fio's defaults have it
      // (iodepth_batch_complete_max=1): a command that completed while others were handled waits
      // in the queue and counts that wait, as a host that takes one completion at a time would.
      // A completion expected before the due time is waited for without a deadline: a wait with
      // one arms a timer in the system, which costs the thread more than the command (on a
      // virtual machine each arming and cancelling is an exit to the hypervisor), and the
      // completion wakes the thread in time to start what is due (one later than expected
      // delays it by as much, and the due times that passed are caught up at once).
      std::uint64_t now = 0;
      const std::uint64_t deadline =
          until == IoQueue::kNoDeadline || completionFirst(until) ? IoQueue::kNoDeadline : pace_.sliceEnd(until);
      const std::size_t n = queue_->complete(done_.data(), 1, now, deadline);
      if (n == 0) {
        issueDue();
        continue;
      }
      const std::uint32_t blockSize = target_.settings().blockSize;
      for (std::size_t k = 0; k < n; ++k) {
        const unsigned slot = done_[k].slot;
        const std::uint64_t ticks = now >= submitted_[slot] ? now - submitted_[slot] : 0;
        commands[k] = counted(done_[k].done, isRead_[slot] != 0, ticks, blockSize, ++handed_, tally_);
        meanTicks_ = meanTicks_ == 0 ? ticks : meanTicks_ - meanTicks_ / kMeanWeight + ticks / kMeanWeight;
        order_.completed(slot);
        if (pace_.limited()) {
          const std::uint64_t due = std::min(dueOf_[slot], submitted_[slot]);
          commands[k].fromDueTicks = now >= due ? now - due : 0;
        }
        free_.push_back(slot);
      }
      issueDue();
      return n;
    }
  }
  IoTally tally() const override { return tally_; }
  bool stopIssuing() override {
    issuing_ = false;
    return queue_->inFlight() > 0;
  }
  void beginTest() override {
    // Those in flight are handed over in the test: they are of its commands.
    const std::uint64_t inFlight = queue_->inFlight();
    left_ = ops_ > inFlight ? ops_ - inFlight : 0;
    handed_ = 0;
    tally_ = IoTally();
    pace_.restart();
  }

 private:
  bool mayIssue() const { return issuing_ && left_ > 0; }

  // Whether the oldest command in flight is expected to complete before `due`, by the drive's
  // recent mean time of a command; none is expected before the first has completed.
  bool completionFirst(std::uint64_t due) {
    if (meanTicks_ == 0 || order_.empty()) return false;
    return submitted_[order_.oldest()] + meanTicks_ < due;
  }

  // The next command planned into the spare block: its direction, offset and a write's data.
  void makeNext() { next_ = plan_.next(blocks_.block(spare_)); }

  // Every free slot given the command that is due (all of them without a rate).
  void issueDue() {
    while (mayIssue() && !free_.empty()) {
      std::uint64_t due = 0;
      if (pace_.limited()) {
        const std::uint64_t now = counterTicks();
        due = pace_.due();
        if (now < due) return;
        pace_.started(now, tally_.lateness);
      }
      const unsigned slot = free_.back();
      free_.pop_back();
      dueOf_[slot] = due;
      issue(slot);
    }
  }

  void issue(unsigned slot) {
    --left_;
    // The planned command's block goes with the slot; the slot's last block becomes the spare.
    const unsigned block = spare_;
    spare_ = blockOf_[slot];
    blockOf_[slot] = block;
    isRead_[slot] = next_.isRead ? 1 : 0;
    // The queue sets the time it hands the command over; this one stands for a command refused
    // before that.
    submitted_[slot] = counterTicks();
    queue_->prepare(slot, next_.isRead, blocks_.block(block), next_.offset);
    // Each command goes to the system as soon as it is ready, as fio's default
    // (iodepth_batch_submit=1) has it: the device starts on the first while the others are made.
    queue_->submit(submitted_.data());
    order_.submitted(slot);
    if (left_ > 0) makeNext();
  }

  const Target& target_;
  CommandPlan plan_;
  Pace pace_;
  unsigned depth_;
  AlignedBlocks blocks_;  // one for each slot, and the spare that the next command is made in
  std::uint64_t ops_;
  std::uint64_t left_;
  std::vector<std::uint64_t> submitted_;  // by slot, the host's counter when its command went
  std::vector<std::uint64_t> dueOf_;      // by slot, with a rate: when its command was due
  std::vector<unsigned char> isRead_;     // by slot
  std::vector<unsigned> blockOf_;         // by slot, the block its transfer uses
  InFlightOrder order_;                   // the slots in flight, oldest first
  // The recent mean of the commands' times, weighted 1/kMeanWeight to the latest; 0 until one
  // has completed.
  static constexpr std::uint64_t kMeanWeight = 16;
  std::uint64_t meanTicks_ = 0;
  std::vector<QueuedTransfer> done_;
  std::vector<unsigned> free_;  // slots with nothing in flight
  unsigned spare_;
  CommandPlan::Next next_{};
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
