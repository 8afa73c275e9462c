// Several transfers on the target in flight at once, as the system queues them: io_uring on Linux
// (io_queue_posix.cpp), overlapped I/O with a completion port on Windows (io_queue_win32.cpp);
// what both do alike, in io_queue.cpp.
// Each drive has a queue of its own, used by its thread alone. The times are the host's counter:
// a transfer's submission is read just before the system is handed it, its completion just after
// the system said it was done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/os/target.h"

namespace sim {

// A finished transfer, by the slot it was put in.
struct QueuedTransfer {
  unsigned slot;
  Transfer done;  // as Target::transfer says it: bytes moved, or the system's error code
};

// Whether this system gives a queue of `depth` transfers; `error` says why not and what to do.
bool ioQueueAvailable(unsigned depth, std::string& error);

class IoQueue {
 public:
  // A queue of up to `depth` transfers on `target`; null with `error` set when there is none.
  static std::unique_ptr<IoQueue> open(const Target& target, unsigned depth, std::string& error);
  // Waits for the transfers still in flight (the system may be writing into their buffers).
  ~IoQueue();
  IoQueue(const IoQueue&) = delete;
  IoQueue& operator=(const IoQueue&) = delete;

  // Puts a transfer of one block at `offset` into `slot` (below the depth, and with nothing in
  // flight), to go with the next submit().
  void prepare(unsigned slot, bool isRead, unsigned char* buffer, std::uint64_t offset);
  // Hands the prepared transfers to the system; `submittedTicks[slot]` becomes each one's
  // submission time. A transfer the system refuses completes at once with its error.
  void submit(std::uint64_t* submittedTicks);
  // Waits until a transfer in flight has completed, then puts up to `capacity` of those completed
  // into `done`; `ticks` is when they were seen complete. 0 when none is in flight, or when none
  // completed before the counter read `untilTicks`.
  std::size_t complete(QueuedTransfer* done, std::size_t capacity, std::uint64_t& ticks,
                       std::uint64_t untilTicks = kNoDeadline);
  static constexpr std::uint64_t kNoDeadline = ~std::uint64_t{0};
  unsigned inFlight() const;

  // What both systems' queues keep of their slots; each system's State keeps the rest.
  struct Slots {
    explicit Slots(unsigned depth) : depth(depth), busy(depth, false) {}
    // Every transfer in flight given up as failed with `error` (no completion can be had), up to
    // `capacity` of them into `done`.
    std::size_t giveUp(std::uint32_t error, QueuedTransfer* done, std::size_t capacity);
    // The transfer whose completion is tagged `tag` (its slot) with `result` (bytes moved, or minus
    // the system's error) into `done`, its slot freed; false for a tag that names no slot in
    // flight, such as the completion of a timeout that the ring's library adds of its own.
    bool take(std::uint64_t tag, int result, QueuedTransfer& done);
    unsigned depth;
    std::vector<bool> busy;               // slots handed to the system and not yet seen complete
    unsigned inFlight = 0;                // of those, the ones the system has not given up
    std::vector<QueuedTransfer> refused;  // completed at once (refused, or nothing to move): no completion comes
  };

 private:
  struct State;
  IoQueue(unsigned depth, std::unique_ptr<State> state);
  // complete() once a transfer is in flight and none has completed at once: waits for the
  // system's completions, as each system does it.
  std::size_t awaitCompletions(QueuedTransfer* done, std::size_t capacity, std::uint64_t& ticks,
                               std::uint64_t untilTicks);
  Slots slots_;
  std::unique_ptr<State> state_;
};

}  // namespace sim
