// A recorded trace replayed: the file is checked whole before any test (trace_check.h: a bad line
// stops the run there, named by file and line) and then read again in blocks as the drives go, so
// that memory does not grow with the trace.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "sim/command_sources/command_source.h"
#include "sim/command_sources/trace/trace_check.h"

namespace sim {

// A checked trace file, replayed to every drive at once: the file is read again in blocks that
// all drives share, each block parsed once and dropped when every drive is past it.
class TraceReplay {
 public:
  // Checks the whole file in one pass; null with `error` set when it cannot be replayed. A
  // non-zero `stop` ends the check early.
  static std::unique_ptr<TraceReplay> open(const std::string& path, std::uint64_t frequency, unsigned drives,
                                           std::string& error, const std::atomic<int>* stop = nullptr);
  ~TraceReplay();
  TraceReplay(const TraceReplay&) = delete;
  TraceReplay& operator=(const TraceReplay&) = delete;

  std::uint64_t commandCount() const;
  // What the check found of the trace: its lines skipped, the span of its time stamps.
  const TraceFacts& facts() const;

  // One drive's way through the trace. Every drive's reader must read to the end, or be
  // destroyed, for the others to go on.
  class Reader {
   public:
    Reader(TraceReplay& replay, unsigned drive) : replay_(&replay), drive_(drive) {}
    Reader(Reader&& other) noexcept;
    ~Reader();
    std::size_t next(Command* commands, std::size_t capacity);

   private:
    TraceReplay* replay_;
    unsigned drive_;
    std::uint64_t block_ = 0;
    std::size_t position_ = 0;
    bool holding_ = false;
    bool done_ = false;
  };
  Reader reader(unsigned drive) { return Reader(*this, drive); }

  // Empty, or what went wrong while reading the file again (it changed after the check).
  std::string error() const;

  struct State;

 private:
  explicit TraceReplay(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// A drive's commands: its reader of the replay.
std::unique_ptr<CommandSource> replayedCommands(TraceReplay& replay, unsigned drive);

}  // namespace sim
