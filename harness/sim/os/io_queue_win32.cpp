#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

#include "sim/os/host_clock.h"
#include "sim/os/io_queue.h"
#include "sim/os/system_error_text.h"

namespace sim {

namespace {

constexpr DWORD kUnbuffered = FILE_FLAG_NO_BUFFERING | FILE_FLAG_WRITE_THROUGH;

// One slot's transfer: the OVERLAPPED first, so that the completion's pointer leads back to it.
struct Slot {
  OVERLAPPED overlapped;
  unsigned index;
};

}  // namespace

bool ioQueueAvailable(unsigned, std::string&) { return true; }

struct IoQueue::State {
  State(const Target& target, unsigned depth) : target(target), slots(depth) {
    for (unsigned i = 0; i < depth; ++i) slots[i].index = i;
  }
  const Target& target;
  HANDLE file = INVALID_HANDLE_VALUE;
  HANDLE port = nullptr;
  std::vector<Slot> slots;
  struct Prepared {
    unsigned slot;
    bool isRead;
    unsigned char* buffer;
    std::uint64_t offset;
  };
  std::vector<Prepared> prepared;
  std::vector<OVERLAPPED_ENTRY> entries;
  unsigned abandoned = 0;  // given up as failed when the port failed, maybe still running
  DWORD broken = 0;        // the port's error that ends its use; 0 while it works
};

IoQueue::IoQueue(unsigned depth, std::unique_ptr<State> state) : slots_(depth), state_(std::move(state)) {}

std::unique_ptr<IoQueue> IoQueue::open(const Target& target, unsigned depth, std::string& error) {
  auto state = std::make_unique<State>(target, depth);
  const TargetSettings& settings = target.settings();
  // A handle of the drive's own, opened as the target was but for overlapped transfers.
  const DWORD access = settings.writes ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  state->file =
      CreateFileA(settings.path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED | (target.direct() ? kUnbuffered : 0), nullptr);
  if (state->file == INVALID_HANDLE_VALUE) {
    error = "cannot open the target " + settings.path + " again for its overlapped transfers (--iodepth " +
            std::to_string(depth) + "): " + systemErrorText(GetLastError());
    return nullptr;
  }
  std::unique_ptr<IoQueue> queue(new IoQueue(depth, std::move(state)));
  State& s = *queue->state_;
  s.port = CreateIoCompletionPort(s.file, nullptr, 0, 1);
  if (s.port == nullptr) {
    error = "cannot make a completion port for the target " + settings.path + " (--iodepth " + std::to_string(depth) +
            "): " + systemErrorText(GetLastError());
    return nullptr;
  }
  s.prepared.reserve(depth);
  queue->slots_.refused.reserve(depth);
  s.entries.resize(depth);
  return queue;
}

IoQueue::~IoQueue() {
  State& s = *state_;
  unsigned outstanding = slots_.inFlight + s.abandoned;
  if (s.port != nullptr && outstanding > 0) {
    // Cancelled or not, each transfer in flight posts its packet: its buffer is free after that.
    CancelIoEx(s.file, nullptr);
    while (outstanding > 0) {
      ULONG removed = 0;
      if (!GetQueuedCompletionStatusEx(s.port, s.entries.data(), static_cast<ULONG>(s.entries.size()), &removed,
                                       INFINITE, FALSE)) {
        break;
      }
      outstanding -= removed < outstanding ? removed : outstanding;
    }
  }
  if (s.port != nullptr) CloseHandle(s.port);
  if (s.file != INVALID_HANDLE_VALUE) CloseHandle(s.file);
}

void IoQueue::prepare(unsigned slot, bool isRead, unsigned char* buffer, std::uint64_t offset) {
  State& s = *state_;
  if (s.broken != 0) {
    slots_.refused.push_back({slot, {true, static_cast<std::uint32_t>(s.broken), 0}});
    return;
  }
  s.prepared.push_back({slot, isRead, buffer, offset});
}

void IoQueue::submit(std::uint64_t* submittedTicks) {
  State& s = *state_;
  const DWORD size = s.target.settings().blockSize;
  for (const State::Prepared& transfer : s.prepared) {
    OVERLAPPED& overlapped = s.slots[transfer.slot].overlapped;
    overlapped = OVERLAPPED{};
    overlapped.Offset = static_cast<DWORD>(transfer.offset);
    overlapped.OffsetHigh = static_cast<DWORD>(transfer.offset >> 32);
    // Each transfer is its own call to the system: its time starts there.
    submittedTicks[transfer.slot] = counterTicks();
    const BOOL started = transfer.isRead ? ReadFile(s.file, transfer.buffer, size, nullptr, &overlapped)
                                         : WriteFile(s.file, transfer.buffer, size, nullptr, &overlapped);
    const DWORD code = started ? ERROR_SUCCESS : GetLastError();
    if (started || code == ERROR_IO_PENDING) {
      // Done at once or not, its packet comes through the port.
      slots_.busy[transfer.slot] = true;
      ++slots_.inFlight;
    } else if (code == ERROR_HANDLE_EOF) {
      // A read at or past the end: nothing moved, as POSIX's pread reports it.
      slots_.refused.push_back({transfer.slot, {false, 0, 0}});
    } else {
      slots_.refused.push_back(
          {transfer.slot, {true, code != 0 ? static_cast<std::uint32_t>(code) : shortTransferStatus(), 0}});
    }
  }
  s.prepared.clear();
}

std::size_t IoQueue::awaitCompletions(QueuedTransfer* done, std::size_t capacity, std::uint64_t& ticks,
                                      std::uint64_t untilTicks) {
  State& s = *state_;
  const ULONG most = static_cast<ULONG>(capacity < s.entries.size() ? capacity : s.entries.size());
  ULONG removed = 0;
  DWORD wait = INFINITE;
  if (untilTicks != kNoDeadline) {
    // Whole milliseconds, rounded down: the caller asks again for what is left.
    const std::uint64_t now = counterTicks();
    const std::uint64_t ms = now >= untilTicks ? 0 : (untilTicks - now) * 1000 / counterFrequency();
    wait = static_cast<DWORD>(ms < 1000 ? ms : 1000);
  }
  const BOOL got = GetQueuedCompletionStatusEx(s.port, s.entries.data(), most, &removed, wait, FALSE);
  if (!got && wait != INFINITE && GetLastError() == WAIT_TIMEOUT) return 0;
  if (!got || removed == 0) {
    // No completion can be had: what is in flight is given up as failed with the port's error,
    // and every later transfer fails with it too.
    const DWORD code = GetLastError();
    s.broken = code != 0 ? code : ERROR_INVALID_HANDLE;
    ticks = counterTicks();
    const std::size_t given = slots_.giveUp(static_cast<std::uint32_t>(s.broken), done, capacity);
    s.abandoned += static_cast<unsigned>(given);
    return given;
  }
  ticks = counterTicks();
  std::size_t n = 0;
  for (ULONG k = 0; k < removed; ++k) {
    OVERLAPPED* const overlapped = s.entries[k].lpOverlapped;
    Slot* const slot = reinterpret_cast<Slot*>(overlapped);
    DWORD moved = 0;
    Transfer result{false, 0, 0};
    if (GetOverlappedResult(s.file, overlapped, &moved, FALSE)) {
      result.bytes = moved;
    } else {
      const DWORD code = GetLastError();
      if (code != ERROR_HANDLE_EOF) {
        result.failed = true;
        result.error = code != 0 ? static_cast<std::uint32_t>(code) : shortTransferStatus();
      }
    }
    slots_.busy[slot->index] = false;
    done[n++] = {slot->index, result};
  }
  slots_.inFlight -= removed;
  return n;
}

}  // namespace sim
