/*
 * Builds a sweep's page as one HTML string: style, knee sentence, table, JSON data, chart library,
 * then the script that draws in the browser. The table is written here, so its figures show even
 * where no script runs; the chart is drawn from the JSON. Links, levels and the knee are tied
 * together by a level's index in summary.levels, so all three must count alike. The table and the
 * chart show a level's first drive alone.
 */
#include "sim/series/sweep_page.h"

#include <charconv>
#include <cstdio>

#include "rules/html_text.h"
#include "rules/json.h"
#include "rules/page_frame.h"
#include "rules/percent_encoding.h"

namespace sim {

namespace {

using rules::htmlText;

// A relative link to a page beside the sweep page: its file name's bytes percent-encoded.
std::string linkTo(const std::string& page) { return rules::linkToFileBeside(page); }

// std::to_chars writes a point as the decimal sign whatever the process's locale is. A value whose
// digits do not fit in 64 bytes, such as 1e300, gives "-"; 0.12345 with 3 decimals gives "0.123".
std::string fixed(double value, int decimals) {
  char digits[64];
  const std::to_chars_result written =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
  return written.ec == std::errc() ? std::string(digits, written.ptr) : "-";
}

// A time in ms, or "-" where there is none.
std::string cell(double ms) { return ms < 0 ? "-" : fixed(ms, 3); }

// The script relies on the element ids written below and on the member names in seriesJson's text.
// It sorts its points by the rate reached, as uPlot needs rising x values, so each point carries
// its level's index and link with it. A percentile that is null or not above 0 becomes a gap,
// since a log axis has no place for it. After the first draw it puts each curve's counts of points
// and coloured pixels into a hidden element and sets data-drawn last, so the counts are there once
// that attribute is.
constexpr const char* kPageScript = R"js(
(function () {
  "use strict";
  var errors = [];
  window.addEventListener("error", function (e) { errors.push(String(e.message)); });
  var data = JSON.parse(document.getElementById("sweep-data").textContent);
  data.levels = data.summary.levels;
  var colours = ["#1f77b4", "#2ca02c", "#ff7f0e", "#d62728"];
  var names = ["p50", "p99", "p99.9", "p99.99"];
  var keys = ["p50Ms", "p99Ms", "p99_9Ms", "p99_99Ms"];
  // Drive 1's levels with a report, by the rate they reached.
  var points = [];
  data.levels.forEach(function (level, i) {
    var drive = level.drives[0];
    if (drive && drive.all && drive.reached > 0) points.push({ level: i, drive: drive, page: data.links[i] });
  });
  points.sort(function (a, b) { return a.drive.reached - b.drive.reached; });
  var xs = points.map(function (p) { return p.drive.reached; });
  var series = [{}];
  var columns = [xs];
  keys.forEach(function (key, k) {
    columns.push(points.map(function (p) { var v = p.drive.all[key]; return v === null || v <= 0 ? null : v; }));
    series.push({ label: names[k] + " (ms)", stroke: colours[k], width: 2, points: { show: true, size: 8, fill: colours[k] } });
  });
  var drew = { name: "sweep", points: [], pixels: [] };
  function pixelsOf(canvas, colour) {
    var r = parseInt(colour.substr(1, 2), 16), g = parseInt(colour.substr(3, 2), 16), b = parseInt(colour.substr(5, 2), 16);
    var px = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    var n = 0;
    for (var i = 0; i < px.length; i += 4) {
      if (px[i + 3] > 100 && Math.abs(px[i] - r) < 40 && Math.abs(px[i + 1] - g) < 40 && Math.abs(px[i + 2] - b) < 40) n++;
    }
    return n;
  }
  function finish(plot) {
    for (var k = 1; k < columns.length; k++) {
      drew.points.push(columns[k].filter(function (v) { return v !== null; }).length);
      drew.pixels.push(pixelsOf(plot.ctx.canvas, colours[k - 1]));
    }
    var out = document.createElement("pre");
    out.id = "drawn-report";
    out.hidden = true;
    out.textContent = JSON.stringify({ errors: errors, charts: [drew] });
    document.body.appendChild(out);
    document.documentElement.setAttribute("data-drawn", errors.length === 0 ? "yes" : "with-errors");
  }
  if (points.length === 0) {
    document.getElementById("chart").textContent = "No level has a report to draw.";
    finish({ ctx: { canvas: document.createElement("canvas") } });
    return;
  }
  var kneeX = null;
  points.forEach(function (p) { if (p.level === data.knee) kneeX = p.drive.reached; });
  var done = false;
  var plot = new uPlot({
    title: "Completion time against the rate reached (drive 1, all commands)",
    width: 1000, height: 500,
    scales: { x: { time: false, distr: 3 }, y: { distr: 3 } },
    axes: [{ label: "IOPS reached" }, { label: "ms" }],
    series: series,
    cursor: { points: { size: 10 } },
    hooks: {
      draw: [function (u) {
        if (kneeX !== null) {
          var ctx = u.ctx, x = u.valToPos(kneeX, "x", true);
          ctx.save();
          ctx.strokeStyle = "#7f7f7f";
          ctx.setLineDash([6, 4]);
          ctx.beginPath();
          ctx.moveTo(x, u.bbox.top);
          ctx.lineTo(x, u.bbox.top + u.bbox.height);
          ctx.stroke();
          ctx.fillStyle = "#7f7f7f";
          ctx.fillText("knee", x + 4, u.bbox.top + 12);
          ctx.restore();
        }
        if (!done) { done = true; setTimeout(function () { finish(u); }, 0); }
      }]
    }
  }, columns, document.getElementById("chart"));
  // A click on the chart opens the report page of the level nearest the cursor.
  plot.over.addEventListener("click", function () {
    var i = plot.cursor.idx;
    if (i !== null && i !== undefined && points[i] && points[i].page) window.location.href = points[i].page;
  });
})();
)js";

}  // namespace

std::string sweepPageText(const SeriesSummary& summary) {
  std::string links = "[";
  for (std::size_t i = 0; i < summary.levels.size(); ++i) {
    const std::vector<LevelDrive>& drives = summary.levels[i].drives;
    const std::string page = drives.empty() ? "" : drives.front().reportPage;
    // A level without a report page adds null instead of being left out: with pages at levels 0
    // and 2 alone, links[2] still belongs to level 2.
    links += std::string(i == 0 ? "" : ",") +
             (page.empty() ? "null" : rules::jsonString(linkTo(page), rules::JsonPlace::Script));
  }
  links += "]";
  std::string text = rules::pageHead("'unsafe-inline'", "Sweep: " + summary.asked);
  text.append(kSweepChartStyle.bytes, kSweepChartStyle.size);
  text +=
      "\nbody { font-family: sans-serif; margin: 1em 2em; }\ntable { border-collapse: collapse; }\n"
      "td, th { border: 1px solid #ccc; padding: 2px 8px; text-align: right; }\ntr.knee { font-weight: bold; }\n"
      "</style>\n</head>\n<body>\n<h1>";
  text += htmlText("Sweep: " + summary.asked);
  text += "</h1>\n<div id=\"chart\"></div>\n<p>";
  // A knee equal to levels.size() means none, so this test also guards the index. The text counts
  // from 1: knee 2 is shown as level 3.
  if (summary.knee < summary.levels.size()) {
    text += "The knee: level " + std::to_string(summary.knee + 1) + " (" + htmlText(summary.levels[summary.knee].name) +
            "), the highest whose p99.9 is at most twice the lowest level's.";
  } else {
    text += "No knee: no level has a p99.9.";
  }
  text +=
      "</p>\n<table>\n<tr><th>level</th><th>asked/s</th><th>reached/s</th><th>late ms</th><th>p50 ms</th>"
      "<th>p99 ms</th><th>p99.9 ms</th><th>p99.99 ms</th><th>report</th></tr>\n";
  for (std::size_t i = 0; i < summary.levels.size(); ++i) {
    const Level& level = summary.levels[i];
    const LevelDrive none;
    // Both choices are lvalues, so no drive is copied. A level without drives shows the default
    // one: "-" for its negative percentiles and empty page, 0.0 for its rate and 0.000 for its
    // lateness.
    const LevelDrive& drive = level.drives.empty() ? none : level.drives.front();
    char figures[128];
    std::snprintf(figures, sizeof figures, "%llu", static_cast<unsigned long long>(level.asked));
    // A link is percent-encoded as a URL first and then escaped as HTML, since it stands in an
    // attribute and in text.
    text += std::string(i == summary.knee ? "<tr class=\"knee\">" : "<tr>") + "<td>" + htmlText(level.name) +
            "</td><td>" + figures + "</td><td>" + fixed(drive.reached, 1) + "</td><td>" + cell(drive.lateMeanMs) +
            "</td><td>" + cell(drive.all.p50) + "</td><td>" + cell(drive.all.p99) + "</td><td>" +
            cell(drive.all.p99_9) + "</td><td>" + cell(drive.all.p99_99) + "</td><td>" +
            (drive.reportPage.empty() ? std::string("-")
                                      : "<a href=\"" + htmlText(linkTo(drive.reportPage)) + "\">" +
                                            htmlText(linkTo(drive.reportPage)) + "</a>") +
            "</td></tr>\n";
  }
  text += "</table>\n<script type=\"application/json\" id=\"sweep-data\">{\"summary\": ";
  // HTML ends a script element at the first "</script", even inside a JSON string, so the summary
  // goes through jsonForScript first.
  text += rules::jsonForScript(seriesJson(summary));
  // Here the knee counts from 0, as the script compares it with a level's index; null equals no
  // index, so no knee line is drawn.
  text += ", \"links\": " + links +
          ", \"knee\": " + (summary.knee < summary.levels.size() ? std::to_string(summary.knee) : std::string("null")) +
          "}</script>\n";
  text += "<script>\n/*\n";
  text.append(kSweepChartLicense.bytes, kSweepChartLicense.size);
  text += "\n*/\n";
  // The library must come before the page's own script, which runs as soon as it is parsed and
  // calls uPlot at once.
  text.append(kSweepChartScript.bytes, kSweepChartScript.size);
  text += "\n</script>\n<script>\n";
  text += kPageScript;
  text += "</script>\n</body>\n</html>\n";
  return text;
}

}  // namespace sim
