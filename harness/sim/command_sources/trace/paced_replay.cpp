#include "sim/command_sources/trace/paced_replay.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>
#include <vector>

#include "sim/os/host_clock.h"

namespace sim {

namespace {

constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

class PacedCommands : public CommandSource {
 public:
  PacedCommands(std::unique_ptr<CommandSource> commands, std::function<bool()> stopped, PaceClock clock)
      : commands_(std::move(commands)), stopped_(std::move(stopped)), clock_(std::move(clock)), pending_(256) {
    if (!clock_.now) {
      clock_.now = counterTicks;
      clock_.frequency = counterFrequency();
    }
    if (!clock_.sleep) {
      const std::uint64_t frequency = clock_.frequency;
      clock_.sleep = [frequency](std::uint64_t ticks) {
        const double seconds = static_cast<double>(ticks) / static_cast<double>(frequency);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      };
    }
    slice_ = std::max<std::uint64_t>(1, clock_.frequency / 1000 * kPaceSliceMs);
  }

  std::size_t next(Command* commands, std::size_t capacity) override {
    if (at_ == count_) {
      count_ = commands_->next(pending_.data(), pending_.size());
      at_ = 0;
      if (count_ == 0) return 0;
    }
    if (!started_) {
      started_ = true;
      startTicks_ = clock_.now();
      firstMs_ = pending_[0].atMs;
    }
    std::uint64_t now = clock_.now();
    for (const std::uint64_t due = dueTicks(pending_[at_]); now < due && !stopped();) {
      clock_.sleep(std::min(due - now, slice_));
      now = clock_.now();
    }
    const bool hurry = stopped();
    std::size_t n = 0;
    while (n < capacity && at_ < count_ && (hurry || dueTicks(pending_[at_]) <= now)) commands[n++] = pending_[at_++];
    return n;
  }

  IoTally tally() const override { return commands_->tally(); }

 private:
  bool stopped() const { return stopped_ && stopped_(); }

  // The counter reading at which `command` is due; a stamp at or before the first is due at once.
  std::uint64_t dueTicks(const Command& command) const {
    if (command.atMs <= firstMs_) return startTicks_;
    const std::uint64_t ms = command.atMs - firstMs_;
    const std::uint64_t frequency = clock_.frequency;
    // ms * frequency / 1000 without overflow, or never (a stamp past any run's end).
    const std::uint64_t whole = ms / 1000, part = ms % 1000;
    if (whole > (kNever - startTicks_) / frequency) return kNever;
    const std::uint64_t ticks = whole * frequency + part * frequency / 1000;
    return ticks > kNever - startTicks_ ? kNever : startTicks_ + ticks;
  }

  std::unique_ptr<CommandSource> commands_;
  std::function<bool()> stopped_;
  PaceClock clock_;
  std::uint64_t slice_ = 1;
  std::vector<Command> pending_;
  std::size_t at_ = 0;
  std::size_t count_ = 0;
  bool started_ = false;
  std::uint64_t startTicks_ = 0;
  std::uint64_t firstMs_ = 0;
};

}  // namespace

std::unique_ptr<CommandSource> pacedCommands(std::unique_ptr<CommandSource> commands, std::function<bool()> stopped,
                                             PaceClock clock) {
  return std::make_unique<PacedCommands>(std::move(commands), std::move(stopped), std::move(clock));
}

}  // namespace sim
