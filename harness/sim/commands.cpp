#include "commands.h"

#include <cerrno>

#include "capture/tick_conversion.h"
#include "real_io.h"
#include "synthetic.h"
#include "trace.h"

namespace sim {

namespace {

class SyntheticCommands : public CommandSource {
 public:
  SyntheticCommands(const SimOptions& options, unsigned drive, std::uint64_t frequency)
      : source_(options.seed, drive, options.shape, options.readPercent), frequency_(frequency),
        left_(options.opsPerDrive) {}
  std::size_t next(Command* commands, std::size_t capacity) override {
    std::size_t n = 0;
    for (; n < capacity && left_ > 0; ++n, --left_) {
      const SyntheticCommand made = source_.next();
      commands[n] = {histogram::mulDivFloor(made.latencyNs, frequency_, 1000000000u), made.status, made.isRead};
    }
    return n;
  }

 private:
  SyntheticSource source_;
  std::uint64_t frequency_;
  std::uint64_t left_;
};

class RealIoCommands : public CommandSource {
 public:
  RealIoCommands(const SimOptions& options, const Target& target, unsigned drive)
      : io_(target, options.seed, drive, options.readPercent), left_(options.opsPerDrive) {}
  const std::string& problem() const { return io_.problem(); }
  // One command a call: a stop request is seen between any two transfers.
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

class ReplayedCommands : public CommandSource {
 public:
  ReplayedCommands(TraceReplay& replay, unsigned drive) : reader_(replay.reader(drive)) {}
  std::size_t next(Command* commands, std::size_t capacity) override { return reader_.next(commands, capacity); }

 private:
  TraceReplay::Reader reader_;
};

}  // namespace

std::unique_ptr<CommandSource> syntheticCommands(const SimOptions& options, unsigned drive, std::uint64_t frequency) {
  return std::make_unique<SyntheticCommands>(options, drive, frequency);
}

std::unique_ptr<CommandSource> realIoCommands(const SimOptions& options, const Target& target, unsigned drive,
                                              std::string& error) {
  auto source = std::make_unique<RealIoCommands>(options, target, drive);
  if (!source->problem().empty()) {
    error = source->problem();
    return nullptr;
  }
  return source;
}

std::unique_ptr<CommandSource> replayedCommands(TraceReplay& replay, unsigned drive) {
  return std::make_unique<ReplayedCommands>(replay, drive);
}

}  // namespace sim
