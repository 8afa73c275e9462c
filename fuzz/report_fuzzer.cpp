// Random histograms and configurations through the report's view, the group-size search and the
// data file writers.
// Properties: the group size keeps the point count within the limit, and every line of the data
// file parses back to the counts of the group or long time it came from, in order.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "capture/drive_timing.h"
#include "report/files/data_file.h"
#include "report/model/sampling_division.h"
#include "report/files/exceedance_files.h"
#include "report/files/qos_files.h"
#include "report/model/tail_figures.h"
#include "tests/report/reference_report.h"

namespace {

using histogram::DriveTiming;
using histogram::HistogramConfig;
using histogram::LongTimeNode;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return size_ == 0; }
  std::uint64_t take(int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes && size_ > 0; ++i, ++data_, --size_) value = value << 8 | *data_;
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

struct Line {
  std::string time;
  std::uint64_t first;
  std::uint64_t second;  // 0 for a full stop or a single count column
};

std::string timeText(double ms) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", ms);
  return text;
}

// The lines the file must hold, worked out without the writers' code.
std::vector<Line> expectedLines(const HistogramConfig& config, const DriveTiming& drive, std::uint32_t division) {
  std::vector<Line> lines;
  const std::uint32_t binCount = histogram::binCountFor(config.samplingResolutionUs);
  auto add = [&](double ms, std::uint64_t reads, std::uint64_t writes) {
    if (reads == 0 && writes == 0) return;
    lines.push_back(config.combineStats ? Line{timeText(ms), reads + writes, 0} : Line{timeText(ms), reads, writes});
  };
  for (std::uint64_t start = 0; start < binCount; start += division) {
    std::uint64_t reads = 0, writes = 0;
    for (std::uint64_t bin = start; bin < std::min<std::uint64_t>(start + division, binCount); ++bin) {
      reads += drive.binsOf(histogram::Direction::Reads)[bin];
      writes += drive.binsOf(histogram::Direction::Writes)[bin];
    }
    add(static_cast<double>(config.samplingResolutionUs * start) / 1000.0, reads, writes);
  }
  std::vector<std::pair<std::uint64_t, bool>> longTimes;
  for (const LongTimeNode* n = drive.readLongTimes; n; n = n->next) longTimes.push_back({n->timeUs, true});
  for (const LongTimeNode* n = drive.writeLongTimes; n; n = n->next) longTimes.push_back({n->timeUs, false});
  std::sort(longTimes.begin(), longTimes.end());
  for (std::size_t i = 0; i < longTimes.size();) {
    std::uint64_t reads = 0, writes = 0;
    std::size_t j = i;
    for (; j < longTimes.size() && longTimes[j].first == longTimes[i].first; ++j)
      ++(longTimes[j].second ? reads : writes);
    add(static_cast<double>(longTimes[i].first) / 1000.0, reads, writes);
    i = j;
  }
  return lines;
}

// Parses one line of the file: a time right-aligned in 20 columns, then one count (combined) or
// two of 9 columns after two blanks each, a missing count shown as a full stop in the last column.
bool parseLine(const std::string& text, bool combined, Line& line) {
  if (text.size() != (combined ? 31u : 42u)) return false;
  auto count = [&](std::size_t from, std::uint64_t& value) {
    if (text.compare(from - 2, 2, "  ") != 0) return false;
    const std::string column = text.substr(from, 9);
    const std::size_t digits = column.find_first_not_of(' ');
    if (digits == std::string::npos) return false;
    if (column.compare(digits, std::string::npos, ".") == 0) return !combined && digits == 8 && (value = 0, true);
    if (column.find_first_not_of("0123456789", digits) != std::string::npos) return false;
    value = std::strtoull(column.c_str() + digits, nullptr, 10);
    return value != 0;
  };
  const std::size_t start = text.find_first_not_of(' ');
  if (start >= 20) return false;
  line.time = text.substr(start, 20 - start);
  line.second = 0;
  if (!count(22, line.first)) return false;
  return combined || (count(33, line.second) && (line.first != 0 || line.second != 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  // The finest resolutions (hundreds of thousands to millions of bins) are slow to run, so they
  // are picked rarely.
  static const std::uint32_t kResolutions[] = {100000, 1000, 999, 100};
  static const std::uint32_t kFine[] = {1, 3, 7, 10};
  const std::uint64_t pick = input.take(1);
  HistogramConfig config;
  config.samplingResolutionUs = pick >= 252  ? kFine[pick - 252]
                                : pick < 128 ? kResolutions[pick % 4]
                                             : static_cast<std::uint32_t>(100 + input.take(3) % 99901);
  config.maxNumPoints = static_cast<std::uint32_t>(1 + input.take(3) % 1000000);
  config.combineStats = (input.take(1) & 1) != 0;

  const std::uint32_t binCount = histogram::binCountFor(config.samplingResolutionUs);
  std::vector<std::uint64_t> reads(binCount), writes(binCount);
  DriveTiming drive{};
  drive.geometry = histogram::HistogramGeometry::of(config.samplingResolutionUs, false);
  drive.binsOf(histogram::Direction::Reads) = reads.data();
  drive.binsOf(histogram::Direction::Writes) = writes.data();
  std::vector<LongTimeNode> nodes;
  nodes.reserve(size);
  // Records: a bin and its two counts (up to 999999999 so a count stays in its column), or a
  // long time.
  while (!input.empty()) {
    const std::uint64_t kind = input.take(1);
    if (kind < 224) {
      const std::uint32_t bin = static_cast<std::uint32_t>(input.take(3) % binCount);
      const std::uint64_t spread = kind & 31;
      const std::uint32_t repeat = static_cast<std::uint32_t>(1 + spread);  // a run of bins
      const std::uint64_t r = input.take(2) % 1000, w = input.take(2) % 1000;
      for (std::uint32_t i = 0; i < repeat && bin + i * 97u < binCount; ++i) {
        reads[bin + i * 97u] = std::min<std::uint64_t>(reads[bin + i * 97u] + r, 999999999 / 2);
        writes[bin + i * 97u] = std::min<std::uint64_t>(writes[bin + i * 97u] + w, 999999999 / 2);
      }
    } else {
      LongTimeNode*& head = (kind & 1) ? drive.readLongTimes : drive.writeLongTimes;
      nodes.push_back({2000000 + input.take(2) % 50, head});
      head = &nodes.back();
    }
  }

  const histogram::HistogramView view(drive);
  const histogram::ReportModel model = histogram::buildReportModel(drive, config);
  const std::uint32_t division = model.groupSize;
  if (division < 1 || histogram::pointsOf(view.plotted(), division, ~std::uint64_t{0}) > config.maxNumPoints)
    std::abort();

  std::FILE* file = std::tmpfile();
  if (file == nullptr) return 0;
  histogram::renderDataFile(model, file);
  std::rewind(file);
  std::vector<Line> written;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
    std::string text(buffer);
    if (text.empty() || text.back() != '\n') std::abort();
    text.pop_back();
    Line line;
    if (!parseLine(text, config.combineStats, line)) std::abort();
    written.push_back(line);
  }
  std::fclose(file);

  // The tail: every figure that of the plain walk, and each text built whole.
  for (const histogram::Direction which :
       {histogram::Direction::Reads, histogram::Direction::Writes, histogram::Direction::All}) {
    const histogram::TailFigures actual = histogram::tailFigures(view, histogram::reportStats(view), which);
    const histogram::TailFigures plain = reference::tail(drive, which);
    if (actual.count != plain.count) std::abort();
    if (plain.count == 0) continue;
    if (actual.minUs != plain.minUs || actual.maxUs != plain.maxUs) std::abort();
    for (int i = 0; i < histogram::kPercentileCount; ++i) {
      if (actual.hasPercentile[i] != plain.hasPercentile[i]) std::abort();
      if (plain.hasPercentile[i] && actual.percentileUs[i] != plain.percentileUs[i]) std::abort();
    }
  }
  if (histogram::renderQosJson(model).empty() || histogram::renderQosTable(model).empty()) std::abort();
  const std::string exceedance = histogram::renderExceedanceData(model);
  if (static_cast<std::size_t>(std::count(exceedance.begin(), exceedance.end(), '\n')) > 4000) std::abort();
  histogram::renderExceedancePlot(model, histogram::PlatformStyle::Posix);

  const std::vector<Line> expected = expectedLines(config, drive, division);
  if (written.size() != expected.size()) std::abort();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (written[i].time != expected[i].time || written[i].first != expected[i].first ||
        written[i].second != expected[i].second) {
      std::abort();
    }
  }
  return 0;
}
