/*
 * Replays a checked trace file to several drives, each reading the whole of it at its own speed.
 * Parser threads claim blocks in file order, parse them without the lock and put them in a ring,
 * from which each drive's Reader copies commands. `nextBlock` ties the two sides: a reader
 * publishes the block it is at, and a slot is refilled only once the slowest drive is past its old
 * block. The TraceReplay must outlive its readers, which reach into its state.
 */
#include "sim/command_sources/trace/trace_replay.h"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "sim/command_sources/latency_ticks.h"
#include "sim/command_sources/trace/trace_check.h"
#include "sim/os/positional_file.h"

namespace sim {

// `mutex` covers the slots' block numbers, `nextBlock`, `nextToParse`, `closing` and `error`. The
// file, path, frequency and trace are set before the parsers start and only read afterwards.
struct TraceReplay::State {
  PositionalFile file;
  std::string path;
  std::uint64_t frequency = 0;
  CheckedTrace trace;

  // The ring of parsed blocks: block k lives in slot k % slots.size() until every drive is past it.
  struct Slot {
    std::uint64_t block = std::numeric_limits<std::uint64_t>::max();
    std::vector<Command> commands;
  };
  std::vector<Slot> slots;
  std::vector<std::uint64_t> nextBlock;  // per drive: the block it reads next; max once done
  std::uint64_t nextToParse = 0;
  bool closing = false;
  std::string error;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::thread> parsers;

  // Call with `mutex` held. `nextBlock` must not be empty; open gives it one entry even for no
  // drives.
  std::uint64_t slowest() const { return *std::min_element(nextBlock.begin(), nextBlock.end()); }

  // Runs without the lock, on buffers that the calling thread reuses. False with `problem` empty
  // means that each line was good, but the commands are not as many as the check counted.
  bool parse(const TraceChunk& chunk, std::vector<char>& text, std::vector<Command>& out, std::string& problem) const {
    text.resize(static_cast<std::size_t>(chunk.length));
    out.clear();
    out.reserve(static_cast<std::size_t>(chunk.commands));
    if (!file.readAt(text.data(), text.size(), chunk.offset, problem)) {
      if (problem.empty()) problem = "the file got shorter";
      return false;
    }
    const bool exact = frequency == 1000000000u;
    return forEachLine(std::string_view(text.data(), text.size()), chunk.offset,
                       [&](std::string_view line, std::uint64_t offset) {
                         if (trace.opening.hasHeader && offset == trace.opening.headerOffset) return true;
                         TraceLine parsed;
                         problem = readTraceLine(lineText(line, offset), trace.opening.format, parsed);
                         if (!problem.empty()) return false;
                         if (parsed.isCommand) {
                           const std::uint64_t ticks =
                               exact ? parsed.latencyNs : latencyTicks(parsed.latencyNs, frequency);
                           out.push_back({ticks, parsed.status, parsed.isRead, parsed.timeMs});
                         }
                         return true;
                       }) &&
           out.size() == chunk.commands;
  }

  void parseBlocks() {
    std::vector<char> text;
    std::vector<Command> parsed;
    for (;;) {
      std::uint64_t block;
      {
        std::unique_lock<std::mutex> lock(mutex);
        if (closing || nextToParse == trace.chunks.size()) return;
        block = nextToParse++;
        // Every drive done, or the slot free: the drives are all past the block it held before.
        const auto everyoneDone = [&] { return slowest() == std::numeric_limits<std::uint64_t>::max(); };
        // With 6 slots, block 7 may go to slot 1 once the slowest drive is at 2, past block 1.
        // everyoneDone comes first, because `slowest()` is then the largest 64-bit value and
        // adding the slot count would wrap.
        changed.wait(lock, [&] { return closing || everyoneDone() || block < slowest() + slots.size(); });
        if (closing || everyoneDone()) return;
      }
      // The slot's previous block is behind every drive: nobody reads it any more.
      std::string problem;
      const bool good = parse(trace.chunks[static_cast<std::size_t>(block)], text, parsed, problem);
      std::lock_guard<std::mutex> lock(mutex);
      Slot& slot = slots[static_cast<std::size_t>(block % slots.size())];
      if (good) {
        // The parser gets the slot's old vector in exchange, so its memory serves a later block.
        slot.commands.swap(parsed);
      } else {
        slot.commands.clear();
        // The first error stays. The slot is still numbered and everyone woken, so that waiting
        // readers see the error and finish.
        if (error.empty()) {
          error = "the trace " + path + " changed after it was checked (" +
                  (problem.empty() ? std::string("its commands differ") : problem) + "); the replay stopped early";
        }
      }
      slot.block = block;
      changed.notify_all();
    }
  }

  // The parsers use the members, so they are joined before any member goes. The lock is released
  // first, since a parser needs it to see `closing`.
  ~State() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      closing = true;
      changed.notify_all();
    }
    for (std::thread& parser : parsers) parser.join();
  }
};

TraceReplay::TraceReplay(std::unique_ptr<State> state) : state_(std::move(state)) {}
TraceReplay::~TraceReplay() = default;

std::uint64_t TraceReplay::commandCount() const { return state_->trace.commands; }

const TraceFacts& TraceReplay::facts() const { return state_->trace.facts; }

std::string TraceReplay::error() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->error;
}

std::unique_ptr<TraceReplay> TraceReplay::open(const std::string& path, std::uint64_t frequency, unsigned drives,
                                               std::string& error, const std::atomic<int>* stop) {
  auto state = std::make_unique<State>();
  state->path = path;
  state->frequency = frequency;
  std::string reason;
  if (!state->file.open(path, reason)) {
    error = "cannot open the trace " + path + ": " + reason + "; give an existing file to --replay";
    return nullptr;
  }
  PositionalFile::Kind kind = PositionalFile::Kind::Other;
  std::uint64_t size = 0;
  if (!state->file.describe(kind, size, reason)) {
    error = "cannot read the trace " + path + ": " + reason;
    return nullptr;
  }
  if (kind == PositionalFile::Kind::Directory) {
    error = "the trace " + path + " is a directory; give a trace file to --replay";
    return nullptr;
  }
  if (kind != PositionalFile::Kind::Regular) {
    error = "the trace " + path + " is not a regular file; give a trace file to --replay (it is read twice)";
    return nullptr;
  }

  if (!checkTraceFile(state->file, path, size, stop, state->trace, error)) return nullptr;

  // The replay: a few parsers ahead of the drives, a ring of blocks between them.
  const unsigned parsers = std::max(1u, std::min(4u, std::thread::hardware_concurrency() / 2));
  // 8 hardware threads give 4 parsers and 10 slots; an unknown count, reported as 0, gives 1
  // parser and 4 slots.
  state->slots.resize(2 * parsers + 2);
  state->nextBlock.assign(std::max(1u, drives), 0);
  // The threads refer to the State itself, which stays in place when its owning pointer moves into
  // the TraceReplay.
  State& shared = *state;
  for (unsigned i = 0; i < parsers; ++i) {
    try {
      state->parsers.emplace_back([&shared] { shared.parseBlocks(); });
    } catch (const std::system_error&) {
      // One parser is enough for a replay, so only a failure to start the first is an error.
      if (i == 0) {
        error = "cannot start a thread to read the trace " + path + "; allow this program more processes or memory";
        return nullptr;
      }
      break;
    }
  }
  return std::unique_ptr<TraceReplay>(new TraceReplay(std::move(state)));
}

TraceReplay::Reader::Reader(Reader&& other) noexcept
    : replay_(other.replay_),
      drive_(other.drive_),
      block_(other.block_),
      position_(other.position_),
      holding_(other.holding_),
      done_(other.done_) {
  // Keeps the moved-from reader's destructor from marking the drive as done while the new one
  // still reads.
  other.done_ = true;
}

// A reader given up midway takes its drive out of the count; otherwise the parsers would wait for
// it, and the other drives for them.
TraceReplay::Reader::~Reader() {
  if (done_) return;
  State& state = *replay_->state_;
  std::lock_guard<std::mutex> lock(state.mutex);
  state.nextBlock[drive_] = std::numeric_limits<std::uint64_t>::max();
  state.changed.notify_all();
}

// Hands out at most the rest of one block, so a short count is not the end; 0 is. A block of 250
// read with capacity 100 gives 100, 100, 50. `capacity` must be above 0.
std::size_t TraceReplay::Reader::next(Command* commands, std::size_t capacity) {
  if (done_) return 0;
  State& state = *replay_->state_;
  for (;;) {
    // The slot is read without the lock: `nextBlock` still names this block, which keeps the
    // parsers from refilling it.
    if (holding_) {
      const State::Slot& slot = state.slots[static_cast<std::size_t>(block_ % state.slots.size())];
      const std::size_t n = std::min(capacity, slot.commands.size() - position_);
      if (n > 0) {
        std::copy_n(slot.commands.data() + position_, n, commands);
        position_ += n;
        return n;
      }
      // Also reached for a block without commands, such as one of comments only: the loop goes on
      // instead of returning 0.
      holding_ = false;
      ++block_;
      position_ = 0;
    }
    std::unique_lock<std::mutex> lock(state.mutex);
    // Gives up this drive's hold on the finished block and keeps the next one from being
    // overwritten.
    state.nextBlock[drive_] = block_;
    state.changed.notify_all();
    if (block_ == state.trace.chunks.size() || !state.error.empty()) {
      state.nextBlock[drive_] = std::numeric_limits<std::uint64_t>::max();
      done_ = true;
      return 0;
    }
    const State::Slot& slot = state.slots[static_cast<std::size_t>(block_ % state.slots.size())];
    state.changed.wait(lock, [&] { return slot.block == block_ || !state.error.empty(); });
    // The lock goes with the loop body; the next round takes it anew, sees the error and ends the
    // drive.
    if (!state.error.empty()) continue;
    holding_ = true;
  }
}

namespace {

class ReplayedCommands : public CommandSource {
 public:
  ReplayedCommands(TraceReplay& replay, unsigned drive) : reader_(replay.reader(drive)) {}
  std::size_t next(Command* commands, std::size_t capacity) override { return reader_.next(commands, capacity); }

 private:
  TraceReplay::Reader reader_;
};

}  // namespace

// Use one source per drive: two would overwrite each other's place in `nextBlock`.
std::unique_ptr<CommandSource> replayedCommands(TraceReplay& replay, unsigned drive) {
  return std::make_unique<ReplayedCommands>(replay, drive);
}

}  // namespace sim
