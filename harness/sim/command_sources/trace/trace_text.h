// A trace's text: its opening (the format, from the first line that is not blank or a comment,
// and a CSV header to skip), its lines one by one, and a whole trace held in memory parsed.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "sim/command_sources/trace/trace_lines.h"

namespace sim {

// The opening of a trace: its format from the first line that is not blank or a comment, and
// whether that line is a CSV header to skip.
struct TraceOpening {
  TraceFormat format = TraceFormat::Csv;
  std::size_t firstLine = 0;     // 1-based number of the line the format came from
  std::size_t headerOffset = 0;  // byte offset of the header line, when there is one
  bool hasHeader = false;
};

// Where a window of a file's text starts: its byte offset and the number of its first line.
struct OpeningScan {
  std::uint64_t base = 0;
  std::size_t lineNumber = 1;
};

// Reads the opening from the lines at the start of `text`; false with `error` ("LINE: what") set
// when the first such line is of neither format. `found` is clear when no such line comes within
// `text`; with `complete` clear, more text may then hold it. With `scan`, `text` is the window of
// the file that it names, and it is moved past the whole lines read when none decided.
bool readOpening(std::string_view text, bool complete, TraceOpening& opening, std::string& error, bool& found,
                 OpeningScan* scan = nullptr);

// Calls `each(line, offset)` for every line of `text`, which starts at byte `base` of its file;
// the line is without its line feed.
template <typename Each>
bool forEachLine(std::string_view text, std::uint64_t base, Each&& each) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    const char* const start = text.data() + offset;
    const void* const found = std::memchr(start, '\n', text.size() - offset);
    const std::size_t length =
        found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - start) : text.size() - offset;
    if (!each(std::string_view(start, length), base + offset)) return false;
    offset += length + 1;
  }
  return true;
}

// The text of a line for the parsers: without the byte-order mark that may open the file.
std::string_view lineText(std::string_view line, std::uint64_t offset);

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

}  // namespace sim
