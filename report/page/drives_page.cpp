/*
 * Makes the page of several drives from texts prepared beforehand. renderDrivesPageSeries turns
 * one drive's model into a compact JSON object, so that a caller can keep this string and not the
 * model. drivesPageText joins such strings, the table's JSON and the links into one data object,
 * and makes the frame that goes with it. writeDrivesPage writes the two out, and renderDrivesPage
 * runs both steps to give the page as one string.
 */
#include "drives_page.h"

#include <utility>

#include "report/model/text_format.h"
#include "report/page/escaping.h"
#include "report/page/figures_json.h"
#include "report/page/page_frame.h"
#include "rules/json.h"
#include "rules/percent_encoding.h"

namespace histogram {

std::string renderDrivesPageSeries(const ReportModel& model) {
  const DrivesPageSeries& series = model.drivesSeries;
  std::string text;
  appendText(text, "{\"point_s\": ", series.pointSeconds, ", \"p99_9_ms\": [");
  for (std::size_t point = 0; point < series.points.size(); ++point) {
    if (point > 0) text += ',';
    // Too few commands for a p99.9: none.
    if (!series.points[point].has) {
      // The null keeps the point's place: the array holds no times, so a point is known only by
      // its index.
      text += "null";
    } else {
      // Nanoseconds to ms: 52480 ns gives 0.052480.
      appendText(text, Fixed{static_cast<double>(series.points[point].ns) / 1e6, 6});
    }
  }
  // The curve of all commands, thinned to at most about kDrivesPageCurvePoints of the points that
  // shape it (and its last) for a page of many drives; the drive's own page has every one.
  constexpr std::size_t kDrivesPageCurvePoints = 64;
  text += "], \"exceedance\": [";
  const TailFigures& all = model.tail.all;
  // Without commands nothing is added between the brackets, and "exceedance" is a valid empty
  // array.
  if (all.count > 0) {
    appendExceedanceJson(text, {"all", "All", Direction::All}, all.count,
                         model.exceedance[static_cast<unsigned>(Direction::All)], kDrivesPageCurvePoints);
  }
  // The fine percentiles and the exact max of all commands, as the QoS files have them.
  const FineTail& fine = model.fine[static_cast<unsigned>(Direction::All)];
  text += "], \"fine_ms\": {";
  for (int i = 0; i < kPercentileCount; ++i) {
    appendText(text, i > 0 ? ", \"" : "\"", kPercentileNames[i], "\": ");
    text += fine.hasPercentile[i] ? nanosecondsAsMs(fine.percentileNs[i]) : std::string("null");
  }
  text += "}, \"max_exact_ms\": ";
  text += fine.count > 0 ? nanosecondsAsMs(fine.maxNs) : std::string("null");
  text += "}";
  return text;
}

DrivesPageText drivesPageText(const std::string& drivesJson, const std::vector<DrivesPageRow>& rows,
                              const std::string& writtenAt) {
  std::string json = "{\"kind\": \"drives\", \"written\": " + rules::jsonString(writtenAt, rules::JsonPlace::Script);
  json += ",\n\"table\": " + rules::jsonForScript(drivesJson);
  json += ",\n\"drives\": [";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    appendText(json, i > 0 ? ",\n" : "\n", "{\"drive\": ", rows[i].number, ", \"page\": ");
    // A null pointer and an empty link both mean that there is no page; the drive still keeps its
    // entry, with null for the link.
    json += rows[i].pageLink != nullptr && !rows[i].pageLink->empty()
                ? rules::jsonString(*rows[i].pageLink, rules::JsonPlace::Script)
                : std::string("null");
    json += ", \"series\": ";
    // The series is taken to be JSON already, as renderDrivesPageSeries makes it, and goes in as
    // it stands; quoting it would turn the object into a string.
    json += rows[i].series != nullptr && !rows[i].series->empty() ? *rows[i].series : std::string("null");
    json += "}";
  }
  json += "]}";
  std::string title;
  appendText(title, rows.size(), " drives: command completion times");
  std::string withoutScript = "\n<div id=\"without-script\">\n<header><h1>" + htmlText(title) +
                              "</h1>\n<p class=\"note\">The charts and the table need JavaScript, which is off "
                              "here: the drives table is in the drives table's text file beside this page.</p>"
                              "</header>\n</div>\n";
  return {pageFrame(title, std::move(withoutScript)), std::move(json)};
}

void writeDrivesPage(const DrivesPageText& page, const PieceWriter& write) {
  // The callback holds `page` by reference and hands over its bytes without a copy, so `page` must
  // live until writePage returns.
  writePage(
      page.frame, [&](const PieceWriter& data) { data(page.dataJson.data(), page.dataJson.size()); }, write);
}

std::string renderDrivesPage(const std::string& drivesJson, const std::vector<DrivesPageRow>& rows,
                             const std::string& writtenAt) {
  const DrivesPageText page = drivesPageText(drivesJson, rows, writtenAt);
  return joinedPage([&](const PieceWriter& write) { writeDrivesPage(page, write); });
}

}  // namespace histogram
