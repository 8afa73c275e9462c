// Recorded traces of completed commands: fio latency logs and a plain CSV. Pure parsing; the
// file is read whole first so that a bad line stops the run before the test starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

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

struct TraceCommand {
  std::uint64_t ticks;  // latency in counter ticks, rounded down
  std::uint32_t status;
  bool isRead;
};

struct Trace {
  std::vector<TraceCommand> commands;
  std::string error;  // "FILE:LINE: what is wrong", empty when the whole trace is good
};

// Parses a whole trace; `source` names it in error messages. Latencies become ticks of a counter
// running at `frequency` ticks per second: floor(latency_ns * frequency / 10^9).
Trace parseTrace(std::string_view text, const std::string& source, std::uint64_t frequency);

// Reads and parses a trace file.
Trace loadTrace(const std::string& path, std::uint64_t frequency);

}  // namespace sim
