// The lines of a recorded trace, in either of its two formats: fio latency logs and a plain CSV.
// A line is read by a quick reader of the common shape, and otherwise by the full parser, which
// says what is wrong with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

enum class TraceFormat {
  FioLatencyLog,  // "time_ms, latency_ns, direction, block_size[, offset[, priority]]"
  Csv,            // "direction,latency_ns[,status[,time_ms]]", direction r or w
};

struct TraceLine {
  bool isCommand = false;  // false: a line to skip (blank, comment, trim or sync in a fio log)
  bool isRead = false;
  std::uint32_t status = 0;
  std::uint64_t latencyNs = 0;
  // A fio log line: its time stamp (ms since the job started) and direction; a direction other
  // than 0 (read) and 1 (write), such as 2 (trim), is a line skipped.
  bool isFio = false;
  bool otherDirection = false;
  bool timed = false;  // the line carries a time stamp: every fio line, a CSV line with its fourth field
  std::uint64_t timeMs = 0;
  std::uint64_t direction = 0;
};

// fio's name for a direction of its logs: "read", "write", "trim", "sync", ...; "unknown" for
// one it does not have.
const char* fioDirectionName(std::uint64_t direction);

// Parses one line of a known format into `out`; returns an empty text, or what is wrong.
std::string parseTraceLine(std::string_view line, TraceFormat format, TraceLine& out);

// The same, through the quick reader when the line has the common shape: what it accepts,
// parseTraceLine reads the same.
std::string readTraceLine(std::string_view line, TraceFormat format, TraceLine& out);

// The format of a trace, from its first line that is not blank or a comment. False when it is
// neither format.
bool detectTraceFormat(std::string_view firstLine, TraceFormat& format);

// A CSV trace's header line, "direction,latency_ns", "direction,latency_ns,status" or
// "direction,latency_ns,status,time_ms".
bool isCsvHeader(std::string_view line);

// A blank line or a comment ("#"), skipped in either format.
bool isSkippableLine(std::string_view line);

// The line without the blanks around it (and a last carriage return).
std::string_view trimmedLine(std::string_view line);

// What to say of a first line that is of neither format.
std::string notATraceLine(std::string_view line);

}  // namespace sim
