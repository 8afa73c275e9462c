/*
 * Finds the base path that a report's files share and reads three of them into a ReportRun: the
 * QoS JSON, the timeline and the histogram log. readReportRun maps each file in turn and hands its
 * text to a reader, stopping at the first fault. The readers report through the text they return:
 * empty means success, anything else is a message for the user, which tells a file cut short from
 * one of another version and from one that is no report file. Each reader checks the layout
 * strictly, because later code takes figures by their position.
 */
#include "report_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <locale>
#include <sstream>
#include <system_error>

#include "rules/drive_files.h"
#include "trelvane_report/inputs/json_value.h"
#include "trelvane_report/inputs/shown_path.h"
#include "trelvane_report/os/mapped_file.h"

namespace trelvane_report {

// The order is that of the QoS file's percentiles_fine_ms, which readQos checks by position.
// kPercentilePpm holds the same percentiles at the same indexes in parts per million: 99.9 is
// 999000.
const char* const kPercentileNames[kPercentiles] = {"50", "90", "99", "99.9", "99.99", "99.999"};
const std::uint32_t kPercentilePpm[kPercentiles] = {500000, 900000, 990000, 999000, 999900, 999990};
const char* const kSideNames[kSides] = {"read", "write", "all"};

namespace fs = std::filesystem;

namespace {

const char* const kEndings[] = {".qos.json",    ".clat_hist.log", ".timeline.dat",   ".exceedance.dat", ".qos.txt",
                                ".report.html", ".timeline.plt",  ".exceedance.plt", ".drives.json",    ".plt"};

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool isFile(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(fs::u8path(path), error);
}

std::string lineText(std::size_t line) { return "line " + std::to_string(line); }

}  // namespace

std::string readTimeline(const std::string& path, std::string_view text, ReportRun& run, bool rows);

namespace {

std::string readTimelineHeader(const std::string& path, std::string_view text, ReportRun& run) {
  return readTimeline(path, text, run, false);
}

std::string anotherVersion(const std::string& path, const std::string& what) {
  return shownPath(path) + ": " + what +
         ", which this version of the agent's files does not have: a file of another version; make the report "
         "again with this version's agent, or use the trelvane-report of its version";
}

std::string cutShort(const std::string& path, std::size_t line) {
  return shownPath(path) + ": cut short at " + lineText(line) +
         " (the file ends inside it): the report that wrote it did not finish; make the report again";
}

// A number in the C locale's form, the whole text.
bool parseNumber(const std::string& text, double& value) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  in >> value;
  return !in.fail() && in.eof();
}

bool readFigure(const JsonValue* value, Figure& figure) {
  // A missing member is a fault, while a null stands for a figure the report does not have: it
  // succeeds and leaves an empty Figure.
  if (value == nullptr) return false;
  if (value->kind == JsonValue::Kind::Null) {
    figure = Figure{};
    return true;
  }
  if (!value->isNumber()) return false;
  figure = {true, value->number};
  return true;
}

// The verdict of "steady_state": its round lengths' in order, the first steady one taken; false when
// it is not as the agent writes it.
bool readSteadyState(const JsonValue& list, SteadyVerdict& verdict) {
  if (list.kind != JsonValue::Kind::Array) return false;
  verdict = SteadyVerdict{};
  verdict.given = true;
  // Later rounds are still checked after a steady one is found. With 10 s not steady, 30 s steady
  // from second 120 and 60 s steady from 180, the verdict is 30 and 120. An empty list leaves the
  // verdict given but not judged.
  for (const JsonValue& rounds : list.items) {
    const JsonValue* round = rounds.member("round_s");
    const JsonValue* steady = rounds.member("steady");
    const JsonValue* from = rounds.member("from_s");
    // from_s must be a number when `steady` is true and null when it is false. An item that is no
    // object has no members and fails here too.
    if (round == nullptr || !round->isNumber() || steady == nullptr || steady->kind != JsonValue::Kind::Boolean ||
        from == nullptr || (steady->boolean ? !from->isNumber() : from->kind != JsonValue::Kind::Null)) {
      return false;
    }
    verdict.judged = true;
    if (steady->boolean && !verdict.steady) {
      verdict.steady = true;
      verdict.roundSeconds = static_cast<std::uint64_t>(round->number);
      verdict.fromSecond = static_cast<std::uint64_t>(from->number);
    }
  }
  return true;
}

}  // namespace

// The tries run in this order: a folder, a file with one of a report's endings, a base, and last a
// data file, whose report's base is derived from its name. Outside the folder case a base is
// accepted only when its .qos.json is a file, so a matching ending alone decides nothing. One of
// the two texts returned is always empty.
BaseFound findReportBase(const std::string& argument) {
  std::error_code error;
  const fs::path path = fs::u8path(argument);
  if (fs::is_directory(path, error)) {
    const std::vector<std::string> bases = reportBasesIn(argument);
    if (bases.empty()) {
      return {"", shownPath(argument) +
                      ": a folder that holds no report (no *.qos.json in it): name a report's base, "
                      "one of its files, or a folder of one report"};
    }
    if (bases.size() > 1) {
      return {"", shownPath(argument) + ": a folder of " + std::to_string(bases.size()) + " reports (" +
                      shownPath(bases[0]) + ", " + shownPath(bases[1]) + (bases.size() > 2 ? ", ..." : "") +
                      "): name the one to compare by its base or one of its files"};
    }
    return {bases[0], ""};
  }
  // /o/h.timeline.dat gives /o/h when /o/h.qos.json is a file. The plain ".plt" stands last, so
  // /o/h.timeline.plt is tried with its longer ending first.
  for (const char* ending : kEndings) {
    if (endsWith(argument, ending) &&
        isFile(argument.substr(0, argument.size() - std::string(ending).size()) + ".qos.json")) {
      return {argument.substr(0, argument.size() - std::string(ending).size()), ""};
    }
  }
  if (isFile(argument + ".qos.json")) return {argument, ""};
  // A data file: B is its plot file's path without ".plt", as the agent names the report's files.
  const std::string base = rules::tailFilesBase(argument);
  if (isFile(base + ".qos.json")) return {base, ""};
  if (!fs::exists(path, error)) {
    return {"", shownPath(argument) + ": no such report: no file or folder of that name, nor " +
                    shownPath(argument + ".qos.json") + "; name a report's base, one of its files, or its folder"};
  }
  return {"", shownPath(argument) +
                  ": no report beside it (no B.qos.json for it): name a report's base, one of "
                  "its files, or its folder"};
}

std::vector<std::string> reportBasesIn(const std::string& folder) {
  std::vector<std::string> bases;
  std::error_code error;
  // The error-code forms do not throw for a folder that cannot be listed: the loop ends and the
  // bases found so far are returned.
  for (fs::directory_iterator it(fs::u8path(folder), error), end; !error && it != end; it.increment(error)) {
    std::error_code kindError;
    if (!it->is_regular_file(kindError)) continue;
    const std::string name = it->path().filename().u8string();
    if (endsWith(name, ".qos.json") && name.find(".partial") == std::string::npos) {
      bases.push_back((it->path().parent_path() / fs::u8path(name.substr(0, name.size() - 9))).u8string());
    }
  }
  // A folder is listed in no set order, so the sort keeps the result, and the two bases
  // findReportBase names in its message, the same from one call to the next.
  std::sort(bases.begin(), bases.end());
  return bases;
}

std::string readQos(const std::string& path, std::string_view text, ReportRun& run) {
  const JsonParse parsed = parseJson(std::string(text));
  if (!parsed.ok) {
    if (parsed.cut) return cutShort(path, parsed.line);
    return shownPath(path) + ": not JSON at " + lineText(parsed.line) + " (" + parsed.why +
           "): not a QoS file the agent wrote; name a report's own files";
  }
  const JsonValue& root = parsed.value;
  const JsonValue* resolution = root.member("resolution_us");
  const JsonValue* combine = root.member("combine_stats");
  if (root.kind != JsonValue::Kind::Object || resolution == nullptr || !resolution->isNumber() || combine == nullptr ||
      combine->kind != JsonValue::Kind::Boolean || root.member("timeline") == nullptr) {
    return anotherVersion(path, "no \"resolution_us\", \"combine_stats\" and \"timeline\" as the agent writes them");
  }
  run.resolutionUs = static_cast<std::uint32_t>(resolution->number);
  run.combineStats = combine->boolean;
  for (std::size_t side = 0; side < kSides; ++side) {
    const JsonValue* direction = root.member(kSideNames[side]);
    DirectionQos& qos = run.qos[side];
    if (direction == nullptr) return anotherVersion(path, std::string("no \"") + kSideNames[side] + "\"");
    const JsonValue* count = direction->member("count");
    const JsonValue* fine = direction->member("percentiles_fine_ms");
    const std::string where = std::string("\"") + kSideNames[side] + "\"";
    // readFigure both checks and stores, so this condition fills `qos` as it goes. A direction
    // that is no object has no count and stops here before that.
    if (count == nullptr || !count->isNumber() || fine == nullptr || fine->kind != JsonValue::Kind::Object ||
        !readFigure(direction->member("mean_exact_ms"), qos.meanExactMs) ||
        !readFigure(direction->member("stddev_exact_ms"), qos.stddevExactMs) ||
        !readFigure(direction->member("min_ms"), qos.minMs) ||
        !readFigure(direction->member("max_exact_ms"), qos.maxExactMs)) {
      return anotherVersion(path, where +
                                      " without the count, exact mean, deviation, minimum, exact maximum and "
                                      "fine percentiles");
    }
    if (fine->members.size() != kPercentiles) {
      return anotherVersion(path, where + "'s percentiles_fine_ms of " + std::to_string(fine->members.size()) +
                                      " percentiles (this version: 6)");
    }
    for (std::size_t p = 0; p < kPercentiles; ++p) {
      // Names are compared by position, as the parser keeps the file's order: the same six
      // percentiles in another order are refused.
      if (fine->members[p].first != kPercentileNames[p] || !readFigure(&fine->members[p].second, qos.fineMs[p])) {
        return anotherVersion(path, where + "'s percentiles_fine_ms with \"" + fine->members[p].first + "\" where \"" +
                                        kPercentileNames[p] + "\" stands");
      }
    }
    qos.count = static_cast<std::uint64_t>(count->number);
    qos.present = qos.count > 0;
  }
  // A report older than the verdict has none.
  run.steady = SteadyVerdict{};
  const JsonValue* steady = root.member("steady_state");
  if (steady != nullptr && !readSteadyState(*steady, run.steady)) {
    return anotherVersion(path,
                          "a \"steady_state\" other than a list of each round length's verdict (round_s, steady, "
                          "from_s)");
  }
  return "";
}

namespace {

// Most of a histogram log line is empty buckets: "0, " over and over, sixteen or eight of which
// are compared at once, a word at a time.
constexpr char kZeros[] = "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ";
constexpr std::size_t kZerosSize = sizeof kZeros - 1;  // 48: sixteen buckets

std::uint64_t wordAt(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Whether the 48 bytes at `at` are kZeros, and the 24 at `at` its first half.
bool sixteenZerosAt(const char* at) {
  // Each XOR is 0 where two words are equal, so the OR of the six is 0 only when all 48 bytes
  // match, which takes one test instead of six. The caller makes sure that 48 bytes can be read.
  return ((wordAt(at) ^ wordAt(kZeros)) | (wordAt(at + 8) ^ wordAt(kZeros + 8)) |
          (wordAt(at + 16) ^ wordAt(kZeros + 16)) | (wordAt(at + 24) ^ wordAt(kZeros + 24)) |
          (wordAt(at + 32) ^ wordAt(kZeros + 32)) | (wordAt(at + 40) ^ wordAt(kZeros + 40))) == 0;
}

bool eightZerosAt(const char* at) {
  return ((wordAt(at) ^ wordAt(kZeros)) | (wordAt(at + 8) ^ wordAt(kZeros + 8)) |
          (wordAt(at + 16) ^ wordAt(kZeros + 16))) == 0;
}

bool isDigit(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0' < 10u; }

// Whether a word's first byte in memory is its lowest (the words below are read so).
bool littleEndian() {
  const std::uint64_t one = 1;
  unsigned char first;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

// The number of 1 to 7 digits at `at`, whose 8 bytes can be read, a word at once; its digits in
// `length`, 0 when the word starts with 8 digits or none (which the caller reads a digit at a time).
std::uint64_t shortNumberAt(const char* at, std::size_t& length) {
  constexpr std::uint64_t kEach = 0x0101010101010101u;
  // For "1234, 0," the bytes become 1, 2, 3, 4 and then 0x1C for the comma, the first one above 9.
  const std::uint64_t values = wordAt(at) ^ (kEach * '0');  // a digit's byte its value 0 to 9
  // A byte's high bit where it is no digit: its value above 9 (0x76 + 10 reaches 0x80).
  const std::uint64_t others = (((values & (kEach * 0x7F)) + kEach * 0x76) | values) & (kEach * 0x80);
  // Leaving here also keeps the shifts below in range: with a length of 1 to 7 they move by 8 to
  // 56 bits, never by 64, which is undefined.
  if (others == 0 || (others & 0x80) != 0) {
    length = 0;
    return 0;
  }
  // The lowest such byte's place: multiplied by 0x0001020304050607, its bit moves that byte's
  // place into the top byte.
  const std::uint64_t lowest = others & (~others + 1);
  length = static_cast<std::size_t>(((lowest >> 7) * 0x0001020304050607u) >> 56);
  // The digits at the top of the word, zeros below them, then pairs, fours and eights of digits
  // put together.
  std::uint64_t x = (values & (~std::uint64_t{0} >> (64 - 8 * length))) << (8 * (8 - length));
  // For 1234 the top four bytes hold 1, 2, 3 and 4. The first step leaves 12 and 34, the second
  // 1234 in the upper half, and the third brings it down to the low 32 bits. The masks drop the
  // sums of neighbours that do not belong together.
  x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFu;
  x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFu;
  x = (x * 10000 + (x >> 32)) & 0xFFFFFFFFu;
  return x;
}

std::string notALogLine(const std::string& path, std::size_t line) {
  return shownPath(path) + ": " + lineText(line) +
         " is not a histogram log line (ms, direction, block size and counts, \", \" apart): not fio's format as "
         "the agent writes it; name a report's own files";
}

}  // namespace

// Reads the log in one pass without copying its text. The non-empty buckets of all lines go one
// after another into run.bucketCounts, and each window keeps, per direction, where its own begin
// and end there. An empty text gives no windows and no error.
std::string readHistogramLog(const std::string& path, std::string_view text, ReportRun& run) {
  run.windows.clear();
  run.bucketCounts.clear();
  const char* p = text.data();
  const char* const stop = p + text.size();
  const bool wordAtOnce = littleEndian();
  // A line's non-empty buckets, gathered here and then added to the run's at once.
  std::array<BucketCount, kLatencyBuckets> lineCounts;
  std::size_t line = 0;
  while (p < stop) {
    ++line;
    const char* const lineStart = p;
    // A fault in a line that has no end is the file's being cut short.
    const auto fault = [&](std::string why) {
      // The message passed in gives way when no newline follows the line's start: a file that ends
      // in "12, 0, 4" is reported as cut short, not as holding a bad line.
      return std::memchr(lineStart, '\n', static_cast<std::size_t>(stop - lineStart)) == nullptr ? cutShort(path, line)
                                                                                                 : why;
    };
    // ms, direction, block size, then the buckets' counts, ", " apart.
    std::uint64_t fields[3] = {};
    std::size_t field = 0;
    std::size_t bucket = 0;
    std::size_t filled = 0;
    for (;; ++field) {
      if (field >= 3) {
        // p stands at the start of a number, so the zero of "10, " cannot match, and no pattern
        // holds a newline, so a match cannot run into the next line. Before a non-empty bucket, 29
        // empty ones go as 16, 8 and 5. A line's last count has no ", " after it and is read
        // below.
        while (stop - p >= static_cast<std::ptrdiff_t>(kZerosSize) && sixteenZerosAt(p)) {
          p += kZerosSize;
          bucket += 16;
        }
        if (stop - p >= 24 && eightZerosAt(p)) {
          p += 24;
          bucket += 8;
        }
        while (stop - p >= 3 && p[0] == '0' && p[1] == ',' && p[2] == ' ') {
          p += 3;
          ++bucket;
        }
      }
      // At most 19 digits, which cannot overflow; most numbers short enough to be read at once.
      std::uint64_t number = 0;
      const char* const digits = p;
      std::size_t length = 0;
      if (wordAtOnce && stop - p >= 8) number = shortNumberAt(p, length);
      if (length > 0) {
        p += length;
      } else {
        const char* const most = stop - p > 19 ? p + 19 : stop;
        while (p < most && isDigit(*p)) {
          number = number * 10 + static_cast<std::uint64_t>(*p - '0');
          ++p;
        }
      }
      // Refused here: no digit at all, as when a line ends in ", "; a digit still left after 19;
      // and a value above 2^62.
      if (p == digits || (p < stop && isDigit(*p)) || number > (std::uint64_t{1} << 62)) {
        return fault(notALogLine(path, line));
      }
      if (field < 3) {
        fields[field] = number;
      } else {
        // A count past the layout's last bucket is counted for the message alone.
        if (number != 0 && bucket < kLatencyBuckets) {
          // A bucket adds at most one entry, and only below kLatencyBuckets, so `filled` cannot
          // pass the array's end. Empty buckets are left out: a bucket without an entry had no
          // commands.
          lineCounts[filled++] = {static_cast<std::uint16_t>(bucket), number};
        }
        ++bucket;
      }
      if (stop - p >= 2 && p[0] == ',' && p[1] == ' ') {
        p += 2;
      } else if (p < stop && p[0] == '\n') {
        ++p;
        break;
      } else if (stop - p >= 2 && p[0] == '\r' && p[1] == '\n') {
        p += 2;
        break;
      } else {
        return fault(notALogLine(path, line));
      }
    }
    // A line of fewer than three fields leaves `bucket` at 0 and stops here too, so below this
    // point fields[0] and fields[1] were both read from the line.
    if (bucket != kLatencyBuckets) {
      return anotherVersion(
          path, lineText(line) + " with " + std::to_string(bucket) + " bucket counts (this version's layout: 1856)");
    }
    if (fields[1] > 1) {
      return anotherVersion(path,
                            lineText(line) + " of direction " + std::to_string(fields[1]) + " (0 reads, 1 writes)");
    }
    const std::size_t direction = static_cast<std::size_t>(fields[1]);
    if (!run.windows.empty() && fields[0] < run.windows.back().endMs) {
      return shownPath(path) + ": " + lineText(line) + " ends at " + std::to_string(fields[0]) +
             " ms, before the line above it: not a log the agent wrote; name a report's own files";
    }
    // A window's two lines (reads, writes) share its end; a direction's second line of commands at
    // that end is the next window's (the last window, cut short by the test's end, can end where
    // the one before it does), whose commands count too.
    if (run.windows.empty() || run.windows.back().endMs != fields[0] ||
        run.windows.back().from[direction] != run.windows.back().to[direction]) {
      // After a read line and a write line at 1000 ms, a second read line at 1000 opens a new
      // window if the first had commands; if the first was empty, its range is written over
      // instead.
      run.windows.emplace_back();
      run.windows.back().endMs = fields[0];
    }
    // Indexes and not pointers, as the insert can move the vector's storage. With 120 entries
    // before it, a line of three non-empty buckets gets from 120 and to 123. A line of empty
    // buckets gets equal ends, which the test above reads as no commands yet.
    run.windows.back().from[direction] = run.bucketCounts.size();
    run.bucketCounts.insert(run.bucketCounts.end(), lineCounts.begin(),
                            lineCounts.begin() + static_cast<std::ptrdiff_t>(filled));
    run.windows.back().to[direction] = run.bucketCounts.size();
  }
  return "";
}

std::string readTimeline(const std::string& path, std::string_view text, ReportRun& run) {
  return readTimeline(path, text, run, true);
}

namespace {

// readTimeline is overloaded, so its bare name could not stand in readReportRun's choice between
// two readers; this name has a single signature.
std::string readWholeTimeline(const std::string& path, std::string_view text, ReportRun& run) {
  return readTimeline(path, text, run, true);
}

}  // namespace

// Lines that start with "#" are comments, two of which carry settings; the others are rows. With
// `rows` false it returns success at the first row, so the columns are known and the rest of the
// file is not looked at, not even for a cut.
std::string readTimeline(const std::string& path, std::string_view text, ReportRun& run, bool rows) {
  run.timeline = {};
  std::size_t line = 0;
  std::size_t at = 0;
  bool header = false;
  while (at < text.size()) {
    ++line;
    const std::size_t end = text.find('\n', at);
    // Each line must end in a newline, so a last line without one is taken for a file cut short.
    if (end == std::string_view::npos) return cutShort(path, line);
    std::string row(text.substr(at, end - at));
    at = end + 1;
    if (!row.empty() && row.back() == '\r') row.pop_back();
    if (row.empty()) continue;
    if (row[0] == '#') {
      const std::string windows = "# The histogram log's windows: ";
      const std::string columns = "# Columns: ";
      if (row.compare(0, windows.size(), windows) == 0) {
        // strtoull stops at the first character that does not belong to the number and gives 0
        // where there is none; 1 then stands in, so the window length is not left at 0.
        run.windowSeconds = std::strtoull(row.c_str() + windows.size(), nullptr, 10);
        if (run.windowSeconds == 0) run.windowSeconds = 1;
      } else if (row.compare(0, columns.size(), columns) == 0) {
        std::string rest = row.substr(columns.size());
        for (std::size_t from = 0; from <= rest.size();) {
          const std::size_t comma = rest.find(", ", from);
          run.timeline.columns.push_back(
              rest.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
          if (comma == std::string::npos) break;
          from = comma + 2;
        }
        header = true;
        const std::size_t n = run.timeline.columns.size();
        // Two time columns and then groups of five: 7, 12 and 17 columns pass, 2 and 8 do not.
        if (n < 7 || (n - 2) % 5 != 0 || run.timeline.columns[0] != "start (s)" ||
            run.timeline.columns[1] != "length (s)") {
          return anotherVersion(path, lineText(line) + "'s columns \"" + rest + "\"");
        }
      }
      continue;
    }
    if (!header) return anotherVersion(path, "a row at " + lineText(line) + " before its \"# Columns:\" line");
    if (!rows) return "";
    std::istringstream fields(row);
    std::vector<Figure> figures;
    for (std::string field; fields >> field;) {
      Figure figure;
      if (field != "-") {
        figure.present = parseNumber(field, figure.value);
        if (!figure.present) {
          return shownPath(path) + ": " + lineText(line) + " holds \"" + shownText(field) +
                 "\", no number: not a timeline the agent wrote; name a report's own files";
        }
      }
      figures.push_back(figure);
    }
    if (figures.size() != run.timeline.columns.size()) {
      return shownPath(path) + ": " + lineText(line) + " has " + std::to_string(figures.size()) +
             " columns where the \"# Columns:\" line names " + std::to_string(run.timeline.columns.size()) +
             ": not a timeline the agent wrote; name a report's own files";
    }
    run.timeline.rows.push_back(std::move(figures));
  }
  if (!header) return anotherVersion(path, "no \"# Columns:\" line");
  return "";
}

RunRead readReportRun(const std::string& base) {
  RunRead result;
  result.error = readReportRun(base, result.run, true);
  return result;
}

std::string readReportRun(const std::string& base, ReportRun& run, bool timelineRows) {
  // The timeline, the windows with their buckets and the steady verdict are reset by their own
  // readers instead. After an early fault they can still hold an earlier run's values, so `run` is
  // good only when the returned text is empty.
  run.base = base;
  run.resolutionUs = 0;
  run.combineStats = false;
  run.qos = {};
  run.windowSeconds = 1;
  struct Part {
    const char* ending;
    std::string (*read)(const std::string&, std::string_view, ReportRun&);
  };
  // The timeline first: its header gives the log's window length.
  const Part parts[] = {{".qos.json", readQos},
                        {".timeline.dat", timelineRows ? readWholeTimeline : readTimelineHeader},
                        {".clat_hist.log", readHistogramLog}};
  MappedFile file;
  for (const Part& part : parts) {
    const std::string path = base + part.ending;
    if (!file.open(path)) {
      return shownPath(path) +
             ": cannot be read (missing, or no file): a report's files are its B.qos.json, "
             "B.timeline.dat and B.clat_hist.log beside one another; make the report again";
    }
    // The view points into the mapped file, which the next open replaces; the readers copy what
    // they keep into `run`.
    const std::string error = part.read(path, std::string_view(file.data(), file.size()), run);
    if (!error.empty()) return error;
  }
  return "";
}

}  // namespace trelvane_report
