#include "sim/command_sources/timed_run.h"

#include <chrono>

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

class TimedCommands : public CommandSource {
 public:
  TimedCommands(std::unique_ptr<CommandSource> source, std::uint64_t runtimeMs, std::uint64_t atLeast)
      : source_(std::move(source)), runtime_(std::chrono::milliseconds(runtimeMs)), atLeast_(atLeast) {}

  std::size_t next(Command* commands, std::size_t capacity) override {
    const Clock::time_point now = Clock::now();
    if (!started_) {
      started_ = true;
      end_ = now + runtime_;
    }
    if (!ending_ && handed_ >= atLeast_ && now >= end_) {
      ending_ = true;
      draining_ = source_->stopIssuing();
    }
    if (ending_ && !draining_) return 0;
    const std::size_t n = source_->next(commands, capacity);
    handed_ += n;
    return n;
  }
  IoTally tally() const override { return source_->tally(); }
  void beginTest() override { source_->beginTest(); }
  bool stopIssuing() override {
    ending_ = true;
    draining_ = source_->stopIssuing();
    return draining_;
  }

 private:
  std::unique_ptr<CommandSource> source_;
  Clock::duration runtime_;
  std::uint64_t atLeast_;
  Clock::time_point end_{};
  std::uint64_t handed_ = 0;
  bool started_ = false;
  bool ending_ = false;
  bool draining_ = false;
};

}  // namespace

std::unique_ptr<CommandSource> timedCommands(std::unique_ptr<CommandSource> source, std::uint64_t runtimeMs,
                                             std::uint64_t atLeast) {
  return std::make_unique<TimedCommands>(std::move(source), runtimeMs, atLeast);
}

}  // namespace sim
