// A trace file checked whole before any test, so that a bad line stops the run before the agent
// sees a command: its opening, and the runs of whole lines that the replay's blocks then are.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/command_sources/trace/trace_text.h"
#include "sim/os/positional_file.h"

namespace sim {

// A run of whole lines of the file: what one replay block holds.
struct TraceChunk {
  std::uint64_t offset;
  std::uint64_t length;
  std::uint64_t commands;
};

// What the check found of the trace beyond its commands, for the summary.
struct TraceFacts {
  std::uint64_t commands = 0;
  std::map<std::uint64_t, std::uint64_t> skipped;  // fio lines of neither reads nor writes, by direction
  bool timed = false;                              // every command carries a time stamp (a fio log, or a
                                                   // CSV trace with its time_ms column on every line)
  std::uint64_t firstMs = 0;                       // the earliest and latest time stamp of a command
  std::uint64_t lastMs = 0;
  std::uint64_t closingMs = 0;    // the stamp of the last timed command in the file's order
  std::uint64_t backLine = 0;     // the first command line stamped before the command before it; 0: none
  std::uint64_t untimedLine = 0;  // the first command line without a time stamp; 0: none
  // The first command line whose stamp is more than kLongestPaceJumpMs past every stamp before it
  // (what a paced replay would wait there), and by how much; 0: none.
  std::uint64_t jumpLine = 0;
  std::uint64_t jumpMs = 0;
};

// The longest wait a paced replay takes between two commands: a day. A longer one is no pause of
// a recording but a stamp that went wrong (2^64 - 1 ms is 585 million years).
constexpr std::uint64_t kLongestPaceJumpMs = 24ull * 60 * 60 * 1000;

struct CheckedTrace {
  TraceOpening opening;
  std::vector<TraceChunk> chunks;
  std::uint64_t commands = 0;
  TraceFacts facts;
};

// Checks the opened file of `size` bytes, named `path` in messages, in stretches side by side;
// false with `error` set at the first bad line by position ("PATH:LINE: what"), a failed read, a
// trace without commands, or a stop request (`stop` non-zero).
bool checkTraceFile(const PositionalFile& file, const std::string& path, std::uint64_t size,
                    const std::atomic<int>* stop, CheckedTrace& checked, std::string& error);

}  // namespace sim
