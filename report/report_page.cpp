/*
 * Builds the HTML text of one drive's page and of the page of several drives, and writes such a
 * text to its file. drivePageText() and drivesPageText() each gather their figures into one JSON
 * object and hand it to pageText(), which sets it among the embedded style and scripts.
 * drivesPageSeries() makes a drive's share beforehand, which drivesPageText() pastes in unchanged.
 * Each part must already be JSON fit to stand inside a script element, since pageText() escapes
 * the title alone. The builders keep no state here between calls.
 */
#include "report_page.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "capture/latency_buckets.h"
#include "report/data_file.h"
#include "report/exceedance_files.h"
#include "report/message_text.h"
#include "report/page_assets.h"
#include "report/text_file.h"
#include "report/text_format.h"
#include "rules/json.h"
#include "rules/percent_encoding.h"
#include "rules/platform_style.h"
#include "rules/utf8.h"

namespace histogram {

namespace {

// `text` as a JSON string inside the page's script element.
std::string inScript(const std::string& text) { return rules::jsonString(text, rules::JsonPlace::Script); }

void appendAsset(std::string& text, const PageAsset& asset) { text.append(asset.bytes, asset.size); }

// The license text inside a comment of the script: a "*/" in it would end the comment.
void appendLicenseComment(std::string& text) {
  std::string license(kChartLibraryLicense.bytes, kChartLibraryLicense.size);
  for (std::size_t at = license.find("*/"); at != std::string::npos; at = license.find("*/", at)) {
    license.replace(at, 2, "* /");
  }
  text += "/*! uPlot, the chart library of this page (https://github.com/leeoniya/uPlot), under this license:\n";
  text += license;
  text += "\n*/\n";
}

// The page around its data: the kind names the script's drawing ("drive" or "drives").
std::string pageText(const std::string& title, const std::string& dataJson) {
  std::string text;
  text.reserve(kChartLibraryScript.size + dataJson.size() + 32768);
  // With default-src 'none', whatever the page uses must stand in the page itself: a script or
  // style sheet named by URL would not load, and images may come from data: URLs alone.
  text +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'unsafe-inline'; "
      "style-src 'unsafe-inline'; img-src data:\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  text += htmlText(title);
  text += "</title>\n<style>\n";
  appendAsset(text, kChartLibraryStyle);
  text += "\n";
  appendAsset(text, kPageStyle);
  // The main element and the data stand before the scripts because an inline script runs as soon
  // as the parser has read it and would not find elements that follow. The chart library precedes
  // the page's own script for the same reason.
  text += "</style>\n</head>\n<body>\n<main id=\"page\"></main>\n<script type=\"application/json\" id=\"report-data\">";
  // Pasted in as it is: character references are not decoded inside a script element, so a
  // "</script>" within a string must already have its '<' written as a JSON escape, or the data
  // would end there.
  text += dataJson;
  text += "</script>\n<script>\n";
  appendLicenseComment(text);
  appendAsset(text, kChartLibraryScript);
  text += "\n</script>\n<script>\n";
  appendAsset(text, kPageScript);
  text += "\n</script>\n</body>\n</html>\n";
  return text;
}

std::string boolText(bool value) { return value ? "true" : "false"; }

// Both sections share one row form, time, reads and writes; the binned lines are grouped by
// `division`, the long ones stand under a key of their own. The reserve is an estimate of about 40
// bytes a line, and one too low costs a reallocation, nothing else.
std::string histogramJson(const HistogramView& view, std::uint32_t division) {
  std::string text;
  text.reserve(64 + 40 * (view.longTimesEnd() - view.longTimesBegin()) + 40 * 1024);
  text += "{\"binned\": [";
  const auto appendLines = [&text](const std::vector<DataFileLine>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      text += i > 0 ? ",[" : "[";
      appendDataFileTime(text, lines[i].timeUs);
      appendText(text, ',', lines[i].reads, ',', lines[i].writes, ']');
    }
  };
  appendLines(binnedSectionLines(view, division));
  text += "], \"long\": [";
  appendLines(longSectionLines(view));
  text += "]}";
  return text;
}

// Whether the `n` characters at `token` are a number as JSON writes one.
bool isJsonNumber(const char* token, std::size_t n) {
  // Takes the parts of a number in turn, a minus, the whole part, a fraction and an exponent, and
  // accepts it when they use up the token. "0.300" and "-1e5" pass; "-", "5." and "nan" fail, and
  // so does "007", where the first 0 ends the whole part and two characters are left over.
  std::size_t at = 0;
  const auto digit = [&](std::size_t i) { return token[i] >= '0' && token[i] <= '9'; };
  if (at < n && token[at] == '-') ++at;
  if (at >= n) return false;
  if (token[at] == '0') {
    ++at;
  } else if (token[at] >= '1' && token[at] <= '9') {
    while (at < n && digit(at)) ++at;
  } else {
    return false;
  }
  if (at < n && token[at] == '.') {
    ++at;
    const std::size_t digits = at;
    while (at < n && digit(at)) ++at;
    if (at == digits) return false;
  }
  if (at < n && (token[at] == 'e' || token[at] == 'E')) {
    ++at;
    if (at < n && (token[at] == '+' || token[at] == '-')) ++at;
    const std::size_t digits = at;
    while (at < n && digit(at)) ++at;
    if (at == digits) return false;
  }
  return at == n;
}

// The p99.9 of a set of bucket counts: the upper edge of the bucket of its rank, in ns.
std::uint64_t p999OfBuckets(const std::vector<std::uint64_t>& buckets, std::uint64_t total) {
  // The command of rank ceil(0.999 total), counted from 1.
  const std::uint64_t rank = total - total / 1000;
  // For a total of 2500 the rank is 2500 - 2 = 2498, the same as ceil(2497.5) but without floating
  // point. The walk adds up the counts from the lowest bucket until they reach it, so `total` must
  // be the sum of `buckets`.
  std::uint64_t seen = 0;
  for (unsigned bucket = 0; bucket < buckets.size(); ++bucket) {
    seen += buckets[bucket];
    if (seen >= rank) return bucketUpperNs(bucket);
  }
  return bucketUpperNs(kLastBucket);
}

// How many of the log's windows go into one column when there are to be at most `columns`.
std::size_t windowsPerColumn(std::size_t windows, std::size_t columns) {
  // Rounds up so that the limit holds: 500 windows in at most 240 columns give (500 + 239) / 240 =
  // 3 to a column and 167 columns, where rounding down would give 2 and 250 columns. No windows
  // give 1, so callers can divide by the result.
  return windows <= columns ? 1 : (windows + columns - 1) / columns;
}

}  // namespace

std::string fileNameOf(const std::string& path) {
  // On Windows either slash ends a folder; elsewhere a backslash is an ordinary character of a
  // name and must stay in it. A path that ends in a slash gives an empty name.
  const std::size_t slash = path.find_last_of(kNativeStyle == PlatformStyle::Windows ? "/\\" : "/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Goes through the text once, so the '&' of a reference it has just written is not escaped again.
// Both kinds of quote are replaced so that the result can also stand in a quoted attribute. Line
// breaks and tabs are below 0x20 and become blanks too.
std::string htmlText(const std::string& text) {
  std::string out;
  rules::forEachCharacter(
      text,
      [&](unsigned char c) {
        if (c == '&') {
          out += "&amp;";
        } else if (c == '<') {
          out += "&lt;";
        } else if (c == '>') {
          out += "&gt;";
        } else if (c == '"') {
          out += "&quot;";
        } else if (c == '\'') {
          out += "&#39;";
        } else if (c < 0x20 || c == 0x7F) {
          out += ' ';
        } else {
          out += static_cast<char>(c);
        }
      },
      [&](const unsigned char* at, std::size_t length) { out.append(reinterpret_cast<const char*>(at), length); },
      [&](unsigned char) { out += "\xEF\xBF\xBD"; });
  return out;
}

namespace {

// A timeline row's percentile columns: each lane's p50, p99 and p99.9 after the start, the length
// and the lane's count (the max, exact, stands as it is).
bool isPercentileColumn(std::size_t column) {
  // Five columns make a lane: column 3 gives (3 - 2) % 5 = 1, the first lane's p50, column 6 gives
  // 4, its max, and column 7 gives 0 again, the next lane's count.
  if (column < 2) return false;
  const std::size_t inLane = (column - 2) % 5;
  return inLane >= 1 && inLane <= 3;
}

}  // namespace

// Reads the table in one pass, line by line. A block opens at its first row, not at its comment,
// so comments without rows write nothing; it closes at a blank line or at the end of the text.
// Rows name each distinct percentile of their block by its index: 0.300, 0.500, 0.300 become 0, 1,
// 0 with the values 0.300 and 0.500.
std::string timelineTableJson(const std::string& table) {
  std::string out;
  out.reserve(table.size() + 64);
  std::vector<std::string> values;
  std::unordered_map<std::string, std::size_t> indexOf;
  // The values follow the rows because they are complete only after the block's last one. Both
  // containers must be cleared together, as an index kept from an earlier block would point at a
  // wrong figure or at none.
  const auto endBlock = [&] {
    out += "], \"values\": [";
    for (std::size_t i = 0; i < values.size(); ++i) appendText(out, i > 0 ? "," : "", values[i]);
    out += "]}";
    values.clear();
    indexOf.clear();
  };
  out += '[';
  bool inBlock = false;
  bool anyRow = false;
  bool titleTaken = false;
  std::size_t blocks = 0;
  std::string title;
  const char* const text = table.data();
  for (std::size_t start = 0; start < table.size();) {
    std::size_t stop = table.find('\n', start);
    if (stop == std::string::npos) stop = table.size();
    const std::size_t lineStart = start;
    // One past the end of the text when the last line has no newline, which the loop's condition
    // takes as the end.
    start = stop + 1;
    if (stop == lineStart) {
      // A blank line ends a block.
      if (inBlock) endBlock();
      inBlock = false;
      titleTaken = false;
      title.clear();
      continue;
    }
    if (text[lineStart] == '#') {
      // The block's first comment names it, up to its ':'.
      if (!titleTaken && !inBlock) {
        std::size_t from = lineStart;
        while (from < stop && (text[from] == '#' || text[from] == ' ')) ++from;
        std::size_t to = from;
        while (to < stop && text[to] != ':') ++to;
        title.assign(text + from, to - from);
        titleTaken = true;
      }
      continue;
    }
    if (!inBlock) {
      out += blocks++ > 0 ? ",\n{\"title\": " : "\n{\"title\": ";
      rules::appendJsonString(out, title, rules::JsonPlace::Script);
      out += ", \"indexed\": [";
      // Counts the first row's fields, each where a non-blank follows a blank or the line's start,
      // to list the columns that hold indices. The list is written once, so the block's later rows
      // must have the same columns.
      std::size_t columns = 0;
      bool inField = false;
      for (std::size_t at = lineStart; at < stop; ++at) {
        const bool blank = text[at] == ' ' || text[at] == '\t';
        if (!blank && !inField) ++columns;
        inField = !blank;
      }
      bool firstIndexed = true;
      for (std::size_t column = 0; column < columns; ++column) {
        if (!isPercentileColumn(column)) continue;
        appendText(out, firstIndexed ? "" : ",", column);
        firstIndexed = false;
      }
      out += "], \"rows\": [";
      inBlock = true;
      anyRow = false;
    }
    out += anyRow ? ",[" : "[";
    anyRow = true;
    bool first = true;
    std::size_t column = 0;
    for (std::size_t at = lineStart; at < stop; ++column) {
      while (at < stop && (text[at] == ' ' || text[at] == '\t')) ++at;
      if (at >= stop) break;
      std::size_t to = at;
      while (to < stop && text[to] != ' ' && text[to] != '\t') ++to;
      if (!first) out += ',';
      first = false;
      // Fields go into the JSON unquoted, so one that is no number, such as "-", is replaced by
      // null. The null keeps the later columns in their places and does not enter `values`.
      if (!isJsonNumber(text + at, to - at)) {
        out += "null";
      } else if (isPercentileColumn(column)) {
        // emplace() either adds the figure under the next free index or finds the index it already
        // has, and `second` tells which. The key is the text, so 0.30 and 0.300 would be two
        // figures.
        const auto found = indexOf.emplace(std::string(text + at, to - at), values.size());
        if (found.second) values.push_back(found.first->first);
        appendText(out, found.first->second);
      } else {
        out.append(text + at, to - at);
      }
      at = to;
    }
    out += ']';
  }
  if (inBlock) endBlock();
  out += ']';
  return out;
}

namespace {

// Whether the curve's point `i` shapes it: the curve is drawn in steps, so that a point inside a
// run of equal counts draws nothing that the run's first and last do not.
bool shapesTheCurve(const std::vector<ExceedancePoint>& points, std::size_t i) {
  // The first two tests also keep the reads at i - 1 and i + 1 within the vector. Of the counts 9,
  // 5, 5, 5, 2 the middle 5 alone is left out.
  return i == 0 || i + 1 == points.size() || points[i - 1].atLeast != points[i].atLeast ||
         points[i + 1].atLeast != points[i].atLeast;
}

// A direction's exceedance curve as a block of the page's JSON: its label, its commands and the
// points that shape it, at most about `atMost` of them (every so many, and the last), each [time
// (ms) as the exceedance file writes it, commands taking at least that long]; a point's fraction
// is its commands over "count".
void appendExceedanceJson(std::string& text, const NamedDirection& direction, std::uint64_t count,
                          const std::vector<ExceedancePoint>& points, std::size_t atMost) {
  std::size_t shaping = 0;
  for (std::size_t i = 0; i < points.size(); ++i) shaping += shapesTheCurve(points, i) ? 1 : 0;
  // Rounded up: 200 shaping points with `atMost` 64 give (200 + 63) / 64 = 4, so that every fourth
  // is written, 50 in all, and then the last as well, 51. A limit of the largest std::size_t gives
  // step 1 without reaching the sum, which would overflow. `atMost` must not be 0 when there are
  // points.
  const std::size_t step = shaping <= atMost ? 1 : (shaping + atMost - 1) / atMost;
  appendText(text, "{\"title\": \"", direction.label, "\", \"count\": ", count, ", \"rows\": [");
  std::size_t taken = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!shapesTheCurve(points, i)) continue;
    if (taken++ % step != 0 && i + 1 != points.size()) continue;
    // Point 0 always shapes the curve and is always written first, so any later point needs the
    // comma, however many were passed over.
    appendText(text, i > 0 ? ",[" : "[", Thousandths{points[i].us}, ',', points[i].atLeast, ']');
  }
  text += "]}";
}

}  // namespace

std::string exceedanceJson(const HistogramConfig& config, const HistogramView& view, const TailReport& tail) {
  std::string text = "[";
  for (const NamedDirection& direction : curves(config)) {
    const TailFigures& figures = tail.of(direction.which);
    if (figures.count == 0) continue;
    // Until a curve is written the text is the "[" alone, so its length tells whether a comma is
    // due even when earlier directions had no commands and were skipped.
    text += text.size() > 1 ? ",\n" : "\n";
    // Every point that shapes the curve.
    appendExceedanceJson(text, direction, figures.count, exceedancePoints(view, direction.which, figures),
                         static_cast<std::size_t>(-1));
  }
  text += ']';
  return text;
}

std::string heatmapJson(const HistogramLog& log) {
  const std::size_t windows = log.windowCount();
  const std::size_t perColumn = windowsPerColumn(windows, kHeatmapColumns);
  // kLatencyBuckets must be a multiple of kHeatmapBucketsPerBand: the division drops a remainder,
  // and the buckets of an incomplete last band would index past the end of `counts`.
  constexpr unsigned bands = kLatencyBuckets / kHeatmapBucketsPerBand;
  std::string text;
  text.reserve(4096 + 64 * windows / perColumn);
  appendText(text, "{\"window_s\": ", log.windowSeconds(), ", \"windows_per_column\": ", perColumn,
             ", \"band_edges_ms\": [");
  // One edge more than there are bands, so that band b lies between edges b and b + 1. The last
  // edge comes from kBucketsEndNs because no bucket begins there.
  for (unsigned band = 0; band <= bands; ++band) {
    if (band > 0) text += ',';
    const std::uint64_t edgeNs = band < bands ? bucketLowerNs(band * kHeatmapBucketsPerBand) : kBucketsEndNs;
    appendText(text, Fixed{static_cast<double>(edgeNs) / 1e6, 6});
  }
  text += "], \"columns\": [";
  std::vector<std::uint64_t> counts(bands, 0);
  bool firstColumn = true;
  for (std::size_t column = 0; column * perColumn < windows; ++column) {
    std::fill(counts.begin(), counts.end(), 0);
    const std::size_t from = column * perColumn;
    const std::size_t to = std::min(windows, from + perColumn);
    bool any = false;
    for (std::size_t window = from; window < to; ++window) {
      for (const Direction side : {Direction::Reads, Direction::Writes}) {
        log.forEachBucket(window, side, [&](unsigned bucket, std::uint64_t count) {
          counts[bucket / kHeatmapBucketsPerBand] += count;
          any = true;
        });
      }
    }
    // An empty column is left out, which is why each column written carries its number and why the
    // comma depends on `firstColumn`, not on the number.
    if (!any) continue;
    // A column with commands: its number, then each band with commands and their count.
    text += firstColumn ? "[" : ",[";
    firstColumn = false;
    appendText(text, column);
    for (unsigned band = 0; band < bands; ++band) {
      if (counts[band] != 0) appendText(text, ',', band, ',', counts[band]);
    }
    text += ']';
  }
  // Counts the empty columns too, so that the full width is known even when the last ones are
  // missing from the list.
  appendText(text, "], \"column_count\": ", (windows + perColumn - 1) / perColumn, '}');
  return text;
}

std::string drivePageText(const HistogramConfig& config, const HistogramView& view, const TailReport& tail,
                          const DriveTiming& drive, const DrivePageData& data) {
  std::string json;
  appendText(json, "{\"kind\": \"drive\", \"drive\": ", data.driveNumber, ", \"data_file\": ");
  json += inScript(data.dataPath);
  json += ", \"written\": " + inScript(data.writtenAt);
  appendText(json, ", \"resolution_us\": ", view.geometry().resolutionUs, ", \"group_bins\": ", data.division);
  json += ", \"combine_stats\": " + boolText(config.combineStats);
  json += ", \"logscale_x\": " + boolText(config.logscaleX);
  json += ", \"logscale_y\": " + boolText(config.logscaleY);
  json += ", \"drives_page\": ";
  // The link is the file name alone, relative to this page, so it holds as long as both pages lie
  // in the same folder.
  json += data.drivesPagePath.empty() ? std::string("null")
                                      : inScript(rules::percentEncoded(fileNameOf(data.drivesPagePath)));
  // Already JSON, so it is made fit for the script element as a whole; inScript() would turn it
  // into one quoted string.
  json += ",\n\"qos\": " + rules::jsonForScript(data.qosJson);
  json += ",\n\"histogram\": " + histogramJson(view, data.division);
  json += ",\n\"exceedance\": " + exceedanceJson(config, view, tail);
  json += ",\n\"timeline\": " + timelineTableJson(data.timelineData);
  json += ",\n\"heatmap\": " + heatmapJson(drive.timeline.log);
  json += "}";
  std::string title;
  appendText(title, "Drive ", data.driveNumber, ": command completion times");
  return pageText(title + " (" + data.dataPath + ")", json);
}

// Adds up the bucket counts of reads and writes over each run of windows and takes the percentile
// from the sums, since percentiles of single windows cannot be combined. The last run may hold
// fewer windows than the others, though "point_s" gives the full length.
std::string drivesPageSeries(const HistogramView& view, const TailReport& tail, const DriveTiming& drive) {
  // The p99.9 of all commands in each of at most kDrivesPagePoints runs of the log's windows.
  constexpr std::size_t kDrivesPagePoints = 240;
  const HistogramLog& log = drive.timeline.log;
  const std::size_t windows = log.windowCount();
  const std::size_t perPoint = windowsPerColumn(windows, kDrivesPagePoints);
  std::string text;
  appendText(text, "{\"point_s\": ", log.windowSeconds() * perPoint, ", \"p99_9_ms\": [");
  std::vector<std::uint64_t> buckets(kLatencyBuckets, 0);
  for (std::size_t point = 0; point * perPoint < windows; ++point) {
    std::fill(buckets.begin(), buckets.end(), 0);
    std::uint64_t total = 0;
    const std::size_t from = point * perPoint;
    const std::size_t to = std::min(windows, from + perPoint);
    for (std::size_t window = from; window < to; ++window) {
      for (const Direction side : {Direction::Reads, Direction::Writes}) {
        log.forEachBucket(window, side, [&](unsigned bucket, std::uint64_t count) {
          buckets[bucket] += count;
          total += count;
        });
      }
    }
    if (point > 0) text += ',';
    // Too few commands for a p99.9: none.
    if (total < 1000) {
      // With fewer than 1000 commands total / 1000 is 0, and the rank would be that of the slowest
      // command. The null still fills the point's place, as a point's time follows from its
      // position.
      text += "null";
    } else {
      appendText(text, Fixed{static_cast<double>(p999OfBuckets(buckets, total)) / 1e6, 6});
    }
  }
  // The curve of all commands, thinned to at most about kDrivesPageCurvePoints of the points that
  // shape it (and its last) for a page of many drives; the drive's own page has every one.
  constexpr std::size_t kDrivesPageCurvePoints = 64;
  text += "], \"exceedance\": [";
  if (tail.all.count > 0) {
    appendExceedanceJson(text, {"all", "All", Direction::All}, tail.all.count,
                         exceedancePoints(view, Direction::All, tail.all), kDrivesPageCurvePoints);
  }
  text += "]}";
  return text;
}

std::string drivesPageText(const std::string& drivesJson, const std::vector<DrivesPageRow>& rows,
                           const std::string& writtenAt) {
  std::string json = "{\"kind\": \"drives\", \"written\": " + inScript(writtenAt);
  json += ",\n\"table\": " + rules::jsonForScript(drivesJson);
  json += ",\n\"drives\": [";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    appendText(json, i > 0 ? ",\n" : "\n", "{\"drive\": ", rows[i].number, ", \"page\": ");
    // A null pointer and an empty name both mean that the drive has no page to link to.
    json += rows[i].pageName != nullptr && !rows[i].pageName->empty()
                ? inScript(rules::percentEncoded(*rows[i].pageName))
                : std::string("null");
    json += ", \"series\": ";
    // Pasted without escaping, so it must be the text drivesPageSeries() returned. The rows'
    // pointers are read during this call alone and need not outlive it.
    json += rows[i].series != nullptr && !rows[i].series->empty() ? *rows[i].series : std::string("null");
    json += "}";
  }
  json += "]}";
  std::string title;
  appendText(title, rows.size(), " drives: command completion times");
  return pageText(title, json);
}

bool writeReportPage(trelvane::DriveContext* context, const std::string& path, const std::string& text,
                     const char* what) {
  // Success is logged below; the texts for a failure are handed to writeTextFile(), and the caller
  // learns of it by the result.
  const bool written = writeTextFile(context, path, text,
                                     {"Could not write the report page: %s", "Could not write the report page: %s"});
  if (written) {
    context->eventLog->logf(trelvane::LOG_INFO, "%s written to: %s", what, withControlsShown(path).c_str());
  }
  return written;
}

}  // namespace histogram
