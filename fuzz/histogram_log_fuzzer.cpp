// Random histogram logs through trelvane-report's reader, which reads runs of empty buckets and
// short numbers a word at a time. Half the inputs are raw text; half are lines of 1,856 counts
// made from the input's bytes (empty buckets, numbers of 1 to 19 digits, now and then a flaw, the
// log cut short anywhere), so that its fast paths meet every edge. Properties: no read outside
// the text (the sanitizers); a refusal names the file and a line that exists; an accepted log's
// windows hold each line's counts, every bucket in the layout and in rising order, and as many
// commands of each direction as its lines when read a field at a time.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "trelvane_report/inputs/report_run.h"

namespace {

// A log whose lines' fields come from `bytes`, one a field.
std::string madeLog(const std::uint8_t* bytes, std::size_t size) {
  std::string text;
  std::size_t at = 0;
  const auto next = [&]() -> std::uint8_t { return size == 0 ? 0 : bytes[at++ % size]; };
  const std::size_t lines = 1 + next() % 4;
  for (std::size_t line = 0; line < lines; ++line) {
    text += std::to_string(1000 * (1 + line / 2)) + ", " + std::to_string(line % 2) + ", 0";
    for (unsigned bucket = 0; bucket < trelvane_report::kLatencyBuckets; ++bucket) {
      const std::uint8_t b = next();
      text += ", ";
      if (b < 200) {
        text += '0';
      } else if (b < 250) {
        std::string digits(1 + b % 19, '1');
        for (std::size_t d = 1; d < digits.size(); ++d) digits[d] = static_cast<char>('0' + (b + d * 7) % 10);
        if (digits.size() == 19) digits[0] = '1', digits[1] = '0';  // at most 1e18: within 2^62
        text += digits;
      } else {
        const char* const flaws[] = {"x", "", ",", "0,0", "\r", "-1"};
        text += flaws[b % 6];
      }
    }
    text += next() % 8 == 0 ? "\r\n" : "\n";
  }
  const std::uint8_t cut = next();
  if (cut % 4 == 0 && !text.empty()) text.resize((static_cast<std::size_t>(cut) * 7919u + at) % text.size());
  return text;
}

// Each line's commands of each direction, reading its fields one at a time.
void countByField(std::string_view text, std::uint64_t (&commands)[2]) {
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    start = end + 1;
    std::vector<std::uint64_t> fields;
    for (std::size_t from = 0; from <= line.size();) {
      const std::size_t comma = line.find(", ", from);
      fields.push_back(std::strtoull(line.c_str() + from, nullptr, 10));
      if (comma == std::string::npos) break;
      from = comma + 2;
    }
    for (std::size_t f = 3; f < fields.size(); ++f) commands[fields[1]] += fields[f];
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string made = (data[0] & 1) != 0 ? madeLog(data + 1, size - 1) : std::string();
  // The text alone in its own allocation, so that a read past its end is caught.
  const std::vector<char> bytes = (data[0] & 1) != 0 ? std::vector<char>(made.begin(), made.end())
                                                     : std::vector<char>(reinterpret_cast<const char*>(data + 1),
                                                                         reinterpret_cast<const char*>(data + size));
  const std::string_view text(bytes.data(), bytes.size());
  trelvane_report::ReportRun run;
  const std::string error = trelvane_report::readHistogramLog("fuzz.clat_hist.log", text, run);
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  if (!error.empty()) {
    if (error.rfind("fuzz.clat_hist.log: ", 0) != 0) std::abort();
    const std::size_t at = error.find("line ");
    if (at == std::string::npos || std::strtoul(error.c_str() + at + 5, nullptr, 10) > lines) std::abort();
    return 0;
  }
  std::uint64_t read[2] = {};
  std::uint64_t lastEnd = 0;
  for (const trelvane_report::LogWindow& window : run.windows) {
    if (window.endMs < lastEnd) std::abort();
    lastEnd = window.endMs;
    for (std::size_t direction = 0; direction < 2; ++direction) {
      int previous = -1;
      for (const trelvane_report::BucketCount& entry : run.bucketsOf(window, direction)) {
        if (entry.first >= trelvane_report::kLatencyBuckets || entry.first <= previous || entry.second == 0) {
          std::abort();
        }
        previous = entry.first;
        read[direction] += entry.second;
      }
    }
  }
  std::uint64_t commands[2] = {};
  countByField(text, commands);
  if (read[0] != commands[0] || read[1] != commands[1]) std::abort();
  return 0;
}
