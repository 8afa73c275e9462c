#include "figures_json.h"

#include <unordered_map>

#include "capture/latency_buckets.h"
#include "report/model/text_format.h"

namespace histogram {

namespace {

// A timeline row's percentile columns: each lane's p50, p99 and p99.9 after the start, the length
// and the lane's count (the max, exact, stands as it is).
bool isPercentileColumn(std::size_t column) {
  if (column < 2) return false;
  const std::size_t inLane = (column - 2) % 5;
  return inLane >= 1 && inLane <= 3;
}

// Whether the curve's point `i` shapes it: the curve is drawn in steps, so that a point inside a
// run of equal counts draws nothing that the run's first and last do not.
bool shapesTheCurve(const std::vector<ExceedancePoint>& points, std::size_t i) {
  return i == 0 || i + 1 == points.size() || points[i - 1].atLeast != points[i].atLeast ||
         points[i + 1].atLeast != points[i].atLeast;
}

}  // namespace

void appendExceedanceJson(std::string& text, const NamedDirection& direction, std::uint64_t count,
                          const std::vector<ExceedancePoint>& points, std::size_t atMost) {
  std::size_t shaping = 0;
  for (std::size_t i = 0; i < points.size(); ++i) shaping += shapesTheCurve(points, i) ? 1 : 0;
  const std::size_t step = shaping <= atMost ? 1 : (shaping + atMost - 1) / atMost;
  appendText(text, "{\"title\": \"", direction.label, "\", \"count\": ", count, ", \"rows\": [");
  std::size_t taken = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!shapesTheCurve(points, i)) continue;
    if (taken++ % step != 0 && i + 1 != points.size()) continue;
    appendText(text, i > 0 ? ",[" : "[", Thousandths{points[i].us}, ',', points[i].atLeast, ']');
  }
  text += "]}";
}

std::string exceedanceJson(const ReportModel& model) {
  std::string text = "[";
  for (const NamedDirection& direction : curves(model.config)) {
    const TailFigures& figures = model.tail.of(direction.which);
    if (figures.count == 0) continue;
    text += text.size() > 1 ? ",\n" : "\n";
    // Every point that shapes the curve.
    appendExceedanceJson(text, direction, figures.count, model.exceedance[static_cast<unsigned>(direction.which)],
                         static_cast<std::size_t>(-1));
  }
  text += ']';
  return text;
}

void writeHistogramJson(const ReportModel& model, const PieceWriter& write) {
  PieceBuffer out(write);
  std::string& text = out.text();
  text += "{\"binned\": [";
  for (std::size_t i = 0; i < model.binnedLines.size(); ++i) {
    const DataFileLine& line = model.binnedLines[i];
    text += i > 0 ? ",[" : "[";
    appendDataFileTime(text, line.timeUs);
    appendText(text, ',', line.reads, ',', line.writes, ']');
    out.handOnWhenFull();
  }
  text += "], \"buckets\": [";
  for (std::size_t i = 0; i < model.testBuckets.size(); ++i) {
    const TestBucket& bucket = model.testBuckets[i];
    appendText(text, i > 0 ? ",[" : "[", bucket.bucket, ',', bucket.reads, ',', bucket.writes, ']');
    out.handOnWhenFull();
  }
  text += "]}";
  out.handOn();
}

void writeTimelineJson(const ReportModel& model, const PieceWriter& write) {
  const TimelineFigures& t = model.timeline;
  if (t.windows.empty()) {
    write("[]", 2);
    return;
  }
  std::vector<unsigned> lanes;
  for (const NamedDirection& direction : curves(model.config)) lanes.push_back(laneOf(direction.which));
  // The title is the timeline file's first comment up to its ':'.
  PieceBuffer pieces(write);
  std::string& out = pieces.text();
  out += "[\n{\"title\": \"Command completion times over the test\", \"indexed\": [";
  bool firstIndexed = true;
  for (std::size_t column = 0; column < 2 + 5 * lanes.size(); ++column) {
    if (!isPercentileColumn(column)) continue;
    appendText(out, firstIndexed ? "" : ",", column);
    firstIndexed = false;
  }
  // Windows one after another (as the timeline's are): each row's start and length are the first
  // one's start and the window's count and 1 s, the last one's length given when it was cut short,
  // so that an hour's rows hold their figures alone.
  bool consecutive = true;
  for (std::size_t i = 0; i < t.windows.size(); ++i) {
    const bool last = i + 1 == t.windows.size();
    if (t.windows[i].number != t.windows[0].number + i || (t.windows[i].cutShort && !last)) consecutive = false;
  }
  out += "]";
  if (consecutive) {
    appendText(out, ", \"first_s\": ", t.windows[0].number);
    if (t.windows.back().cutShort) appendText(out, ", \"last_length_s\": ", microsecondsAsSeconds(t.finalUs));
  }
  out += ", \"rows\": [";
  std::vector<std::uint64_t> values;
  std::unordered_map<std::uint64_t, std::size_t> indexOf;
  const auto appendPercentile = [&](std::uint64_t ns) {
    const auto found = indexOf.emplace(ns, values.size());
    if (found.second) values.push_back(ns);
    appendText(out, ',', found.first->second);
  };
  for (std::size_t i = 0; i < t.windows.size(); ++i) {
    const TimelineWindow& window = t.windows[i];
    out += i > 0 ? ",[" : "[";
    if (!consecutive) {
      appendText(out, window.number, ',', window.cutShort ? microsecondsAsSeconds(t.finalUs) : "1", ',');
    }
    for (std::size_t l = 0; l < lanes.size(); ++l) {
      const WindowLane& figures = window.lanes[lanes[l]];
      appendText(out, l > 0 ? "," : "", figures.count);
      for (int p = 0; p < kWindowPercentiles; ++p) {
        if (figures.count > 0 && figures.hasPercentile[p]) {
          appendPercentile(figures.percentileNs[p]);
        } else {
          out += ",null";
        }
      }
      out += ',';
      out += figures.count > 0 ? nanosecondsAsMs(figures.maxNs) : "null";
    }
    out += ']';
    pieces.handOnWhenFull();
  }
  out += "], \"values\": [";
  for (std::size_t i = 0; i < values.size(); ++i) appendText(out, i > 0 ? "," : "", nanosecondsAsMs(values[i]));
  out += "]}]";
  pieces.handOn();
}

std::string timelineJson(const ReportModel& model) {
  std::string text;
  writeTimelineJson(model, [&](const char* bytes, std::size_t size) { text.append(bytes, size); });
  return text;
}

std::string heatmapJson(const ReportModel& model) {
  const Heatmap& heatmap = model.heatmap;
  std::string text;
  text.reserve(4096 + 64 * heatmap.columns.size());
  appendText(text, "{\"window_s\": ", heatmap.windowSeconds, ", \"windows_per_column\": ", heatmap.windowsPerColumn,
             ", \"band_edges_ms\": [");
  for (std::size_t band = 0; band < heatmap.bandEdgesNs.size(); ++band) {
    if (band > 0) text += ',';
    appendText(text, Fixed{static_cast<double>(heatmap.bandEdgesNs[band]) / 1e6, 6});
  }
  text += "], \"columns\": [";
  // A column with commands: its number, then each band with commands and their count.
  std::size_t cell = 0;
  for (std::size_t i = 0; i < heatmap.columns.size(); ++i) {
    const std::size_t column = heatmap.columns[i];
    text += i == 0 ? "[" : ",[";
    appendText(text, column);
    for (; cell < heatmap.cells.size() && heatmap.cells[cell].column == column; ++cell) {
      appendText(text, ',', heatmap.cells[cell].band, ',', heatmap.cells[cell].count);
    }
    text += ']';
  }
  appendText(text, "], \"column_count\": ", heatmap.columnCount, '}');
  return text;
}

}  // namespace histogram
