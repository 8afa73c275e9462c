// The report page's escaping of outside text and its tables of figures, as literal text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "report/files/exceedance_files.h"
#include "report/page/drives_page.h"
#include "report/page/escaping.h"
#include "report/page/figures_json.h"
#include "report/sample_record.h"
#include "report/model/statistics.h"
#include "report/model/tail_figures.h"
#include "rules/json.h"
#include "rules/percent_encoding.h"

namespace {

TEST(ReportPageText, OutsideTextIsEscapedForWhereItStands) {
  struct Case {
    const char* name;
    std::string text;
    const char* inScript;  // a JSON string in the page's script
    const char* inHtml;    // htmlText
  };
  const Case cases[] = {
      {"plain", "/tmp/h.dat", "\"/tmp/h.dat\"", "/tmp/h.dat"},
      {"a script's end and a comment's start", "</script><!--]]>", "\"\\u003c/script\\u003e\\u003c!--]]\\u003e\"",
       "&lt;/script&gt;&lt;!--]]&gt;"},
      {"quotes, apostrophes, ampersands and backslashes", "\"a\" 'b' & c\\d",
       "\"\\\"a\\\" \\u0027b\\u0027 \\u0026 c\\\\d\"", "&quot;a&quot; &#39;b&#39; &amp; c\\d"},
      {"the line and paragraph separators",
       "a\xe2\x80\xa8"
       "b\xe2\x80\xa9"
       "c",
       "\"a\\u2028b\\u2029c\"",
       "a\xe2\x80\xa8"
       "b\xe2\x80\xa9"
       "c"},
      {"control characters",
       std::string("a\x01\t\n\x7f"
                   "b"),
       "\"a\\u0001\\u0009\\u000a\\u007fb\"", "a    b"},
      {"bytes that are not UTF-8",
       "a\xff\xfe\xc0\xaf\xed\xa0\x80"
       "b",
       "\"a\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\\ufffdb\"",
       "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
       "b"},
      {"UTF-8 kept", "d\xc3\xa9j\xc3\xa0 \xf0\x9f\x92\xbe", "\"d\xc3\xa9j\xc3\xa0 \xf0\x9f\x92\xbe\"",
       "d\xc3\xa9j\xc3\xa0 \xf0\x9f\x92\xbe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rules::jsonString(c.text, rules::JsonPlace::Script), c.inScript);
    EXPECT_EQ(histogram::htmlText(c.text), c.inHtml);
  }
}

TEST(ReportPageText, JsonTextIsMadeSafeInsideAScriptElement) {
  EXPECT_EQ(rules::jsonForScript("{\"data_file\": \"/a/</script>&b\xe2\x80\xa8\xff\", \"n\": 1.500}\n"),
            "{\"data_file\": \"/a/\\u003c/script\\u003e\\u0026b\\u2028\\ufffd\", \"n\": 1.500}\n");
}

// The drives page links each drive's page beside it by the bytes of its name, percent-encoded: a
// name that is not UTF-8 too.
TEST(ReportPageText, TheDrivesPageLinksEachPageByItsRealBytes) {
  const std::string names[] = {rules::linkToFileBeside("/r/n\xff.report.html"),
                               rules::linkToFileBeside("r/h x#1.report.html"),
                               rules::linkToFileBeside("d\xc3\xa9.report.html")};
  const std::vector<histogram::DrivesPageRow> rows = {
      {1, &names[0], nullptr}, {2, &names[1], nullptr}, {3, &names[2], nullptr}, {4, nullptr, nullptr}};
  const std::string page = histogram::renderDrivesPage("{\"drives\": []}", rows, "2026-12-24T00:00:00Z");
  EXPECT_NE(page.find("\"drives\": [\n{\"drive\": 1, \"page\": \"n%FF.report.html\", \"series\": null},\n"
                      "{\"drive\": 2, \"page\": \"h%20x%231.report.html\", \"series\": null},\n"
                      "{\"drive\": 3, \"page\": \"d%C3%A9.report.html\", \"series\": null},\n"
                      "{\"drive\": 4, \"page\": null, \"series\": null}]}"),
            std::string::npos);
}

// The exceedance file's curves, written or not: each point's time as the file writes it, its
// commands, and the direction's count, whose quotient is the file's fraction; of a run of points of
// equal counts, the first and the last alone (the curve is drawn in steps).
TEST(ReportPageText, TheExceedanceCurvesAreTheExceedanceFilesPoints) {
  struct Case {
    const char* name;
    bool combineStats;
    const char* json;
  };
  const Case cases[] = {
      {"each side, a long write", false,
       "[\n{\"title\": \"Read\", \"count\": 4, \"rows\": [[0.000,4],[1.000,4],[1.100,1],[2.000,1],[2.100,0]]},\n"
       "{\"title\": \"Write\", \"count\": 3, \"rows\": [[0.000,3],[0.500,3],[0.600,2],"},
      {"all commands (Combine Stats)", true, "[\n{\"title\": \"All\", \"count\": 7, \"rows\": [[0.000,7],[0.500,7],"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampleRecord record;
    record.config.combineStats = c.combineStats;
    const histogram::ReportModel model = histogram::buildReportModel(record.drive, record.config);
    const std::string json = histogram::exceedanceJson(model);
    EXPECT_EQ(json.substr(0, std::string(c.json).size()), c.json);
    // The file's blocks: its title, its count, and its rows "ms fraction commands".
    struct Block {
      std::string title;
      std::uint64_t count;
      std::vector<std::pair<std::string, std::uint64_t>> rows;
    };
    std::vector<Block> blocks;
    std::istringstream lines(histogram::renderExceedanceData(model));
    for (std::string line; std::getline(lines, line);) {
      if (line.empty()) continue;
      if (line[0] == '#') {
        blocks.push_back({line.substr(2, line.find(':') - 2), std::stoull(line.substr(line.find("of the ") + 7)), {}});
        continue;
      }
      std::istringstream fields(line);
      std::string ms;
      std::string fraction;
      std::uint64_t commands = 0;
      fields >> ms >> fraction >> commands;
      EXPECT_EQ(std::strtod(fraction.c_str(), nullptr),
                static_cast<double>(commands) / static_cast<double>(blocks.back().count))
          << line;
      blocks.back().rows.emplace_back(ms, commands);
    }
    std::string expected = "[";
    for (const Block& block : blocks) {
      expected += (expected.size() > 1 ? ",\n{\"title\": \"" : "\n{\"title\": \"") + block.title +
                  "\", \"count\": " + std::to_string(block.count) + ", \"rows\": [";
      for (std::size_t i = 0; i < block.rows.size(); ++i) {
        const bool inARun = i > 0 && i + 1 < block.rows.size() && block.rows[i - 1].second == block.rows[i].second &&
                            block.rows[i + 1].second == block.rows[i].second;
        if (inARun) continue;
        expected += (i > 0 ? ",[" : "[") + block.rows[i].first + "," + std::to_string(block.rows[i].second) + "]";
      }
      expected += "]}";
    }
    EXPECT_EQ(json, expected + "]");
  }
  // No command: no curve.
  HandMadeRecord empty;
  EXPECT_EQ(histogram::exceedanceJson(histogram::buildReportModel(empty.drive, empty.config)), "[]");
}

// A window's lane: its count, p50, p99 and p99.9 (0: too few commands for it) and max, in ns.
histogram::WindowLane lane(std::uint64_t count, std::uint64_t p50, std::uint64_t p99, std::uint64_t p999,
                           std::uint64_t max) {
  histogram::WindowLane figures;
  figures.count = count;
  const std::uint64_t percentiles[] = {p50, p99, p999};
  for (int i = 0; i < histogram::kWindowPercentiles; ++i) {
    figures.hasPercentile[i] = percentiles[i] != 0;
    figures.percentileNs[i] = percentiles[i];
  }
  figures.maxNs = max;
  return figures;
}

// Each lane's p50, p99 and p99.9 by their index into the block's figures, in the order first met;
// the start, the length, the counts and the maxima as the timeline file writes them; a missing
// figure null. Reads are lane 1 of a window, writes lane 0, and all commands lane 0.
TEST(ReportPageText, TheTimelinesPercentilesAreIndicesIntoItsDistinctFigures) {
  struct Case {
    const char* name;
    bool combineStats;
    std::vector<histogram::TimelineWindow> windows;
    std::uint64_t finalUs;
    const char* json;
  };
  const Case cases[] = {
      {"no window", false, {}, 0, "[]"},
      {"two lanes",
       false,
       {{0, false, {lane(0, 0, 0, 0, 0), lane(100, 200704, 638976, 0, 4700213)}},
        {1, true, {lane(3, 638976, 638976, 0, 700001), lane(120, 200704, 647168, 925696, 950000)}}},
       30790,
       "[\n{\"title\": \"Command completion times over the test\", \"indexed\": [3,4,5,8,9,10], \"first_s\": 0, "
       "\"last_length_s\": 0.030790, \"rows\": "
       "[[100,0,1,null,4.700213,0,null,null,null,null],[120,0,2,3,0.950000,3,1,1,null,0.700001]], "
       "\"values\": [0.200704,0.638976,0.647168,0.925696]}]"},
      {"windows apart: each row with its start and length",
       false,
       {{0, false, {lane(0, 0, 0, 0, 0), lane(1, 100000, 100000, 0, 100000)}},
        {2, true, {lane(0, 0, 0, 0, 0), lane(1, 200000, 200000, 0, 200000)}}},
       500,
       "[\n{\"title\": \"Command completion times over the test\", \"indexed\": [3,4,5,8,9,10], \"rows\": "
       "[[0,1,1,0,0,null,0.100000,0,null,null,null,null],[2,0.000500,1,1,1,null,0.200000,0,null,null,null,null]], "
       "\"values\": [0.100000,0.200000]}]"},
      {"one lane (Combine Stats)",
       true,
       {{0, false, {lane(5, 100000, 200000, 200000, 300000), lane(0, 0, 0, 0, 0)}}},
       0,
       "[\n{\"title\": \"Command completion times over the test\", \"indexed\": [3,4,5], \"first_s\": 0, "
       "\"rows\": [[5,0,1,1,0.300000]], \"values\": [0.100000,0.200000]}]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    histogram::ReportModel model;
    model.config.combineStats = c.combineStats;
    model.timeline.windows = c.windows;
    model.timeline.hasFinalRow = c.finalUs != 0;
    model.timeline.finalUs = c.finalUs;
    EXPECT_EQ(histogram::timelineJson(model), c.json);
  }
}

}  // namespace
