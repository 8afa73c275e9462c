#include "sim/os/io_queue.h"

#include <liburing.h>
#include <sched.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "sim/os/host_clock.h"

namespace sim {

namespace {

// Errors after which the same call may succeed.
bool passing(int negativeErrno) {
  return negativeErrno == -EINTR || negativeErrno == -EAGAIN || negativeErrno == -EBUSY || negativeErrno == -ETIME;
}

std::string refusal(unsigned depth, int code) {
  std::string text = "--iodepth " + std::to_string(depth) + " uses io_uring, which this system refuses (" +
                     std::strerror(code) +
                     "); io_uring needs Linux 5.6 or later, not disabled by the sysctl "
                     "kernel.io_uring_disabled nor refused by a seccomp filter (as some containers have)";
  if (code == ENOMEM) text += ", and enough locked memory (ulimit -l)";
  return text + "; give --iodepth 1 for one pread/pwrite at a time";
}

// A ring used by one thread alone, which the kernel need not interrupt to run a completion's
// work: that thread collects it when it next enters the kernel. Older kernels know neither
// flag and get a plain ring.
int makeRing(unsigned depth, io_uring& ring) {
  io_uring_params params{};
  params.flags = IORING_SETUP_COOP_TASKRUN;
  const int made = io_uring_queue_init_params(depth, &ring, &params);
  if (made != -EINVAL) return made;
  return io_uring_queue_init(depth, &ring, 0);
}

void refuse(std::vector<QueuedTransfer>& refused, unsigned slot, int code) {
  refused.push_back({slot, {true, static_cast<std::uint32_t>(code), 0}});
}

}  // namespace

bool ioQueueAvailable(unsigned depth, std::string& error) {
  io_uring ring;
  const int made = io_uring_queue_init(depth, &ring, 0);
  if (made < 0) {
    error = refusal(depth, -made);
    return false;
  }
  // Reads and writes of a plain buffer came with Linux 5.6, as did the probe itself.
  io_uring_probe* const probe = io_uring_get_probe_ring(&ring);
  const bool both = probe != nullptr && io_uring_opcode_supported(probe, IORING_OP_READ) != 0 &&
                    io_uring_opcode_supported(probe, IORING_OP_WRITE) != 0;
  if (probe != nullptr) io_uring_free_probe(probe);
  io_uring_queue_exit(&ring);
  if (!both) {
    error = "--iodepth " + std::to_string(depth) +
            " needs io_uring's plain reads and writes, which this kernel "
            "lacks (they came with Linux 5.6); give --iodepth 1 for one pread/pwrite at a time";
  }
  return both;
}

struct IoQueue::State {
  explicit State(const Target& target) : target(target) {}
  const Target& target;
  std::intptr_t channel = -1;
  io_uring ring{};
  bool ringMade = false;
  std::vector<unsigned> prepared;  // slots waiting for submit()
  int broken = 0;                  // the ring's error that ends its use; 0 while it works
};

IoQueue::IoQueue(unsigned depth, std::unique_ptr<State> state) : slots_(depth), state_(std::move(state)) {}

std::unique_ptr<IoQueue> IoQueue::open(const Target& target, unsigned depth, std::string& error) {
  auto state = std::make_unique<State>(target);
  state->channel = target.openChannel(error);
  if (state->channel == -1) return nullptr;
  std::unique_ptr<IoQueue> queue(new IoQueue(depth, std::move(state)));
  State& s = *queue->state_;
  const int made = makeRing(depth, s.ring);
  if (made < 0) {
    error = refusal(depth, -made);
    return nullptr;
  }
  s.ringMade = true;
  s.prepared.reserve(depth);
  queue->slots_.refused.reserve(depth);
  return queue;
}

IoQueue::~IoQueue() {
  State& s = *state_;
  if (s.ringMade) {
    // The kernel may still be filling the buffers of the transfers in flight.
    while (slots_.inFlight > 0 && s.broken == 0) {
      io_uring_cqe* cqe = nullptr;
      const int waited = io_uring_wait_cqe(&s.ring, &cqe);
      if (waited < 0) {
        if (passing(waited)) continue;
        break;
      }
      io_uring_cqe_seen(&s.ring, cqe);
      --slots_.inFlight;
    }
    io_uring_queue_exit(&s.ring);
  }
  if (s.channel != -1) s.target.closeChannel(s.channel);
}

void IoQueue::prepare(unsigned slot, bool isRead, unsigned char* buffer, std::uint64_t offset) {
  State& s = *state_;
  io_uring_sqe* const sqe = s.broken != 0 ? nullptr : io_uring_get_sqe(&s.ring);
  if (sqe == nullptr) {
    refuse(slots_.refused, slot, s.broken != 0 ? s.broken : EBUSY);
    return;
  }
  const unsigned size = s.target.settings().blockSize;
  const int fd = static_cast<int>(s.channel);
  if (isRead) {
    io_uring_prep_read(sqe, fd, buffer, size, offset);
  } else {
    io_uring_prep_write(sqe, fd, buffer, size, offset);
  }
  io_uring_sqe_set_data(sqe, reinterpret_cast<void*>(static_cast<std::uintptr_t>(slot)));
  s.prepared.push_back(slot);
}

void IoQueue::submit(std::uint64_t* submittedTicks) {
  State& s = *state_;
  if (s.prepared.empty()) return;
  const std::uint64_t now = counterTicks();
  for (const unsigned slot : s.prepared) submittedTicks[slot] = now;
  std::size_t taken = 0;  // of the prepared, in order: the kernel takes them from the ring in turn
  while (taken < s.prepared.size()) {
    const int submitted = io_uring_submit(&s.ring);
    if (submitted < 0 && passing(submitted)) {
      sched_yield();
      continue;
    }
    if (submitted <= 0) {
      // The ring no longer takes transfers: those not taken fail with its error, and so does
      // every later one.
      s.broken = submitted < 0 ? -submitted : EIO;
      break;
    }
    for (int k = 0; k < submitted && taken < s.prepared.size(); ++k) slots_.busy[s.prepared[taken++]] = true;
    slots_.inFlight += static_cast<unsigned>(submitted);
  }
  for (; taken < s.prepared.size(); ++taken) refuse(slots_.refused, s.prepared[taken], s.broken);
  s.prepared.clear();
}

std::size_t IoQueue::awaitCompletions(QueuedTransfer* done, std::size_t capacity, std::uint64_t& ticks,
                                      std::uint64_t untilTicks) {
  State& s = *state_;
  io_uring_cqe* first = nullptr;
  for (;;) {
    int waited = 0;
    if (untilTicks == kNoDeadline) {
      waited = io_uring_wait_cqe(&s.ring, &first);
    } else {
      const std::uint64_t now = counterTicks();
      if (now >= untilTicks) {
        waited = io_uring_peek_cqe(&s.ring, &first);
        if (waited == -EAGAIN) return 0;
      } else {
        // The counter is the monotonic clock in nanoseconds.
        const std::uint64_t left = untilTicks - now;
        __kernel_timespec timeout{};
        timeout.tv_sec = static_cast<long long>(left / 1000000000u);
        timeout.tv_nsec = static_cast<long long>(left % 1000000000u);
        waited = io_uring_wait_cqe_timeout(&s.ring, &first, &timeout);
        if (waited == -ETIME) return 0;
      }
    }
    if (waited == 0) break;
    if (passing(waited)) continue;
    // No completion can be had: what is in flight is given up as failed with that error, and
    // the destructor does not wait for it.
    s.broken = -waited;
    ticks = counterTicks();
    return slots_.giveUp(static_cast<std::uint32_t>(s.broken), done, capacity);
  }
  io_uring_cqe* batch[64];
  const std::size_t most = capacity < 64 ? capacity : 64;
  const unsigned got = io_uring_peek_batch_cqe(&s.ring, batch, static_cast<unsigned>(most));
  ticks = counterTicks();
  // On a kernel without timed waits of its own (before 5.11) the library's timed wait puts a
  // timeout into the ring, whose completion can stand among ours: it names no slot and is passed
  // over. The wait's own completion is always ours, so at least one is taken.
  std::size_t n = 0;
  for (unsigned k = 0; k < got; ++k) {
    if (slots_.take(batch[k]->user_data, batch[k]->res, done[n])) ++n;
  }
  io_uring_cq_advance(&s.ring, got);
  return n;
}

}  // namespace sim
