#include "trace.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include "commands.h"
#include "positional_file.h"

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


bool isCsvHeader(std::string_view line) {
  const std::vector<std::string_view> fields = splitFields(line);
  return (fields.size() == 2 || fields.size() == 3) && fields[0] == "direction" && fields[1] == "latency_ns" &&
         (fields.size() == 2 || fields[2] == "status");
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

// Reads a run of at most `most` digits; false when there is none or it is longer.
bool fastNumber(const char*& p, const char* end, std::size_t most, std::uint64_t& value) {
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
    do {
      // 19 digits always fit in 64 bits.
      if (count == 6 || !fastNumber(p, end, 19, fields[count++]) || !fastSeparator(p, end, more)) return false;
    } while (more);
    if (count < 4) return false;
    out = TraceLine{};
    if (fields[2] > 1) return true;  // neither read nor write: skipped
    out.isCommand = true;
    out.isRead = fields[2] == 0;
    out.latencyNs = fields[1];
    return true;
  }
  if (p == end) return false;
  const char direction = *p++;
  if (direction != 'r' && direction != 'R' && direction != 'w' && direction != 'W') return false;
  std::uint64_t latency = 0, status = 0;
  if (!fastSeparator(p, end, more) || !more || !fastNumber(p, end, 19, latency) || !fastSeparator(p, end, more)) {
    return false;
  }
  if (more && (!fastNumber(p, end, 9, status) || !fastSeparator(p, end, more) || more)) return false;
  out = TraceLine{};
  out.isCommand = true;
  out.isRead = direction == 'r' || direction == 'R';
  out.latencyNs = latency;
  out.status = static_cast<std::uint32_t>(status);
  return true;
}

// One line of a trace whose format is known: empty, or what is wrong with it.
std::string readTraceLine(std::string_view line, TraceFormat format, TraceLine& out) {
  if (fastTraceLine(line, format, out)) return "";
  if (line.find('\0') != std::string_view::npos) return "the line holds a NUL byte; is this a text file?";
  return parseTraceLine(line, format, out);
}

std::string notATraceLine(std::string_view line) {
  return "neither a fio latency log line (\"time_ms, latency_ns, direction, block_size, offset\") nor a CSV line "
         "(\"r,latency_ns[,status]\"): " + shown(trim(line));
}

// The opening of a trace: its format from the first line that is not blank or a comment, and
// whether that line is a CSV header to skip.
struct TraceOpening {
  TraceFormat format = TraceFormat::Csv;
  std::size_t firstLine = 0;     // 1-based number of the line the format came from
  std::size_t headerOffset = 0;  // byte offset of the header line, when there is one
  bool hasHeader = false;
};

// Reads the opening from the lines at the start of `text`; false with `error` ("LINE: what") set
// when the first such line is of neither format, or when no such line comes within `text`
// (`complete` clear: more text may hold it).
bool readOpening(std::string_view text, bool complete, TraceOpening& opening, std::string& error, bool& found) {
  found = false;
  std::size_t offset = text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
  for (std::size_t number = 1; offset < text.size(); ++number) {
    const std::size_t end = text.find('\n', offset);
    if (end == std::string_view::npos && !complete) return true;
    const std::string_view line = text.substr(offset, end == std::string_view::npos ? std::string_view::npos : end - offset);
    if (!isSkippable(line)) {
      found = true;
      opening.firstLine = number;
      if (line.find('\0') != std::string_view::npos) {
        error = std::to_string(number) + ": the line holds a NUL byte; is this a text file?";
        return false;
      }
      if (isCsvHeader(line)) {
        opening.format = TraceFormat::Csv;
        opening.hasHeader = true;
        opening.headerOffset = number == 1 ? 0 : offset;  // where the line starts, before any mark
        return true;
      }
      if (!detectTraceFormat(trim(line), opening.format)) {
        error = std::to_string(number) + ": " + notATraceLine(line);
        return false;
      }
      return true;
    }
    if (end == std::string_view::npos) break;
    offset = end + 1;
  }
  return true;
}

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
std::string_view lineText(std::string_view line, std::uint64_t offset) {
  if (offset == 0 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark) line.remove_prefix(kByteOrderMark.size());
  return line;
}

}  // namespace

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
      trace.commands.push_back(
          {histogram::mulDivFloor(parsed.latencyNs, frequency, 1000000000u), parsed.status, parsed.isRead});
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

// ---- Trace files ----

namespace {

constexpr std::size_t kChunkBytes = 1u << 20;  // text read at once; also the replay's block

// A run of whole lines of the file: what one replay block holds.
struct Chunk {
  std::uint64_t offset;
  std::uint64_t length;
  std::uint64_t commands;
};

// What checking one stretch of the file found.
struct StretchCheck {
  std::vector<Chunk> chunks;
  std::uint64_t lines = 0;
  std::uint64_t failedLine = 0;  // 1-based within the stretch; 0: none
  std::string problem;           // of the failed line, or of reading the file
};

void checkStretch(const PositionalFile& file, std::uint64_t begin, std::uint64_t end, const TraceOpening& opening,
                  const std::atomic<int>* stop, StretchCheck& result) {
  std::vector<char> buffer;
  std::uint64_t offset = begin;
  while (offset < end) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed) != 0) {
      result.problem = "interrupted";
      return;
    }
    // Whole lines: a chunk ends after the last line feed it holds, or grows to hold a longer line.
    std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, end - offset));
    buffer.resize(length);
    std::string reason;
    if (!file.readAt(buffer.data(), length, offset, reason)) {
      result.problem = "cannot read: " + (reason.empty() ? std::string("the file got shorter") : reason);
      return;
    }
    while (offset + length < end && std::memchr(buffer.data(), '\n', length) == nullptr) {
      const std::size_t more = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), end - offset - length));
      buffer.resize(length + more);
      if (!file.readAt(buffer.data() + length, more, offset + length, reason)) {
        result.problem = "cannot read: " + (reason.empty() ? std::string("the file got shorter") : reason);
        return;
      }
      length += more;
    }
    if (offset + length < end) {
      while (buffer[length - 1] != '\n') --length;  // found above, so the loop ends on it
    }
    Chunk chunk{offset, length, 0};
    const bool good = forEachLine(std::string_view(buffer.data(), length), offset,
                                  [&](std::string_view line, std::uint64_t lineOffset) {
                                    ++result.lines;
                                    if (opening.hasHeader && lineOffset == opening.headerOffset) return true;
                                    TraceLine parsed;
                                    std::string problem =
                                        readTraceLine(lineText(line, lineOffset), opening.format, parsed);
                                    if (!problem.empty()) {
                                      result.failedLine = result.lines;
                                      result.problem = std::move(problem);
                                      return false;
                                    }
                                    chunk.commands += parsed.isCommand ? 1 : 0;
                                    return true;
                                  });
    if (!good) return;
    result.chunks.push_back(chunk);
    offset += length;
  }
}

// The first byte of the first line that starts at or after `offset`.
bool lineStartFrom(const PositionalFile& file, std::uint64_t offset, std::uint64_t size, std::uint64_t& start,
                   std::string& reason) {
  if (offset == 0) {
    start = 0;
    return true;
  }
  char buffer[4096];
  for (std::uint64_t at = offset - 1; at < size; at += sizeof buffer) {
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, size - at));
    if (!file.readAt(buffer, length, at, reason)) {
      if (reason.empty()) reason = "the file got shorter";
      return false;
    }
    if (const void* found = std::memchr(buffer, '\n', length)) {
      start = at + static_cast<std::uint64_t>(static_cast<const char*>(found) - buffer) + 1;
      return true;
    }
  }
  start = size;
  return true;
}

unsigned workerCount(std::uint64_t bytes) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::uint64_t byWork = bytes / (8 * kChunkBytes) + 1;
  return static_cast<unsigned>(std::min<std::uint64_t>({cores, 8, byWork}));
}

}  // namespace

struct TraceReplay::State {
  PositionalFile file;
  std::string path;
  std::uint64_t frequency = 0;
  TraceOpening opening;
  std::vector<Chunk> chunks;
  std::uint64_t commands = 0;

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

  std::uint64_t slowest() const { return *std::min_element(nextBlock.begin(), nextBlock.end()); }

  bool parse(const Chunk& chunk, std::vector<char>& text, std::vector<Command>& out, std::string& problem) const {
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
                         if (opening.hasHeader && offset == opening.headerOffset) return true;
                         TraceLine parsed;
                         problem = readTraceLine(lineText(line, offset), opening.format, parsed);
                         if (!problem.empty()) return false;
                         if (parsed.isCommand) {
                           const std::uint64_t ticks = exact ? parsed.latencyNs
                                                             : histogram::mulDivFloor(parsed.latencyNs, frequency,
                                                                                      1000000000u);
                           out.push_back({ticks, parsed.status, parsed.isRead});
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
        if (closing || nextToParse == chunks.size()) return;
        block = nextToParse++;
        // Every drive done, or the slot free: the drives are all past the block it held before.
        const auto everyoneDone = [&] { return slowest() == std::numeric_limits<std::uint64_t>::max(); };
        changed.wait(lock, [&] { return closing || everyoneDone() || block < slowest() + slots.size(); });
        if (closing || everyoneDone()) return;
      }
      // The slot's previous block is behind every drive: nobody reads it any more.
      std::string problem;
      const bool good = parse(chunks[static_cast<std::size_t>(block)], text, parsed, problem);
      std::lock_guard<std::mutex> lock(mutex);
      Slot& slot = slots[static_cast<std::size_t>(block % slots.size())];
      if (good) {
        slot.commands.swap(parsed);
      } else {
        slot.commands.clear();
        if (error.empty()) {
          error = "the trace " + path + " changed after it was checked (" +
                  (problem.empty() ? std::string("its commands differ") : problem) + "); the replay stopped early";
        }
      }
      slot.block = block;
      changed.notify_all();
    }
  }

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

std::uint64_t TraceReplay::commandCount() const { return state_->commands; }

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

  // The format, from the opening lines.
  std::vector<char> head;
  bool found = false;
  for (std::uint64_t length = std::min<std::uint64_t>(size, 64 * 1024);; length = std::min(size, length * 4)) {
    head.resize(static_cast<std::size_t>(length));
    if (!state->file.readAt(head.data(), head.size(), 0, reason)) {
      error = "cannot read the trace " + path + ": " + (reason.empty() ? std::string("it got shorter") : reason);
      return nullptr;
    }
    std::string problem;
    if (!readOpening(std::string_view(head.data(), head.size()), length == size, state->opening, problem, found)) {
      error = path + ":" + problem;
      return nullptr;
    }
    if (found || length == size) break;
  }
  if (!found) {
    error = path + ": the trace holds no read or write commands";
    return nullptr;
  }

  // The whole file checked, in stretches side by side; the first bad line by position wins.
  const unsigned workers = workerCount(size);
  std::vector<std::uint64_t> starts(workers + 1, size);
  for (unsigned i = 0; i < workers; ++i) {
    if (!lineStartFrom(state->file, size * i / workers, size, starts[i], reason)) {
      error = "cannot read the trace " + path + ": " + reason;
      return nullptr;
    }
  }
  std::vector<StretchCheck> checks(workers);
  {
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < workers; ++i) {
      try {
        threads.emplace_back(checkStretch, std::cref(state->file), starts[i], starts[i + 1], std::cref(state->opening), stop,
                             std::ref(checks[i]));
      } catch (const std::system_error&) {
        checkStretch(state->file, starts[i], starts[i + 1], state->opening, stop, checks[i]);  // here, then
      }
    }
    checkStretch(state->file, starts[0], starts[1], state->opening, stop, checks[0]);
    for (std::thread& thread : threads) thread.join();
  }
  std::uint64_t linesBefore = 0;
  for (StretchCheck& check : checks) {
    if (!check.problem.empty()) {
      if (check.problem == "interrupted") {
        error = "interrupted while checking the trace " + path;
      } else if (check.failedLine == 0) {
        error = "cannot read the trace " + path + ": " + check.problem;
      } else {
        error = path + ":" + std::to_string(linesBefore + check.failedLine) + ": " + check.problem;
      }
      return nullptr;
    }
    linesBefore += check.lines;
    for (const Chunk& chunk : check.chunks) {
      state->commands += chunk.commands;
      state->chunks.push_back(chunk);
    }
  }
  if (state->commands == 0) {
    error = path + ": the trace holds no read or write commands";
    return nullptr;
  }

  // The replay: a few parsers ahead of the drives, a ring of blocks between them.
  const unsigned parsers = std::max(1u, std::min(4u, std::thread::hardware_concurrency() / 2));
  state->slots.resize(2 * parsers + 2);
  state->nextBlock.assign(std::max(1u, drives), 0);
  State& shared = *state;
  for (unsigned i = 0; i < parsers; ++i) {
    try {
      state->parsers.emplace_back([&shared] { shared.parseBlocks(); });
    } catch (const std::system_error&) {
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
    : replay_(other.replay_), drive_(other.drive_), block_(other.block_), position_(other.position_),
      holding_(other.holding_), done_(other.done_) {
  other.done_ = true;
}

TraceReplay::Reader::~Reader() {
  if (done_) return;
  State& state = *replay_->state_;
  std::lock_guard<std::mutex> lock(state.mutex);
  state.nextBlock[drive_] = std::numeric_limits<std::uint64_t>::max();
  state.changed.notify_all();
}

std::size_t TraceReplay::Reader::next(Command* commands, std::size_t capacity) {
  if (done_) return 0;
  State& state = *replay_->state_;
  for (;;) {
    if (holding_) {
      const State::Slot& slot = state.slots[static_cast<std::size_t>(block_ % state.slots.size())];
      const std::size_t n = std::min(capacity, slot.commands.size() - position_);
      if (n > 0) {
        std::copy_n(slot.commands.data() + position_, n, commands);
        position_ += n;
        return n;
      }
      holding_ = false;
      ++block_;
      position_ = 0;
    }
    std::unique_lock<std::mutex> lock(state.mutex);
    state.nextBlock[drive_] = block_;
    state.changed.notify_all();
    if (block_ == state.chunks.size() || !state.error.empty()) {
      state.nextBlock[drive_] = std::numeric_limits<std::uint64_t>::max();
      done_ = true;
      return 0;
    }
    const State::Slot& slot = state.slots[static_cast<std::size_t>(block_ % state.slots.size())];
    state.changed.wait(lock, [&] { return slot.block == block_ || !state.error.empty(); });
    if (!state.error.empty()) continue;
    holding_ = true;
  }
}

}  // namespace sim
