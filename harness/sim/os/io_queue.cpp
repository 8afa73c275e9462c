#include "sim/os/io_queue.h"

#include "sim/os/host_clock.h"

namespace sim {

namespace {

// Hands out the transfers that completed at once as complete() hands out the rest: up to
// `capacity` of them into `done`, each taken out of `completed`.
std::size_t takeCompletedAtOnce(std::vector<QueuedTransfer>& completed, QueuedTransfer* done, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && !completed.empty()) {
    done[n++] = completed.back();
    completed.pop_back();
  }
  return n;
}

}  // namespace

std::size_t IoQueue::Slots::giveUp(std::uint32_t error, QueuedTransfer* done, std::size_t capacity) {
  std::size_t n = 0;
  for (unsigned slot = 0; slot < depth && n < capacity; ++slot) {
    if (!busy[slot]) continue;
    busy[slot] = false;
    --inFlight;
    done[n++] = {slot, {true, error, 0}};
  }
  return n;
}

bool IoQueue::Slots::take(std::uint64_t tag, int result, QueuedTransfer& done) {
  if (tag >= depth || !busy[tag]) return false;
  const auto slot = static_cast<unsigned>(tag);
  busy[slot] = false;
  --inFlight;
  done = result < 0 ? QueuedTransfer{slot, {true, static_cast<std::uint32_t>(-result), 0}}
                    : QueuedTransfer{slot, {false, 0, static_cast<std::uint32_t>(result)}};
  return true;
}

std::size_t IoQueue::complete(QueuedTransfer* done, std::size_t capacity, std::uint64_t& ticks,
                              std::uint64_t untilTicks) {
  if (capacity == 0) return 0;
  if (!slots_.refused.empty()) {
    ticks = counterTicks();
    return takeCompletedAtOnce(slots_.refused, done, capacity);
  }
  if (slots_.inFlight == 0) return 0;
  return awaitCompletions(done, capacity, ticks, untilTicks);
}

unsigned IoQueue::inFlight() const { return slots_.inFlight + static_cast<unsigned>(slots_.refused.size()); }

}  // namespace sim
