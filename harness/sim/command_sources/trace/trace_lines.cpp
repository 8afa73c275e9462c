/*
 * Turns one line of a recorded trace into a TraceLine, or into a text saying what is wrong with
 * it. readTraceLine tries fastTraceLine first, which reads the common shape in one pass, and hands
 * what that refuses to parseTraceLine, which splits the line into fields and words the error. The
 * quick reader may refuse a good line, but must not accept one that the full parser would refuse
 * or read otherwise. Nothing is kept between calls: the format comes in with each line.
 */
#include "sim/command_sources/trace/trace_lines.h"

#include <limits>
#include <vector>

#include "shared/decimal.h"

namespace sim {

namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The fields are views into `line`. There is at least one, even for an empty line, which
// detectTraceFormat counts on. Empty fields are kept: "r,,5" gives three.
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
    // Eight hexadecimal digits are 32 bits, so `value` cannot outgrow the status: "0x1F" gives 1,
    // then 1 * 16 + 15 = 31.
    if (text.size() > 8) return false;
    for (char c : text) {
      unsigned digit;
      if (c >= '0' && c <= '9')
        digit = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        digit = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        digit = static_cast<unsigned>(c - 'A' + 10);
      else
        return false;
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

// Despite its name, the bound of the times, directions, block sizes and offsets as well.
constexpr std::uint64_t kMaxLatencyNs = std::numeric_limits<std::uint64_t>::max();

// fio writes a read or write of block size 0 only for an averaging window.
const char* const kAveragedLine =
    "a read or write of block size 0: this fio log was written with log_avg_msec, one line a window holding the "
    "mean latency of that window's commands, not one line a command; log every command (write_lat_log without "
    "log_avg_msec) to replay it";

}  // namespace

// `out` is cleared first, so nothing of an earlier line survives; after an error it may be partly
// filled. A blank or comment line is no error: it gives an empty text with isCommand false.
std::string parseTraceLine(std::string_view line, TraceFormat format, TraceLine& out) {
  out = TraceLine{};
  if (isSkippable(line)) return "";
  const std::vector<std::string_view> fields = splitFields(line);

  if (format == TraceFormat::FioLatencyLog) {
    if (fields.size() < 4 || fields.size() > 6) {
      return "a fio latency log line has 4 to 6 fields (time_ms, latency_ns, direction, block_size, "
             "offset), this one has " +
             std::to_string(fields.size());
    }
    std::uint64_t number = 0;
    // Every field is checked, even the offset and priority, which are not kept. The later
    // parseDecimal calls on these fields can therefore ignore the result.
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!parseDecimal(fields[i], kMaxLatencyNs, number)) {
        static const char* const names[] = {"time", "latency", "direction", "block size", "offset", "priority"};
        return std::string("the ") + names[i] + " field " + shown(fields[i]) + " is not a whole number";
      }
    }
    std::uint64_t direction = 0, blockSize = 0;
    parseDecimal(fields[2], kMaxLatencyNs, direction);
    parseDecimal(fields[3], kMaxLatencyNs, blockSize);
    out.isFio = true;
    out.timed = true;
    out.direction = direction;
    parseDecimal(fields[0], kMaxLatencyNs, out.timeMs);
    // Trims, syncs and any other direction are not reads or writes: skipped, and counted.
    if (direction > 1) {
      out.otherDirection = true;
      return "";
    }
    // Must follow the direction test: a trim or sync with block size 0 is skipped like any other,
    // not taken for an averaged line.
    if (blockSize == 0) return kAveragedLine;
    out.isCommand = true;
    out.isRead = direction == 0;
    parseDecimal(fields[1], kMaxLatencyNs, out.latencyNs);
    return "";
  }

  if (fields.size() < 2 || fields.size() > 4) {
    return "a CSV line has 2 to 4 fields (direction,latency_ns[,status[,time_ms]]), this one has " +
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
  // A time needs a status before it, since only the place tells them apart: in "r,100,5" the 5 is
  // a status.
  if (fields.size() >= 3 && !parseStatus(fields[2], out.status)) {
    return "the status " + shown(fields[2]) + " is not an unsigned 32-bit number (decimal, or hexadecimal with 0x)";
  }
  if (fields.size() == 4) {
    if (!parseDecimal(fields[3], kMaxLatencyNs, out.timeMs)) {
      return "the time " + shown(fields[3]) + " is not a whole number of milliseconds";
    }
    out.timed = true;
  }
  out.isCommand = true;
  return "";
}

// Only the first field decides; the rest is left to the parser. A lone "7" is taken for a fio line
// here, and parseTraceLine then refuses it for having one field.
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

// The names must match exactly and in this order; the length tests keep a short header from being
// indexed past its end.
bool isCsvHeader(std::string_view line) {
  const std::vector<std::string_view> fields = splitFields(line);
  return fields.size() >= 2 && fields.size() <= 4 && fields[0] == "direction" && fields[1] == "latency_ns" &&
         (fields.size() < 3 || fields[2] == "status") && (fields.size() < 4 || fields[3] == "time_ms");
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

// Reads a run of at most `most` digits; false when there is none or it is longer.
bool fastNumber(const char*& p, const char* end, std::size_t most, std::uint64_t& value) {
  // An overlong run may wrap `number`, but the length test then refuses it. `value` is set even
  // so, and counts only when the result is true.
  const char* const first = p;
  std::uint64_t number = 0;
  while (p < end && isDigitChar(*p)) number = number * 10 + static_cast<std::uint64_t>(*p++ - '0');
  value = number;
  return p != first && static_cast<std::size_t>(p - first) <= most;
}

// After a field: blanks, then a comma (true, `more` set), the end of the line or a last carriage
// return (true, `more` clear); false for anything else.
bool fastSeparator(const char*& p, const char* end, bool& more) {
  while (p < end && isBlank(*p)) ++p;
  more = false;
  if (p == end || (*p == '\r' && p + 1 == end)) return true;
  if (*p != ',') return false;
  ++p;
  while (p < end && isBlank(*p)) ++p;
  more = true;
  return true;
}

// The common shape of a line, read without allocating: plain decimal fields with blanks around
// and commas between. False for anything else (comments, hexadecimal statuses, long numbers,
// errors), which parseTraceLine then judges; what this accepts, parseTraceLine reads the same.
bool fastTraceLine(std::string_view line, TraceFormat format, TraceLine& out) {
  const char* p = line.data();
  const char* const end = p + line.size();
  while (p < end && isBlank(*p)) ++p;
  bool more = false;
  if (format == TraceFormat::FioLatencyLog) {
    std::uint64_t fields[6];
    unsigned count = 0;
    // `count == 6` is tested before the array is indexed, so a seventh field ends the quick
    // reading. "12, 3400, 0, 4096" takes four rounds and leaves `count` at 4 with `more` clear.
    do {
      // 19 digits always fit in 64 bits.
      if (count == 6 || !fastNumber(p, end, 19, fields[count++]) || !fastSeparator(p, end, more)) return false;
    } while (more);
    if (count < 4) return false;
    // `out` is overwritten from here on, even if a block size of 0 still makes the answer false;
    // parseTraceLine clears it again.
    out = TraceLine{};
    out.isFio = true;
    out.timed = true;
    out.timeMs = fields[0];
    out.direction = fields[2];
    if (fields[2] > 1) {  // neither read nor write: skipped
      out.otherDirection = true;
      return true;
    }
    if (fields[3] == 0) return false;  // an averaging window: the full parser says so
    out.isCommand = true;
    out.isRead = fields[2] == 0;
    out.latencyNs = fields[1];
    return true;
  }
  if (p == end) return false;
  const char direction = *p++;
  if (direction != 'r' && direction != 'R' && direction != 'w' && direction != 'W') return false;
  std::uint64_t latency = 0, status = 0, timeMs = 0;
  if (!fastSeparator(p, end, more) || !more || !fastNumber(p, end, 19, latency) || !fastSeparator(p, end, more)) {
    return false;
  }
  // Nine digits stay below 2^32 (999999999 against 4294967295), so the cast below loses nothing; a
  // longer status goes to the full parser.
  if (more && (!fastNumber(p, end, 9, status) || !fastSeparator(p, end, more))) return false;
  // A comma after the status means that a time follows. Without a status `more` was already clear,
  // and both optional reads are passed over.
  const bool timed = more;
  if (timed && (!fastNumber(p, end, 19, timeMs) || !fastSeparator(p, end, more) || more)) return false;
  out = TraceLine{};
  out.isCommand = true;
  out.isRead = direction == 'r' || direction == 'R';
  out.latencyNs = latency;
  out.status = static_cast<std::uint32_t>(status);
  out.timed = timed;
  out.timeMs = timeMs;
  return true;
}

}  // namespace

// The quick reader needs no NUL test, since it refuses any byte that is not part of the common
// shape. The test comes before the full parser so that a comment holding a NUL is reported too,
// not skipped.
std::string readTraceLine(std::string_view line, TraceFormat format, TraceLine& out) {
  if (fastTraceLine(line, format, out)) return "";
  if (line.find('\0') != std::string_view::npos) return "the line holds a NUL byte; is this a text file?";
  return parseTraceLine(line, format, out);
}

std::string notATraceLine(std::string_view line) {
  return "neither a fio latency log line (\"time_ms, latency_ns, direction, block_size, offset\") nor a CSV line "
         "(\"r,latency_ns[,status]\"): " +
         shown(trim(line));
}

bool isSkippableLine(std::string_view line) { return isSkippable(line); }

// The bound comes from the array itself, so a name added at its end needs no other change.
const char* fioDirectionName(std::uint64_t direction) {
  static const char* const names[] = {"read", "write", "trim", "sync", "datasync", "sync_file_range"};
  return direction < sizeof names / sizeof names[0] ? names[direction] : "unknown";
}

std::string_view trimmedLine(std::string_view line) { return trim(line); }

}  // namespace sim
