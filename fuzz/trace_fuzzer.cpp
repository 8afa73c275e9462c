// Random trace files through the trace parser. Properties: a rejected trace names the source and
// a line that exists; an accepted one has one command per command line, each with the ticks of
// its latency, and no line the line parser rejects (the fast reader of common lines agrees with it).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "capture/tick_conversion.h"
#include "sim/command_sources/trace/trace_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const std::uint64_t kFrequencies[] = {1000000000, 10000000, 3579545, 1};
  const std::uint64_t frequency = kFrequencies[data[0] % 4];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const sim::Trace trace = sim::parseTrace(text, "fuzz.log", frequency);
  std::size_t lines = 1;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  if (!trace.error.empty()) {
    if (trace.error.rfind("fuzz.log:", 0) != 0) std::abort();
    const unsigned long line = std::strtoul(trace.error.c_str() + 9, nullptr, 10);
    if (line > lines) std::abort();
    return 0;
  }

  // Walk the lines again, one by one, and match them with the commands.
  sim::TraceFormat format{};
  std::size_t next = 0, command = 0;
  bool known = false;
  while (next <= text.size()) {
    std::size_t end = text.find('\n', next);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(next, end - next);
    // A byte-order mark may open the text, and a CSV header its first line that is not skipped.
    if (next == 0 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    next = end + 1;
    if (!known) {
      if (sim::isCsvHeader(line)) {
        format = sim::TraceFormat::Csv;
        known = true;
        continue;
      }
      known = sim::detectTraceFormat(line, format);
      if (!known) continue;
    }
    sim::TraceLine parsed;
    if (!sim::parseTraceLine(line, format, parsed).empty()) std::abort();
    if (!parsed.isCommand) continue;
    if (command >= trace.commands.size()) std::abort();
    const sim::TraceCommand& c = trace.commands[command++];
    if (c.isRead != parsed.isRead || c.status != parsed.status ||
        c.ticks != histogram::mulDivFloor(parsed.latencyNs, frequency, 1000000000)) {
      std::abort();
    }
  }
  if (command != trace.commands.size()) std::abort();
  return 0;
}
