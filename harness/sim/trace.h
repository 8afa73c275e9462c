// Recorded traces of completed commands: fio latency logs and a plain CSV. A trace file is checked
// whole before any test (a bad line stops the run there, named by file and line) and then
// replayed from the file again in blocks, so that memory does not grow with the trace.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct Command;

enum class TraceFormat {
  FioLatencyLog,  // "time_ms, latency_ns, direction, block_size[, offset[, priority]]"
  Csv,            // "direction,latency_ns[,status]", direction r or w
};

struct TraceLine {
  bool isCommand = false;  // false: a line to skip (blank, comment, trim or sync in a fio log)
  bool isRead = false;
  std::uint32_t status = 0;
  std::uint64_t latencyNs = 0;
};

// Parses one line of a known format into `out`; returns an empty text, or what is wrong.
std::string parseTraceLine(std::string_view line, TraceFormat format, TraceLine& out);

// The format of a trace, from its first line that is not blank or a comment. False when it is
// neither format.
bool detectTraceFormat(std::string_view firstLine, TraceFormat& format);

// A CSV trace's header line, "direction,latency_ns" or "direction,latency_ns,status".
bool isCsvHeader(std::string_view line);

struct TraceCommand {
  std::uint64_t ticks;  // latency in counter ticks, rounded down
  std::uint32_t status;
  bool isRead;
};

struct Trace {
  std::vector<TraceCommand> commands;
  std::string error;  // "FILE:LINE: what is wrong", empty when the whole trace is good
};

// Parses a whole trace held in memory; `source` names it in error messages. Latencies become
// ticks of a counter running at `frequency` ticks per second: floor(latency_ns * frequency / 10^9).
// A UTF-8 byte-order mark and, in a CSV trace, one header line may open the text.
Trace parseTrace(std::string_view text, const std::string& source, std::uint64_t frequency);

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

}  // namespace sim
