#include "sim/os/io_queue.h"

namespace sim {

std::size_t takeCompletedAtOnce(std::vector<QueuedTransfer>& completed, QueuedTransfer* done, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && !completed.empty()) {
    done[n++] = completed.back();
    completed.pop_back();
  }
  return n;
}

}  // namespace sim
