#include "sim/command_sources/trace/trace_text.h"

#include "sim/command_sources/latency_ticks.h"

namespace sim {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

bool readOpening(std::string_view text, bool complete, TraceOpening& opening, std::string& error, bool& found,
                 OpeningScan* scan) {
  found = false;
  const std::uint64_t base = scan != nullptr ? scan->base : 0;
  std::size_t number = scan != nullptr ? scan->lineNumber : 1;
  std::size_t offset = base == 0 && text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
  std::size_t decided = 0;  // the bytes of the whole lines read
  for (; offset < text.size(); ++number) {
    const std::size_t end = text.find('\n', offset);
    if (end == std::string_view::npos && !complete) break;
    const std::string_view line =
        text.substr(offset, end == std::string_view::npos ? std::string_view::npos : end - offset);
    if (!isSkippableLine(line)) {
      found = true;
      opening.firstLine = number;
      if (line.find('\0') != std::string_view::npos) {
        error = std::to_string(number) + ": the line holds a NUL byte; is this a text file?";
        return false;
      }
      if (isCsvHeader(line)) {
        opening.format = TraceFormat::Csv;
        opening.hasHeader = true;
        // Where the line starts, before any mark.
        opening.headerOffset = number == 1 ? 0 : base + offset;
        return true;
      }
      if (!detectTraceFormat(trimmedLine(line), opening.format)) {
        error = std::to_string(number) + ": " + notATraceLine(line);
        return false;
      }
      return true;
    }
    if (end == std::string_view::npos) {
      decided = text.size();
      ++number;
      break;
    }
    offset = end + 1;
    decided = offset;
  }
  if (scan != nullptr) {
    scan->base = base + decided;
    scan->lineNumber = number;
  }
  return true;
}

std::string_view lineText(std::string_view line, std::uint64_t offset) {
  if (offset == 0 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark) line.remove_prefix(kByteOrderMark.size());
  return line;
}

Trace parseTrace(std::string_view text, const std::string& source, std::uint64_t frequency) {
  Trace trace;
  TraceOpening opening;
  std::string error;
  bool found = false;
  if (!readOpening(text, true, opening, error, found)) {
    trace.error = source + ":" + error;
    return trace;
  }
  std::size_t lineNumber = 0;
  forEachLine(text, 0, [&](std::string_view line, std::uint64_t offset) {
    ++lineNumber;
    if (opening.hasHeader && offset == opening.headerOffset) return true;
    TraceLine parsed;
    const std::string problem = readTraceLine(lineText(line, offset), opening.format, parsed);
    if (!problem.empty()) {
      trace.error = source + ":" + std::to_string(lineNumber) + ": " + problem;
      return false;
    }
    if (parsed.isCommand) {
      trace.commands.push_back({latencyTicks(parsed.latencyNs, frequency), parsed.status, parsed.isRead});
    }
    return true;
  });
  if (!trace.error.empty()) {
    trace.commands.clear();
  } else if (trace.commands.empty()) {
    trace.error = source + ": the trace holds no read or write commands";
  }
  return trace;
}

}  // namespace sim
