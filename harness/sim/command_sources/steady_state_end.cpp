#include "sim/command_sources/steady_state_end.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "rules/steady_state.h"

namespace sim {

std::size_t steadyBucket(std::uint64_t ticks) {
  if (ticks < 128) return static_cast<std::size_t>(ticks);
  unsigned top = 63;
  while ((ticks >> top) == 0) --top;
  // top >= 7: the 64 buckets of [2^top, 2^(top+1)) follow the 128 single ticks.
  return 128 + (top - 7) * 64 + static_cast<std::size_t>((ticks >> (top - 6)) & 63);
}

std::uint64_t steadyBucketEdge(std::size_t bucket) {
  if (bucket < 128) return bucket;
  const std::size_t top = (bucket - 128) / 64 + 7;
  const std::uint64_t step = std::uint64_t{1} << (top - 6);
  const std::uint64_t low = (std::uint64_t{1} << top) + ((bucket - 128) % 64) * step;
  return low + (step - 1);
}

namespace {

using Clock = std::chrono::steady_clock;

class SteadyStateCommands : public CommandSource {
 public:
  SteadyStateCommands(std::unique_ptr<CommandSource> source, const SimOptions& options, std::uint64_t frequency,
                      std::uint64_t atLeast)
      : source_(std::move(source)),
        frequency_(frequency),
        atLeast_(atLeast),
        window_(options.ssWindowS),
        ramp_(std::chrono::milliseconds(options.ssRampMs)),
        buckets_(kSteadyBuckets, 0) {
    for (const SteadyStateAsk& ask : options.steadyState) {
      const bool tail = ask.measure == SteadyStateAsk::Measure::P99_9;
      const bool slope = ask.measure == SteadyStateAsk::Measure::IopsSlope;
      criteria_.push_back({slope ? rules::SteadyBound::Slope : rules::SteadyBound::Range, ask.percent});
      ofTail_.push_back(tail);
    }
    reached_.asked = true;
  }

  std::size_t next(Command* commands, std::size_t capacity) override {
    if (ending_ && !draining_) return 0;
    const std::size_t n = source_->next(commands, capacity);
    const Clock::time_point now = Clock::now();
    if (!started_) {
      started_ = true;
      begin_ = now;
      roundStart_ = now + ramp_;
    }
    handed_ += n;
    if (n == 0 || ending_) return n;
    while (now >= roundStart_ + std::chrono::seconds(1)) closeRound();
    if (now >= roundStart_) {
      for (std::size_t k = 0; k < n; ++k) ++buckets_[steadyBucket(commands[k].ticks)];
      roundCommands_ += n;
    }
    if (reached_.attained && handed_ >= atLeast_) {
      ending_ = true;
      draining_ = source_->stopIssuing();
    }
    return n;
  }
  IoTally tally() const override {
    IoTally tally = source_->tally();
    tally.steadyState = reached_;
    return tally;
  }
  void beginTest() override { source_->beginTest(); }
  bool stopIssuing() override {
    ending_ = true;
    draining_ = source_->stopIssuing();
    return draining_;
  }

 private:
  // The round that began at roundStart_ is over: its figures kept, and the window looked at.
  void closeRound() {
    iops_.push_back(static_cast<double>(roundCommands_));
    p99_9_.push_back(roundPercentileMs(0.999));
    roundCommands_ = 0;
    std::fill(buckets_.begin(), buckets_.end(), 0);
    roundStart_ += std::chrono::seconds(1);
    ++reached_.rounds;
    if (reached_.attained) return;
    std::vector<const double*> values;
    for (bool tail : ofTail_) values.push_back(tail ? p99_9_.data() : iops_.data());
    const std::size_t rounds = iops_.size();
    const std::size_t first = rounds >= window_ ? rounds - window_ : 0;
    if (rules::firstSteadyEnd(values.data(), criteria_.data(), criteria_.size(), rounds, window_, first) == rounds) {
      return;
    }
    reached_.attained = true;
    reached_.firstRound = first;
    reached_.atSeconds = std::chrono::duration<double>(roundStart_ - begin_).count();
    double commands = 0, tail = 0;
    for (std::size_t i = first; i < rounds; ++i) {
      commands += iops_[i];
      tail += p99_9_[i];
    }
    reached_.iops = commands / static_cast<double>(window_);
    reached_.p99_9Ms = tail / static_cast<double>(window_);
  }

  // The round's percentile in ms: the upper edge of the bucket of the command of that rank.
  double roundPercentileMs(double share) const {
    if (roundCommands_ == 0) return 0;
    const std::uint64_t rank = static_cast<std::uint64_t>(share * static_cast<double>(roundCommands_ - 1)) + 1;
    std::uint64_t seen = 0;
    for (std::size_t bucket = 0; bucket < buckets_.size(); ++bucket) {
      seen += buckets_[bucket];
      if (seen >= rank) return static_cast<double>(steadyBucketEdge(bucket)) * 1e3 / static_cast<double>(frequency_);
    }
    return 0;
  }

  std::unique_ptr<CommandSource> source_;
  std::uint64_t frequency_;
  std::uint64_t atLeast_;
  std::size_t window_;
  Clock::duration ramp_;
  std::vector<rules::SteadyCriterion> criteria_;
  std::vector<bool> ofTail_;  // by criterion: of the rounds' p99.9, not their IOPS
  std::vector<std::uint64_t> buckets_;
  std::vector<double> iops_, p99_9_;  // by round
  std::uint64_t roundCommands_ = 0;
  std::uint64_t handed_ = 0;
  Clock::time_point begin_{}, roundStart_{};
  SteadyStateReached reached_;
  bool started_ = false;
  bool ending_ = false;
  bool draining_ = false;
};

}  // namespace

std::unique_ptr<CommandSource> steadyStateCommands(std::unique_ptr<CommandSource> source, const SimOptions& options,
                                                   std::uint64_t frequency, std::uint64_t atLeast) {
  return std::make_unique<SteadyStateCommands>(std::move(source), options, frequency, atLeast);
}

}  // namespace sim
