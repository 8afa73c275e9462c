// trelvane-report's pages opened in a real browser: headless Chromium loads each page from its file
// (no network), the page says when every chart is drawn and what each drew, and the test checks
// that against the JSON beside the page; a screenshot of each goes to the test's output folder.
#include <gtest/gtest.h>

#include <regex>

#include "report_program_fixture.h"
#include "support/headless_browser.h"

namespace {

using browser_test::chromium;
using browser_test::fileUrl;

struct DrawnChart {
  std::string name;
  std::vector<long> points;
  std::vector<long> pixels;
};
struct Drawn {
  bool signalled = false;
  std::string errors;
  std::vector<DrawnChart> charts;
  std::string dom;
};

std::vector<long> numbersIn(const std::string& list) {
  std::vector<long> numbers;
  std::istringstream in(list);
  for (std::string item; std::getline(in, item, ',');) {
    if (!item.empty()) numbers.push_back(std::stol(item));
  }
  return numbers;
}

const DrawnChart* chartNamed(const Drawn& drawn, const std::string& name) {
  for (const DrawnChart& chart : drawn.charts) {
    if (chart.name == name) return &chart;
  }
  return nullptr;
}

// The figures of a JSON array that follows `key` in `text` (null not counted).
long figuresAfter(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return -1;
  const std::size_t end = text.find(']', at);
  long figures = 0;
  std::istringstream values(text.substr(at + key.size(), end - at - key.size()));
  for (std::string value; std::getline(values, value, ',');) {
    if (value.find("null") == std::string::npos && value.find_first_of("0123456789") != std::string::npos) ++figures;
  }
  return figures;
}

class ReportProgramPage : public ReportProgram {
 protected:
  Drawn open(const std::string& page, const std::string& shotName) {
    const browser_test::HeadlessBrowser browser(dir, REPORT_PROGRAM_SCREENSHOTS);
    const std::string dom = browser.quietDom(fileUrl(page) + "#check", shotName);
    browser.screenshot(page, shotName);
    Drawn drawn;
    drawn.dom = dom;
    drawn.signalled = drawn.dom.find("data-drawn=\"yes\"") != std::string::npos;
    const std::regex report("<pre id=\"drawn-report\"[^>]*>(.*)</pre>");
    std::smatch match;
    if (!std::regex_search(drawn.dom, match, report)) return drawn;
    const std::string json = match[1];
    const std::size_t errors = json.find("\"errors\":[");
    drawn.errors = json.substr(errors + 10, json.find("],\"charts\"") - errors - 10);
    const std::regex chart("\\{\"name\":\"([^\"]*)\",\"points\":\\[([0-9,]*)\\],\"pixels\":\\[([0-9,]*)\\]\\}");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), chart); it != std::sregex_iterator(); ++it) {
      drawn.charts.push_back({(*it)[1], numbersIn((*it)[2]), numbersIn((*it)[3])});
    }
    return drawn;
  }
};

// Every chart drawn, each series with points; series of the same figures cover one another (a
// run compared with itself), so the chart shows the colour of one at least.
void expectEveryChartDrawn(const Drawn& drawn) {
  ASSERT_TRUE(drawn.signalled) << "the page never said it was drawn";
  EXPECT_EQ(drawn.errors, "");
  EXPECT_FALSE(drawn.charts.empty());
  for (const DrawnChart& chart : drawn.charts) {
    SCOPED_TRACE(chart.name);
    ASSERT_EQ(chart.points.size(), chart.pixels.size());
    long pixels = 0;
    for (std::size_t i = 0; i < chart.points.size(); ++i) {
      // A window of too few commands has no p99.9: a timeline's series may have none.
      if (chart.name.find("timeline-") != 0) {
        EXPECT_GT(chart.points[i], 0);
      }
      pixels += chart.pixels[i];
    }
    EXPECT_GT(pixels, 0);
  }
}

TEST_F(ReportProgramPage, TheComparisonPageDrawsBothRunsFromItsFigures) {
  if (chromium().empty()) GTEST_SKIP() << "no chromium on this machine (scripts/install-deps installs it)";
  const struct {
    const char* name;
    const char* folder;
    bool paced;
  } cases[] = {
      {"OneWindowEach", "runs", false},
      {"PacedWindows", "paced", true},
      {"APathOfEveryKindOfCharacter", "</script><!--]]> \"q\" 'a'&amp; \xe2\x80\xa8 <b>x</b>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned commands = c.paced ? 6000 : 20000;
    const std::string a = reportOf(std::string(c.folder) + "/a", tailedTrace(commands, 1.0, c.paced), c.paced);
    const std::string b = reportOf(std::string(c.folder) + "/b", tailedTrace(commands, 1.2, c.paced), c.paced);
    const std::string page = path(std::string(c.name) + ".html");
    const Ran ran = report({"compare", a, b, "--out", page});
    ASSERT_EQ(ran.exitCode, 1) << ran.err;
    const Drawn drawn = open(page, std::string("compare-") + c.name);
    expectEveryChartDrawn(drawn);
    const std::string html = fileText(page);
    // The JSON beside the page is the page's own, each outside text escaped for a script element.
    const std::string json = fileText(path(std::string(c.name) + ".json"));
    EXPECT_EQ(html.find("</script><!--"), std::string::npos);
    EXPECT_EQ(html.find("<b>x"), std::string::npos);
    for (const char* side : {"read", "write", "all"}) {
      SCOPED_TRACE(side);
      const DrawnChart* spectrum = chartNamed(drawn, std::string("spectrum-") + side);
      const DrawnChart* exceedance = chartNamed(drawn, std::string("exceedance-") + side);
      ASSERT_NE(spectrum, nullptr);
      ASSERT_NE(exceedance, nullptr);
      const std::size_t curves = html.find("\"" + std::string(side) + "\": {\"percentiles\": [");
      ASSERT_NE(curves, std::string::npos);
      const std::string part = html.substr(curves);
      EXPECT_EQ(spectrum->points, (std::vector<long>{figuresAfter(part, "\"spectrum_a_ms\": ["),
                                                     figuresAfter(part, "\"spectrum_b_ms\": [")}));
      EXPECT_EQ(exceedance->points, (std::vector<long>{figuresAfter(part, "\"exceedance_a\": ["),
                                                       figuresAfter(part, "\"exceedance_b\": [")}));
    }
    // A timeline a run: for each side its windows' p99.9 and maximum, a point for each figure of
    // the timeline file's columns.
    for (const std::string run : {"a", "b"}) {
      const DrawnChart* timeline = chartNamed(drawn, "timeline-" + run);
      ASSERT_NE(timeline, nullptr);
      std::vector<long> figures(4, 0);
      for (const std::string& row : lines(fileText((run == "a" ? a : b) + ".timeline.dat"))) {
        if (row.empty() || row[0] == '#') continue;
        std::istringstream fields(row);
        std::vector<std::string> columns;
        for (std::string field; fields >> field;) columns.push_back(field);
        ASSERT_EQ(columns.size(), 12u);
        for (std::size_t i = 0; i < 4; ++i) figures[i] += columns[i < 2 ? 5 + i : 8 + i] != "-";
      }
      EXPECT_EQ(timeline->points, figures);
      EXPECT_GT(figures[1], 0);
    }
    // The table the page drew is the JSON's: p99.9 of reads, A, B and the verdict.
    const std::size_t row = json.find("{\"figure\": \"p99.9\"");
    ASSERT_NE(row, std::string::npos);
    EXPECT_TRUE(contains(drawn.dom, "<td>p99.9</td>")) << drawn.dom.substr(0, 2000);
    EXPECT_TRUE(contains(drawn.dom, "<td class=\"worse\">worse</td>"));
  }
}

}  // namespace

namespace {

TEST_F(ReportProgramPage, TheLabPageDrawsEveryDriveFromItsFigures) {
  if (chromium().empty()) GTEST_SKIP() << "no chromium on this machine (scripts/install-deps installs it)";
  // Twelve drives of three hosts, one of them named with every kind of character; the first host's
  // paced, so that their p99.9 has windows of its own.
  std::vector<std::string> arguments = {"lab"};
  const char* const hosts[] = {"rack-1", "rack-2", "</script><!-- 'q' &amp; \xe2\x80\xa8<b>x</b>"};
  for (unsigned host = 0; host < 3; ++host) {
    const std::string folder = "host" + std::to_string(host);
    for (unsigned drive = 1; drive <= 4; ++drive) {
      const std::string base = reportOf(folder + "/d" + std::to_string(drive),
                                        tailedTrace(2000 + 500 * drive, 1.0 + 0.1 * host, host == 0), host == 0);
      for (const auto& file : fs::directory_iterator(fs::path(base).parent_path())) {
        fs::rename(file.path(),
                   dir / folder / ("d" + std::to_string(drive) + file.path().filename().string().substr(1)));
      }
      fs::remove(fs::path(base).parent_path());
    }
    arguments.push_back(std::string(hosts[host]) + "=" + path(folder));
  }
  // The steady-state column: host1's d1 steady (its verdict written in), d2 a report older than the
  // verdict (none), the others' tests too short for one.
  const std::string notJudged = "\"steady_state\": [],";
  const std::string steadyQos = fileText(path("host1/d1.qos.json"));
  ASSERT_TRUE(contains(steadyQos, notJudged));
  write("host1/d1.qos.json",
        replaced(steadyQos, notJudged,
                 "\"steady_state\": [{\"round_s\": 10, \"rounds\": 9, \"steady\": true, \"from_s\": "
                 "20, \"to_s\": 70, \"iops\": 1000.0, \"p99_9_ms\": 0.100000}],"));
  write("host1/d2.qos.json", replaced(fileText(path("host1/d2.qos.json")), notJudged, ""));
  const std::string page = path("lab.html");
  arguments.insert(arguments.end(), {"--out", page});
  const Ran ran = report(arguments);
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  const Drawn drawn = open(page, "lab");
  expectEveryChartDrawn(drawn);
  const std::string html = fileText(page);
  EXPECT_EQ(html.find("</script><!--"), std::string::npos);
  EXPECT_EQ(html.find("<b>x"), std::string::npos);
  // The merged histogram: a point for each bucket with reads, and each with writes.
  const DrawnChart* histogram = chartNamed(drawn, "lab-histogram");
  ASSERT_NE(histogram, nullptr);
  const std::string figures = html.substr(html.find("\"histogram\": {"));
  EXPECT_EQ(histogram->points,
            (std::vector<long>{figuresAfter(figures, "\"read\": ["), figuresAfter(figures, "\"write\": [")}));
  // The heatmap: a cell for each drive's column that has a p99.9.
  const DrawnChart* heatmap = chartNamed(drawn, "lab-p99.9-heatmap");
  ASSERT_NE(heatmap, nullptr);
  long cells = 0;
  for (std::size_t at = html.find("\"p99_9_over_time\": ["); at != std::string::npos;
       at = html.find("\"p99_9_over_time\": [", at + 1)) {
    cells += figuresAfter(html.substr(at), "\"p99_9_over_time\": [");
  }
  EXPECT_GE(cells, 12);
  EXPECT_EQ(heatmap->points, std::vector<long>{cells});
  // The table drew every drive, the slowest first as the JSON has them, its host's name as text.
  const std::size_t table = drawn.dom.find("id=\"lab-drives\"");
  ASSERT_NE(table, std::string::npos);
  const std::string rows = drawn.dom.substr(table, drawn.dom.find("</table>", table) - table);
  long drawnRows = 0;
  for (std::size_t at = rows.find("<tr><td>"); at != std::string::npos; at = rows.find("<tr><td>", at + 1)) ++drawnRows;
  EXPECT_EQ(drawnRows, 12);
  EXPECT_TRUE(
      contains(rows, "<tr><td>&lt;/script&gt;&lt;!-- 'q' &amp;amp; \xe2\x80\xa8&lt;b&gt;x&lt;/b&gt;</td><td>d4</td>"))
      << rows.substr(0, 600);
  // Each drive's verdict, round and first second, as the JSON gives them.
  EXPECT_TRUE(contains(rows, ">steady</th>")) << rows.substr(0, 600);
  EXPECT_TRUE(contains(rows, "<td>rack-2</td><td>d1</td>")) << rows.substr(0, 600);
  const auto cellsOf = [&rows](const std::string& drive, const std::string& cells) {
    const std::size_t at = rows.find("<td>rack-2</td><td>" + drive + "</td>");
    return at != std::string::npos && rows.substr(at, rows.find("</tr>", at) - at).find(cells) != std::string::npos;
  };
  EXPECT_TRUE(cellsOf("d1", "<td>yes</td><td>10</td><td>20</td>")) << rows;
  EXPECT_TRUE(cellsOf("d2", "<td>no verdict</td><td>-</td><td>-</td>")) << rows;
  EXPECT_TRUE(cellsOf("d3", "<td>not judged</td><td>-</td><td>-</td>")) << rows;
}

}  // namespace
