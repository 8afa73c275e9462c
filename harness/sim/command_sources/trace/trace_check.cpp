#include "sim/command_sources/trace/trace_check.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>

namespace sim {

namespace {

constexpr std::size_t kChunkBytes = 1u << 20;  // text read at once; also the replay's block

// What checking one stretch of the file found.
// A command whose stamp may jump past every stamp before it in the whole file: the stretch's first
// stamped command, and each that jumps so past those before it in the stretch.
struct StampJump {
  std::uint64_t line;  // 1-based within the stretch
  std::uint64_t timeMs;
  bool stretchsFirst;           // else it jumps so past the stamps before it in the stretch
  std::uint64_t pastStretchMs;  // by how much, then
};

struct StretchCheck {
  std::vector<TraceChunk> chunks;
  TraceFacts facts;
  std::vector<StampJump> jumps;
  std::uint64_t lines = 0;
  std::uint64_t failedLine = 0;  // 1-based within the stretch; 0: none
  std::uint64_t openingMs = 0;   // the stamp of its first timed command, and that command's line
  std::uint64_t openingLine = 0;
  std::string problem;  // of the failed line, or of reading the file
};

void noteTime(TraceFacts& facts, std::uint64_t timeMs) {
  facts.closingMs = timeMs;
  facts.firstMs = facts.timed ? std::min(facts.firstMs, timeMs) : timeMs;
  facts.lastMs = facts.timed ? std::max(facts.lastMs, timeMs) : timeMs;
  facts.timed = true;
}

// A command without a time stamp: the trace is timed only when none is.
void noteUntimed(TraceFacts& facts, std::uint64_t line) {
  if (facts.untimedLine == 0) facts.untimedLine = line;
}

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
    TraceChunk chunk{offset, length, 0};
    const bool good = forEachLine(
        std::string_view(buffer.data(), length), offset, [&](std::string_view line, std::uint64_t lineOffset) {
          ++result.lines;
          if (opening.hasHeader && lineOffset == opening.headerOffset) return true;
          TraceLine parsed;
          std::string problem = readTraceLine(lineText(line, lineOffset), opening.format, parsed);
          if (!problem.empty()) {
            result.failedLine = result.lines;
            result.problem = std::move(problem);
            return false;
          }
          chunk.commands += parsed.isCommand ? 1 : 0;
          if (parsed.otherDirection) ++result.facts.skipped[parsed.direction];
          if (parsed.isCommand && parsed.timed) {
            const bool first = !result.facts.timed;
            const std::uint64_t latest = result.facts.lastMs;
            if (first || (parsed.timeMs > latest && parsed.timeMs - latest > kLongestPaceJumpMs)) {
              result.jumps.push_back({result.lines, parsed.timeMs, first, first ? 0 : parsed.timeMs - latest});
            }
            if (first) {
              result.openingMs = parsed.timeMs;
              result.openingLine = result.lines;
            } else if (parsed.timeMs < result.facts.closingMs && result.facts.backLine == 0) {
              result.facts.backLine = result.lines;
            }
            noteTime(result.facts, parsed.timeMs);
          }
          if (parsed.isCommand && !parsed.timed) noteUntimed(result.facts, result.lines);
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

// The format, from the opening lines: read in windows from the start, each from the first line
// the one before left undecided, so that blank and comment lines before the first command cost
// nothing however many; a window grows only to hold one longer line.
bool readFileOpening(const PositionalFile& file, const std::string& path, std::uint64_t size, TraceOpening& opening,
                     const std::atomic<int>* stop, std::string& error) {
  std::vector<char> head;
  bool found = false;
  OpeningScan scan;
  std::uint64_t window = 64 * 1024;
  while (!found && scan.base < size) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed) != 0) {
      error = "interrupted while checking the trace " + path;
      return false;
    }
    const std::uint64_t length = std::min(window, size - scan.base);
    head.resize(static_cast<std::size_t>(length));
    std::string reason;
    if (!file.readAt(head.data(), head.size(), scan.base, reason)) {
      error = "cannot read the trace " + path + ": " + (reason.empty() ? std::string("it got shorter") : reason);
      return false;
    }
    const bool complete = scan.base + length == size;
    const std::uint64_t before = scan.base;
    std::string problem;
    if (!readOpening(std::string_view(head.data(), head.size()), complete, opening, problem, found, &scan)) {
      error = path + ":" + problem;
      return false;
    }
    if (complete) break;
    if (scan.base == before) window *= 2;
  }
  if (!found) error = path + ": the trace holds no read or write commands";
  return found;
}

// The whole file in stretches of whole lines, checked side by side.
bool checkStretches(const PositionalFile& file, const std::string& path, std::uint64_t size,
                    const TraceOpening& opening, const std::atomic<int>* stop, std::vector<StretchCheck>& checks,
                    std::string& error) {
  const unsigned workers = workerCount(size);
  std::vector<std::uint64_t> starts(workers + 1, size);
  for (unsigned i = 0; i < workers; ++i) {
    std::string reason;
    if (!lineStartFrom(file, size * i / workers, size, starts[i], reason)) {
      error = "cannot read the trace " + path + ": " + reason;
      return false;
    }
  }
  checks.assign(workers, StretchCheck{});
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < workers; ++i) {
    try {
      threads.emplace_back(checkStretch, std::cref(file), starts[i], starts[i + 1], std::cref(opening), stop,
                           std::ref(checks[i]));
    } catch (const std::system_error&) {
      checkStretch(file, starts[i], starts[i + 1], opening, stop, checks[i]);  // here, then
    }
  }
  checkStretch(file, starts[0], starts[1], opening, stop, checks[0]);
  for (std::thread& thread : threads) thread.join();
  return true;
}

}  // namespace

bool checkTraceFile(const PositionalFile& file, const std::string& path, std::uint64_t size,
                    const std::atomic<int>* stop, CheckedTrace& checked, std::string& error) {
  std::vector<StretchCheck> checks;
  if (!readFileOpening(file, path, size, checked.opening, stop, error) ||
      !checkStretches(file, path, size, checked.opening, stop, checks, error)) {
    return false;
  }
  // The first bad line by position wins.
  std::uint64_t linesBefore = 0;
  for (const StretchCheck& check : checks) {
    for (const StampJump& jump : check.jumps) {
      // Past the stretch's own stamps before it already; past those of the stretches before too?
      const std::uint64_t latest = checked.facts.lastMs;
      const bool pastEarlierStretches =
          checked.facts.timed ? jump.timeMs > latest && jump.timeMs - latest > kLongestPaceJumpMs : !jump.stretchsFirst;
      if (checked.facts.jumpLine == 0 && pastEarlierStretches) {
        checked.facts.jumpLine = linesBefore + jump.line;
        const std::uint64_t pastEarlier = checked.facts.timed ? jump.timeMs - latest : jump.pastStretchMs;
        checked.facts.jumpMs = jump.stretchsFirst ? pastEarlier : std::min(pastEarlier, jump.pastStretchMs);
      }
    }
    if (!check.problem.empty()) {
      if (check.problem == "interrupted") {
        error = "interrupted while checking the trace " + path;
      } else if (check.failedLine == 0) {
        error = "cannot read the trace " + path + ": " + check.problem;
      } else {
        error = path + ":" + std::to_string(linesBefore + check.failedLine) + ": " + check.problem;
      }
      return false;
    }
    for (const auto& [direction, lines] : check.facts.skipped) checked.facts.skipped[direction] += lines;
    if (check.facts.timed) {
      // A step back where this stretch meets the one before comes before any inside it.
      if (checked.facts.backLine == 0 && checked.facts.timed && check.openingMs < checked.facts.closingMs) {
        checked.facts.backLine = linesBefore + check.openingLine;
      }
      if (checked.facts.backLine == 0 && check.facts.backLine != 0) {
        checked.facts.backLine = linesBefore + check.facts.backLine;
      }
      noteTime(checked.facts, check.facts.firstMs);
      noteTime(checked.facts, check.facts.lastMs);
      checked.facts.closingMs = check.facts.closingMs;
    }
    if (check.facts.untimedLine != 0) noteUntimed(checked.facts, linesBefore + check.facts.untimedLine);
    linesBefore += check.lines;
    for (const TraceChunk& chunk : check.chunks) {
      checked.commands += chunk.commands;
      checked.chunks.push_back(chunk);
    }
  }
  checked.facts.commands = checked.commands;
  // Some commands stamped and some not: no time span, and no pace to replay at.
  if (checked.facts.untimedLine != 0) checked.facts.timed = false;
  if (checked.commands == 0) {
    error = path + ": the trace holds no read or write commands";
    return false;
  }
  return true;
}

}  // namespace sim
