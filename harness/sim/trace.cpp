#include "trace.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "capture/tick_conversion.h"
#include "decimal.h"

namespace sim {

namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t comma = line.find(',');
    fields.push_back(trim(line.substr(0, comma)));
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

using standin::parseDecimal;

bool parseStatus(std::string_view text, std::uint32_t& status) {
  std::uint64_t value = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    if (text.size() > 8) return false;
    for (char c : text) {
      unsigned digit;
      if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
      else return false;
      value = value * 16 + digit;
    }
  } else if (!parseDecimal(text, std::numeric_limits<std::uint32_t>::max(), value)) {
    return false;
  }
  status = static_cast<std::uint32_t>(value);
  return true;
}

bool isSkippable(std::string_view line) {
  line = trim(line);
  return line.empty() || line.front() == '#';
}

std::string shown(std::string_view text) { return "\"" + std::string(text.substr(0, 60)) + "\""; }

constexpr std::uint64_t kMaxLatencyNs = std::numeric_limits<std::uint64_t>::max();

}  // namespace

std::string parseTraceLine(std::string_view line, TraceFormat format, TraceLine& out) {
  out = TraceLine{};
  if (isSkippable(line)) return "";
  const std::vector<std::string_view> fields = splitFields(line);

  if (format == TraceFormat::FioLatencyLog) {
    if (fields.size() < 4 || fields.size() > 6) {
      return "a fio latency log line has 4 to 6 fields (time_ms, latency_ns, direction, block_size, "
             "offset), this one has " + std::to_string(fields.size());
    }
    std::uint64_t number = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!parseDecimal(fields[i], kMaxLatencyNs, number)) {
        static const char* const names[] = {"time", "latency", "direction", "block size", "offset", "priority"};
        return std::string("the ") + names[i] + " field " + shown(fields[i]) + " is not a whole number";
      }
    }
    std::uint64_t direction = 0;
    parseDecimal(fields[2], kMaxLatencyNs, direction);
    // Trims, syncs and any other direction are not reads or writes: skipped.
    if (direction > 1) return "";
    out.isCommand = true;
    out.isRead = direction == 0;
    parseDecimal(fields[1], kMaxLatencyNs, out.latencyNs);
    return "";
  }

  if (fields.size() < 2 || fields.size() > 3) {
    return "a CSV line has 2 or 3 fields (direction,latency_ns[,status]), this one has " +
           std::to_string(fields.size());
  }
  const std::string_view direction = fields[0];
  if (direction == "r" || direction == "R") {
    out.isRead = true;
  } else if (direction == "w" || direction == "W") {
    out.isRead = false;
  } else {
    return "the direction " + shown(direction) + " is neither r nor w";
  }
  if (!parseDecimal(fields[1], kMaxLatencyNs, out.latencyNs)) {
    return "the latency " + shown(fields[1]) + " is not a whole number of nanoseconds";
  }
  if (fields.size() == 3 && !parseStatus(fields[2], out.status)) {
    return "the status " + shown(fields[2]) + " is not an unsigned 32-bit number (decimal, or hexadecimal with 0x)";
  }
  out.isCommand = true;
  return "";
}

bool detectTraceFormat(std::string_view firstLine, TraceFormat& format) {
  const std::string_view first = splitFields(firstLine)[0];
  if (first == "r" || first == "R" || first == "w" || first == "W") {
    format = TraceFormat::Csv;
    return true;
  }
  std::uint64_t number = 0;
  if (parseDecimal(first, kMaxLatencyNs, number)) {
    format = TraceFormat::FioLatencyLog;
    return true;
  }
  return false;
}

Trace parseTrace(std::string_view text, const std::string& source, std::uint64_t frequency) {
  Trace trace;
  bool formatKnown = false;
  TraceFormat format = TraceFormat::Csv;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (isSkippable(line)) continue;
    const std::string where = source + ":" + std::to_string(lineNumber) + ": ";
    if (line.find('\0') != std::string_view::npos) {
      trace.error = where + "the line holds a NUL byte; is this a text file?";
      break;
    }
    if (!formatKnown) {
      if (!detectTraceFormat(trim(line), format)) {
        trace.error = where + "neither a fio latency log line (\"time_ms, latency_ns, direction, block_size, "
                              "offset\") nor a CSV line (\"r,latency_ns[,status]\"): " + shown(trim(line));
        break;
      }
      formatKnown = true;
    }
    TraceLine parsed;
    const std::string problem = parseTraceLine(line, format, parsed);
    if (!problem.empty()) {
      trace.error = where + problem;
      break;
    }
    if (parsed.isCommand) {
      trace.commands.push_back(
          {histogram::mulDivFloor(parsed.latencyNs, frequency, 1000000000u), parsed.status, parsed.isRead});
    }
  }
  if (!trace.error.empty()) {
    trace.commands.clear();
  } else if (trace.commands.empty()) {
    trace.error = source + ": the trace holds no read or write commands";
  }
  return trace;
}

Trace loadTrace(const std::string& path, std::uint64_t frequency) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    Trace trace;
    trace.error = "the trace " + path + " is a directory; give a trace file to --replay";
    return trace;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    Trace trace;
    trace.error = "cannot open the trace " + path + ": " + std::strerror(errno) + "; give an existing file to --replay";
    return trace;
  }
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) {
    Trace trace;
    trace.error = "cannot read the trace " + path + ": " + std::strerror(errno);
    return trace;
  }
  return parseTrace(text.str(), path, frequency);
}

}  // namespace sim
