/*
 * Builds one drive's page from the same facts twice: plain HTML for a reader without JavaScript,
 * and a JSON object for the page's script. writeDrivePage finishes the HTML first, since pageFrame
 * takes it, then gives writePage a callback that emits the JSON in order through `data`. Text is
 * escaped by where it lands: htmlText in the markup, inScript in the JSON. renderDrivePage goes
 * through the same writer, so the page has one source.
 */
#include "drive_page.h"

#include <utility>

#include "report/model/text_format.h"
#include "report/page/escaping.h"
#include "report/page/figures_json.h"
#include "report/page/page_frame.h"
#include "rules/json.h"
#include "rules/percent_encoding.h"

namespace histogram {

namespace {

std::string boolText(bool value) { return value ? "true" : "false"; }

// The QoS file's table as an HTML table, and its notes above it: the lines before its first blank
// line are the notes, the rest the table's rows (the first its head), fields apart by spaces.
std::string qosTableHtml(const std::string& qosText) {
  std::string notes;
  std::string rows;
  bool inTable = false;
  bool head = true;
  std::size_t start = 0;
  while (start < qosText.size()) {
    std::size_t stop = qosText.find('\n', start);
    if (stop == std::string::npos) stop = qosText.size();
    const std::string line = qosText.substr(start, stop - start);
    // For a last line without its newline this is one past the size: the loop ends, and the test
    // after it keeps substr from a start on which it would throw.
    start = stop + 1;
    if (line.empty()) {
      // The table's end: what follows (its steady state) is a note after it.
      if (inTable && !head) break;
      // Further blank lines before the head row land here too and change nothing; only one after
      // the head ends the table.
      inTable = true;
      continue;
    }
    if (!inTable) {
      notes += htmlText(line) + "\n";
      continue;
    }
    rows += "<tr>";
    // The head's first field is empty: the directions' column.
    if (head) rows += "<th></th>";
    // A run of spaces parts two fields and makes no empty cell: "Reads  0.1   0.2 " gives three
    // cells, the trailing space none. So every column needs a word in every row, or the later
    // cells would move left.
    for (std::size_t at = 0; at < line.size();) {
      while (at < line.size() && line[at] == ' ') ++at;
      if (at >= line.size()) break;
      std::size_t to = at;
      while (to < line.size() && line[to] != ' ') ++to;
      rows += head ? "<th>" : "<td>";
      rows += htmlText(line.substr(at, to - at));
      rows += head ? "</th>" : "</td>";
      at = to;
    }
    rows += "</tr>\n";
    head = false;
  }
  std::string after;
  // Only the break at a blank line can leave text here; when the rows run to the end of the text,
  // `start` has reached or passed its size.
  if (start < qosText.size()) after = "<p class=\"note\">" + htmlText(qosText.substr(start)) + "</p>\n";
  return "<p class=\"note\">" + notes + "</p>\n<div class=\"table-wrap\"><table id=\"qos-table\">\n" + rows +
         "</table></div>\n" + after;
}
// `text` as a JSON string inside the page's script element.
std::string inScript(const std::string& text) { return rules::jsonString(text, rules::JsonPlace::Script); }

}  // namespace

void writeDrivePage(const ReportModel& model, const DrivePageFacts& facts, const PieceWriter& write) {
  const HistogramConfig& config = model.config;
  const std::string& dataPath = model.names.data;
  std::string title;
  appendText(title, "Drive ", model.driveNumber, ": command completion times");
  std::string withoutScript = "\n<div id=\"without-script\">\n<header><h1>" + htmlText(title) + "</h1>\n";
  if (facts.drivesPage) {
    withoutScript +=
        "<p><a href=\"" + htmlText(rules::linkToFileBeside(model.names.drivesPage)) + "\">All drives</a></p>\n";
  }
  withoutScript +=
      "<p class=\"note\">The charts need JavaScript, which is off here: what the test was and its QoS table, as "
      "the QoS file has them.</p>\n<dl>\n<dt>Data file</dt><dd>" +
      htmlText(dataPath) + "</dd>\n<dt>Written (UTC)</dt><dd>" + htmlText(facts.writtenAt) + "</dd>\n";
  appendText(withoutScript, "<dt>Sampling Resolution</dt><dd>", model.geometry.resolutionUs, " us</dd>\n");
  withoutScript += "<dt>Combine Stats</dt><dd>" + boolText(config.combineStats) + "</dd>\n<dt>Logscale X</dt><dd>" +
                   boolText(config.logscaleX) + "</dd>\n<dt>Logscale Y</dt><dd>" + boolText(config.logscaleY) +
                   "</dd>\n</dl></header>\n<section><h2>QoS</h2>\n" + qosTableHtml(facts.qosTable) +
                   "</section>\n</div>\n";
  const PageFrame frame = pageFrame(title + " (" + dataPath + ")", std::move(withoutScript));
  // Each part of the figures is made just before it is written: one at a time is held.
  writePage(
      frame,
      [&](const PieceWriter& data) {
        // The names carry the object's commas and keys, so the pieces must join into one valid
        // object. `json` is often a temporary that ends with its statement, so `write` must be
        // done with the bytes before it returns.
        const auto part = [&](const char* name, const std::string& json) {
          data(name, std::char_traits<char>::length(name));
          data(json.data(), json.size());
        };
        std::string head;
        appendText(head, "{\"kind\": \"drive\", \"drive\": ", model.driveNumber, ", \"data_file\": ");
        head += inScript(dataPath);
        head += ", \"written\": " + inScript(facts.writtenAt);
        appendText(head, ", \"resolution_us\": ", model.geometry.resolutionUs, ", \"group_bins\": ", model.groupSize);
        head += ", \"combine_stats\": " + boolText(config.combineStats);
        head += ", \"logscale_x\": " + boolText(config.logscaleX);
        head += ", \"logscale_y\": " + boolText(config.logscaleY);
        head += ", \"drives_page\": ";
        head += facts.drivesPage ? inScript(rules::linkToFileBeside(model.names.drivesPage)) : std::string("null");
        part("", head);
        // Already JSON, so it goes in as a value fitted for the script element; inScript would
        // quote it into one string.
        part(",\n\"qos\": ", rules::jsonForScript(facts.qosJson));
        // The empty string puts out the key alone, and writeHistogramJson then streams the value
        // through the same `data`, so the two calls must keep this order. The timeline is written
        // the same way.
        part(",\n\"histogram\": ", std::string());
        writeHistogramJson(model, data);
        part(",\n\"exceedance\": ", exceedanceJson(model));
        part(",\n\"timeline\": ", std::string());
        writeTimelineJson(model, data);
        part(",\n\"heatmap\": ", heatmapJson(model));
        part("}", std::string());
      },
      write);
}

std::string renderDrivePage(const ReportModel& model, const DrivePageFacts& facts) {
  return joinedPage([&](const PieceWriter& write) { writeDrivePage(model, facts, write); });
}

}  // namespace histogram
