// The report pages opened in a real browser: headless Chromium loads each page from its file (no
// network), the page says when every chart is drawn and what each drew, and the test checks that
// against the report's text files; a screenshot of each page goes to the test's output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "sim_run_fixture.h"
#include "support/headless_browser.h"

namespace {

using browser_test::arrayAfter;
using browser_test::chromium;
using browser_test::fileUrl;
using browser_test::numbersIn;
using browser_test::preText;
using browser_test::unescapedHtml;

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A path as the program's lines show it: a control character as \xNN.
std::string shown(const std::string& path) {
  std::string text;
  for (const unsigned char c : path) {
    if (c < 0x20 || c == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

// The numbers of a gnuplot data table's rows as JSON arrays, "-" as null, blocks apart.
std::vector<std::vector<std::string>> tableRows(const std::string& table) {
  std::vector<std::vector<std::string>> blocks(1);
  for (const std::string& line : lines(table)) {
    if (line.empty()) {
      if (!blocks.back().empty()) blocks.emplace_back();
      continue;
    }
    if (line[0] == '#') continue;
    std::istringstream fields(line);
    std::string row = "[";
    bool first = true;
    for (std::string field; fields >> field; first = false) row += (first ? "" : ",") + (field == "-" ? "null" : field);
    blocks.back().push_back(row + "]");
  }
  if (blocks.back().empty()) blocks.pop_back();
  return blocks;
}

// The timeline file's one block as the page embeds it: each lane's p50, p99 and p99.9 (columns 3
// to 5 and 8 to 10) an index into the block's figures in the order first met, and the rows
// without their start and length (the windows follow one another from the first's start, the last
// one's length given when not 1 s).
std::string timelineBlockJson(const std::string& table) {
  std::vector<std::string> values;
  std::string rows;
  std::string indexed;
  std::string first;
  std::string lastLength;
  for (const std::string& line : lines(table)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string row;
    std::size_t column = 0;
    for (std::string field; fields >> field; ++column) {
      const bool percentile = column >= 2 && (column - 2) % 5 >= 1 && (column - 2) % 5 <= 3;
      if (rows.empty() && percentile) indexed += (indexed.empty() ? "" : ",") + std::to_string(column);
      std::string figure = field;
      if (field == "-") {
        figure = "null";
      } else if (percentile) {
        const auto found = std::find(values.begin(), values.end(), field);
        figure = std::to_string(found - values.begin());
        if (found == values.end()) values.push_back(field);
      }
      // The windows follow one another: each row without its start and length.
      if (column == 0 && first.empty()) first = field;
      if (column == 1) lastLength = field;
      if (column < 2) continue;
      row += (column > 2 ? "," : "") + figure;
    }
    rows += (rows.empty() ? "[" : ",[") + row + "]";
  }
  std::string valuesText;
  for (const std::string& value : values) valuesText += (valuesText.empty() ? "" : ",") + value;
  return "{\"title\": \"Command completion times over the test\", \"indexed\": [" + indexed +
         "], \"first_s\": " + first + (lastLength == "1" ? "" : ", \"last_length_s\": " + lastLength) +
         ", \"rows\": [" + rows + "], \"values\": [" + valuesText + "]}";
}

// What a page said it drew: for each chart its name, the points of each series, the pixels of each
// series' colour, the points found drawn where they lie, for a histogram the times along its axis
// where each series' bars lie, and its scales' ranges (x's, then y's); the texts its canvases drew,
// its language and the texts of its downloads.
struct DrawnChart {
  std::string name;
  std::vector<double> points;
  std::vector<double> pixels;
  std::vector<double> placed;
  std::vector<std::vector<double>> extent;  // [first, last] of each series, empty: none drawn
  std::vector<double> scales;
  std::vector<double> shade;  // [from, to) of the x axis shaded behind the lines; empty: none
};
struct Drawn {
  bool signalled = false;
  std::string errors;
  std::vector<DrawnChart> charts;
  std::vector<std::string> texts;
  std::string language;
  std::map<std::string, std::string> downloads;
  std::string dom;
};

Drawn drawnOf(const std::string& dom) {
  Drawn drawn;
  drawn.dom = dom;
  drawn.signalled = dom.find("data-drawn=\"yes\"") != std::string::npos;
  const std::string json = preText(dom, "drawn-report");
  if (json.empty()) return drawn;
  const std::size_t errors = json.find("\"errors\":[");
  drawn.errors = json.substr(errors + 10, json.find("],\"charts\"") - errors - 10);
  for (std::size_t at = json.find("{\"name\":\""); at != std::string::npos; at = json.find("{\"name\":\"", at + 1)) {
    DrawnChart chart;
    chart.name = json.substr(at + 9, json.find('"', at + 9) - at - 9);
    chart.points = numbersIn(arrayAfter(json, "points", at));
    chart.pixels = numbersIn(arrayAfter(json, "pixels", at));
    chart.placed = numbersIn(arrayAfter(json, "placed", at));
    chart.scales = numbersIn(arrayAfter(json, "scales", at));
    // This chart's shade, not the next one's: null when none is drawn.
    const std::size_t shade = json.find("\"shade\":", at);
    if (shade != std::string::npos && shade < json.find("{\"name\":\"", at + 1)) {
      chart.shade = numbersIn(arrayAfter(json, "shade", at));
    }
    const std::string extent = arrayAfter(json, "extent", at);
    for (std::size_t e = 0; e < extent.size();) {
      if (extent[e] == '[') {
        const std::size_t close = extent.find(']', e);
        chart.extent.push_back(numbersIn(extent.substr(e + 1, close - e - 1)));
        e = close + 1;
      } else if (extent.compare(e, 4, "null") == 0) {
        chart.extent.emplace_back();
        e += 4;
      } else {
        ++e;
      }
    }
    drawn.charts.push_back(chart);
  }
  for (const std::string& text : lines(preText(dom, "drawn-texts"))) drawn.texts.push_back(text);
  drawn.language = preText(dom, "drawn-language");
  const std::string tag = "<pre id=\"download:";
  for (std::size_t at = dom.find(tag); at != std::string::npos; at = dom.find(tag, at + 1)) {
    const std::string id = dom.substr(at + 9, dom.find('"', at + 9) - at - 9);
    drawn.downloads[id.substr(9)] = preText(dom, id);
  }
  return drawn;
}

const DrawnChart* chartNamed(const Drawn& drawn, const std::string& name) {
  for (const DrawnChart& chart : drawn.charts) {
    if (chart.name == name) return &chart;
  }
  return nullptr;
}

// The fields of a text's line, apart by blanks.
std::vector<std::string> fieldsOf(const std::string& line, char apart = ' ') {
  std::vector<std::string> fields;
  std::string field;
  for (const char c : line + apart) {
    if (c == apart || (apart == ' ' && c == '\t')) {
      if (!field.empty() || apart != ' ') fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  return fields;
}

// The QoS text file's table: its head, then a row a direction, each its fields.
std::vector<std::vector<std::string>> qosTable(const std::string& qosText) {
  std::vector<std::vector<std::string>> rows;
  bool inTable = false;
  for (const std::string& line : lines(qosText)) {
    if (line.empty()) {
      // The table ends at the blank line after its rows (the steady state's lines follow).
      if (!rows.empty()) break;
      inTable = true;
    } else if (inTable) {
      rows.push_back(fieldsOf(line));
    }
  }
  return rows;
}

// A figure of the QoS table: direction's row, the column named `column`.
std::string qosFigure(const std::vector<std::vector<std::string>>& table, const std::string& direction,
                      const std::string& column) {
  if (table.empty()) return "";
  const auto& head = table[0];
  const std::size_t at = std::find(head.begin(), head.end(), column) - head.begin();
  for (std::size_t r = 1; r < table.size(); ++r) {
    // The head has no field above the directions' column.
    if (!table[r].empty() && table[r][0] == direction && at + 1 < table[r].size()) return table[r][at + 1];
  }
  return "";
}

// The cells' texts of each row of the table of `id` in a dumped page.
std::vector<std::vector<std::string>> tableCells(const std::string& dom, const std::string& id) {
  std::vector<std::vector<std::string>> rows;
  const std::size_t at = dom.find("<table id=\"" + id + "\"");
  if (at == std::string::npos) return rows;
  const std::size_t end = dom.find("</table>", at);
  for (std::size_t row = dom.find("<tr", at); row != std::string::npos && row < end; row = dom.find("<tr", row + 1)) {
    const std::size_t rowEnd = dom.find("</tr>", row);
    std::vector<std::string> cells;
    for (std::size_t cell = dom.find("<t", row + 3); cell != std::string::npos && cell < rowEnd;
         cell = dom.find("<t", cell + 1)) {
      if (dom.compare(cell, 3, "<td") != 0 && dom.compare(cell, 3, "<th") != 0) continue;
      const std::size_t open = dom.find('>', cell) + 1;
      const std::size_t close = dom.find("</t", open);
      std::string text = dom.substr(open, close - open);
      // A cell's link: its text.
      for (std::size_t tag = text.find('<'); tag != std::string::npos; tag = text.find('<')) {
        text.erase(tag, text.find('>', tag) - tag + 1);
      }
      cells.push_back(unescapedHtml(text));
      cell = close;
    }
    rows.push_back(cells);
  }
  return rows;
}

// What a case's test is known to do about steady state (whatever it does, the page shows what the
// QoS file says).
enum class Settling { Unknown, Settles, NeverSettles };

struct PageCase {
  const char* name;
  std::string trace;  // CSV; empty: a synthetic run
  std::vector<std::string> arguments;
  unsigned drives;
  const char* folder;              // where the report goes, below the run's own folder
  const char* language = nullptr;  // the browser's language, or null: the machine's
  Settling settling = Settling::Unknown;
};
// A case as the test's listing names it.
void PrintTo(const PageCase& c, std::ostream* out) { *out << c.name; }

// A paced trace of 20 s: a command every 10 ms but none from 8 s to 12 s, and one of 4 s just
// before that stall.
std::string pacedTraceWithAStall() {
  std::string trace = "direction,latency_ns,status,time_ms\n";
  for (int ms = 0; ms < 20000; ms += 10) {
    if (ms >= 8000 && ms < 12000) continue;
    const long long ns = ms == 7990 ? 4000000000ll : 150000 + (ms % 70) * 1000;
    trace += std::string(ms % 3 == 0 ? "w," : "r,") + std::to_string(ns) + ",0," + std::to_string(ms) + "\n";
  }
  return trace;
}

std::string traceOf(unsigned commands, unsigned long long ns, unsigned failedAfterWarmUp = 0) {
  std::string trace;
  for (unsigned i = 0; i < 100; ++i) trace += "r," + std::to_string(ns) + "\n";
  for (unsigned i = 0; i < commands; ++i) trace += (i % 2 ? "w," : "r,") + std::to_string(ns + i % 7) + "\n";
  for (unsigned i = 0; i < failedAfterWarmUp; ++i) trace += "r," + std::to_string(ns) + ",5\n";
  return trace;
}

// 20,000 commands of 100 to 300 us and a tail of 206 commands of 2 to 5 s, each alone in its time:
// a p99.9 of seconds that only the long commands make.
std::string traceWithALongTail() {
  std::string trace = traceOf(0, 100000);
  for (unsigned i = 0; i < 20000; ++i)
    trace += (i % 3 ? "r," : "w,") + std::to_string(100000 + (i % 200) * 1000) + "\n";
  for (unsigned i = 0; i < 206; ++i) trace += "r," + std::to_string(2000000000ull + i * 14563107ull) + "\n";
  return trace;
}

// A paced trace of `perSecond[s]` commands in second s, evenly spaced, each second's times alike:
// `slowSeconds` first seconds of about 1 ms, the rest of about 0.2 ms.
std::string pacedTraceOf(const std::vector<unsigned>& perSecond, unsigned slowSeconds) {
  std::string trace = "direction,latency_ns,status,time_ms\n";
  for (unsigned second = 0; second < perSecond.size(); ++second) {
    const unsigned n = perSecond[second];
    for (unsigned i = 0; i < n; ++i) {
      const unsigned long long ns = (second < slowSeconds ? 900000 : 150000) + (i % 70) * 1000;
      trace += std::string(i % 3 == 0 ? "w," : "r,") + std::to_string(ns) + ",0," +
               std::to_string(second * 1000ull + i * 1000ull / n) + "\n";
    }
  }
  return trace;
}
// Two seconds of slow commands at 1,100 a second, then 8 s of fast ones at 2,000: steady from the
// third second on.
std::string traceThatSettles() { return pacedTraceOf({1100, 1100, 2000, 2000, 2000, 2000, 2000, 2000, 2000, 2000}, 2); }
// 1,100 and 2,600 commands in turn, second by second: its IOPS never settle.
std::string traceThatNeverSettles() { return pacedTraceOf({1100, 2600, 1100, 2600, 1100, 2600, 1100, 2600}, 0); }

const PageCase kPageCases[] = {
    {"OneDrive", "", {"--ops", "20000"}, 1, "report"},
    {"FourDrives", "", {"--ops", "5000"}, 4, "report"},
    {"AllInTheFirstBin", traceOf(500, 20000), {}, 1, "report"},
    {"OneShortWindow", "", {"--ops", "300"}, 1, "report"},
    {"PacedReplayWithAStall", pacedTraceWithAStall(), {"--pace"}, 1, "report"},
    {"LogscaleX", "", {"--ops", "5000", "--set", "Logscale X=true"}, 1, "report"},
    {"WritesOnly", "", {"--ops", "5000", "--read-percent", "0"}, 1, "report"},
    {"CombineStats", "", {"--ops", "5000", "--set", "Combine Stats=true"}, 2, "report"},
    {"ManyDrives", "", {"--ops", "3000"}, 12, "report"},
    {"EmptyReport", traceOf(0, 20000, 20), {}, 1, "report"},
    {"APathOfEveryKindOfCharacter",
     "",
     {"--ops", "3000", "--set", "Create GNUPlot=false"},
     2,
     "</script><!--]]> \"q\" 'a'&amp; \xe2\x80\xa8\xe2\x80\xa9 \x01\t\xff\xfe <b>x</b>"},
    {"ATailOfLongCommands", traceWithALongTail(), {}, 1, "report"},
    {"FirstGroupOnALogAxisAt1us",
     traceOf(5000, 56000),
     {"--set", "Sampling Resolution=1", "--set", "Logscale X=true"},
     1,
     "report"},
    {"AGermanBrowser", "", {"--ops", "20000"}, 2, "report", "de-DE"},
    {"SettlesAfterARamp", traceThatSettles(), {"--pace"}, 1, "report", nullptr, Settling::Settles},
    {"NeverSettles", traceThatNeverSettles(), {"--pace"}, 1, "report", nullptr, Settling::NeverSettles},
    {"SettlesInAGermanBrowser", traceThatSettles(), {"--pace"}, 1, "report", "de-DE", Settling::Settles},
};

// Opens pages in headless Chromium from their files, the screenshots beside the test.
class Browser {
 public:
  explicit Browser(fs::path dir) : browser_(std::move(dir), REPORT_PAGE_SCREENSHOTS) {}

  // Opens the page as the tests do (with #check), takes its screenshot, and returns what it said it
  // drew.
  Drawn open(const std::string& page, const std::string& shotName, const char* language = nullptr) const {
    const std::string dom = browser_.quietDom(fileUrl(page) + "#check", shotName, language);
    screenshot(page, shotName, language);
    return drawnOf(dom);
  }

  void screenshot(const std::string& page, const std::string& shotName, const char* language = nullptr) const {
    browser_.screenshot(page, shotName, language);
  }

  // The DOM as the browser holds it once loaded of the page at `url`.
  std::string domAt(const std::string& url, const std::string& name) const { return browser_.dom(url, name); }
  // The page's DOM as the browser holds it once loaded, without the check fragment.
  std::string dom(const std::string& page, const std::string& name) const { return domAt(fileUrl(page), name); }

  // The page printed to PDF on A4; the PDF's text.
  std::string printed(const std::string& page, const std::string& name) const { return browser_.printed(page, name); }

 private:
  browser_test::HeadlessBrowser browser_;
};

class ReportPageInABrowser : public SimRun, public ::testing::WithParamInterface<PageCase> {};

// A row of tableRows() as numbers (null as NaN).
std::vector<double> rowNumbers(const std::string& row) { return numbersIn(row.substr(1, row.size() - 2)); }

std::string fileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

// The data file's lines, each its fields as numbers.
std::vector<std::vector<double>> dataLinesOf(const std::string& dataText) {
  std::vector<std::vector<double>> rows;
  for (const std::string& line : lines(dataText)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<double> row;
    // "." for no command.
    for (const std::string& field : fieldsOf(line)) row.push_back(field == "." ? 0 : std::stod(field));
    rows.push_back(row);
  }
  return rows;
}

// The embedded fio-layout buckets' commands, reads and writes.
std::pair<double, double> bucketCommands(const std::string& html) {
  const std::string key = "\"buckets\": [";
  const std::size_t at = html.find(key);
  if (at == std::string::npos) return {-1, -1};
  const std::vector<double> numbers = numbersIn([&] {
    std::string list = html.substr(at + key.size(), html.find("]]", at) + 1 - at - key.size());
    for (char& c : list) c = c == '[' || c == ']' ? ',' : c;
    return list;
  }());
  std::pair<double, double> total{0, 0};
  for (std::size_t i = 0; i + 2 < numbers.size(); i += 3) {
    total.first += numbers[i + 1];
    total.second += numbers[i + 2];
  }
  return total;
}

// Whether a canvas text holds a number in another form than the page's one: digits grouped by ','
// or '.', or a decimal with a trailing zero (as a German "1.000" for a thousand).
bool inAnotherNumberForm(const std::string& text) {
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == ',' && std::isdigit(static_cast<unsigned char>(text[i - 1])) &&
        std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
      return true;
    }
  }
  for (std::size_t dot = text.find('.'); dot != std::string::npos; dot = text.find('.', dot + 1)) {
    std::size_t end = dot + 1;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end > dot + 1 && text[end - 1] == '0') return true;
  }
  return false;
}

// One round length's steady-state verdict as the QoS JSON file writes it, each field its text.
struct SteadyVerdict {
  std::string round, rounds, steady, from, to, iops, p999;
};
std::vector<SteadyVerdict> steadyVerdictsOf(const std::string& qosJson) {
  std::vector<SteadyVerdict> verdicts;
  const std::size_t at = qosJson.find("\"steady_state\": [");
  if (at == std::string::npos) return verdicts;
  const std::string list = qosJson.substr(at, qosJson.find(']', at) - at);
  const auto field = [](const std::string& entry, const std::string& key) {
    const std::size_t at = entry.find("\"" + key + "\": ");
    if (at == std::string::npos) return std::string("?");
    const std::size_t from = at + key.size() + 4;
    return entry.substr(from, entry.find_first_of(",}", from) - from);
  };
  for (std::size_t at = list.find('{'); at != std::string::npos; at = list.find('{', at + 1)) {
    const std::string entry = list.substr(at, list.find('}', at) + 1 - at);
    verdicts.push_back({field(entry, "round_s"), field(entry, "rounds"), field(entry, "steady"), field(entry, "from_s"),
                        field(entry, "to_s"), field(entry, "iops"), field(entry, "p99_9_ms")});
  }
  return verdicts;
}

// The QoS section's steady-state table is the QoS file's verdicts; the timeline's charts shade the
// measurement window of the shortest rounds that reached steady state, and a key says so, or
// neither has a shade when none did.
void expectTheSteadyPartOf(const Drawn& drawn, const std::string& base, Settling settling) {
  const std::vector<SteadyVerdict> verdicts = steadyVerdictsOf(fileText(base + ".qos.json"));
  const auto cells = tableCells(drawn.dom, "qos-steady");
  if (verdicts.empty()) {
    EXPECT_TRUE(cells.empty());
    EXPECT_TRUE(contains(drawn.dom,
                         "Steady state of all commands: not judged, the timeline holds fewer than 5 whole "
                         "rounds of 1 s."));
  } else {
    ASSERT_EQ(cells.size(), verdicts.size() + 1);
    EXPECT_EQ(cells[0], (std::vector<std::string>{"rounds of (s)", "whole rounds", "steady", "from (s)", "to (s)",
                                                  "IOPS", "p99.9 (ms)"}));
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
      const SteadyVerdict& v = verdicts[i];
      const auto shown = [](const std::string& figure) { return figure == "null" ? std::string("-") : figure; };
      EXPECT_EQ(cells[i + 1], (std::vector<std::string>{v.round, v.rounds, v.steady == "true" ? "yes" : "no",
                                                        shown(v.from), shown(v.to), shown(v.iops), shown(v.p999)}));
    }
  }
  const SteadyVerdict* shaded = nullptr;
  for (const SteadyVerdict& v : verdicts) {
    if (shaded == nullptr && v.steady == "true") shaded = &v;
  }
  if (settling == Settling::Settles) {
    ASSERT_NE(shaded, nullptr) << "the test never settled";
    // The slow first two seconds are no part of it.
    EXPECT_GE(std::stod(shaded->from), 2);
  }
  if (settling == Settling::NeverSettles) {
    EXPECT_FALSE(verdicts.empty()) << "the test was never judged";
    EXPECT_EQ(shaded, nullptr) << "rounds of " << shaded->round << " s settled";
  }
  for (const char* name : {"timeline-iops", "timeline-percentiles"}) {
    SCOPED_TRACE(name);
    const DrawnChart* chart = chartNamed(drawn, name);
    if (chart == nullptr) continue;
    if (shaded == nullptr) {
      EXPECT_TRUE(chart->shade.empty()) << chart->shade[0] << " to " << chart->shade[1];
      continue;
    }
    ASSERT_EQ(chart->shade.size(), 2u);
    ASSERT_EQ(chart->scales.size(), 4u);
    // Within two pixels of the window's ends, the plot being some 1000 pixels wide.
    const double pixels = (chart->scales[1] - chart->scales[0]) / 500;
    EXPECT_NEAR(chart->shade[0], std::stod(shaded->from), pixels);
    EXPECT_NEAR(chart->shade[1], std::stod(shaded->to), pixels);
  }
  EXPECT_EQ(contains(drawn.dom, "<p class=\"note steady-key\">"), shaded != nullptr);
  if (shaded != nullptr) {
    const std::string key = "Shaded: steady state from second " + shaded->from + " (rounds of " + shaded->round +
                            " s): the 5 rounds from " + shaded->from + " s to " + shaded->to +
                            " s held the IOPS and p99.9 of all commands steady, " + shaded->iops + " IOPS, p99.9 " +
                            shaded->p999 + " ms.";
    EXPECT_TRUE(contains(drawn.dom, key)) << key;
  }
}

// The drives page's steady-state table: each drive's row as the drives text file's steady-state
// table has it.
void expectTheDrivesSteadyStateOf(const Drawn& drawn, const fs::path& folder, unsigned drives) {
  const auto steadyCells = tableCells(drawn.dom, "drives-steady");
  ASSERT_EQ(steadyCells.size(), drives + 1);
  const std::vector<std::string> textLines = lines(fileText(folder / "h.drives.txt"));
  auto steadyHead = std::find_if(textLines.begin(), textLines.end(), [](const std::string& line) {
    return line.compare(0, 40, "Steady state of all commands (SNIA PTS's") == 0;
  });
  ASSERT_NE(steadyHead, textLines.end()) << fileText(folder / "h.drives.txt");
  ++steadyHead;
  ASSERT_EQ(fieldsOf(*steadyHead), (std::vector<std::string>{"drive", "steady", "round", "from", "IOPS", "p99.9"}));
  ASSERT_GE(textLines.end() - steadyHead, static_cast<long>(drives + 1));
  for (unsigned drive = 1; drive <= drives; ++drive) {
    SCOPED_TRACE("drive " + std::to_string(drive));
    std::string cells;
    for (const std::string& cell : steadyCells[drive]) cells += (cells.empty() ? "" : " ") + cell;
    std::string text;
    for (const std::string& field : fieldsOf(*(steadyHead + drive))) text += (text.empty() ? "" : " ") + field;
    EXPECT_EQ(cells, text);
  }
}

// Every chart drawn, no error, and what each drew as the text files hold it.
void expectADrivePageOf(const Drawn& drawn, const std::string& base, const std::string& page, bool combined) {
  ASSERT_TRUE(drawn.signalled) << "the page never said it was drawn";
  EXPECT_EQ(drawn.errors, "");
  const std::string html = fileText(page);
  // The embedded figures are the files' own.
  EXPECT_NE(html.find("\"qos\": " + fileText(base + ".qos.json") + ",\n\"histogram\": "), std::string::npos);
  auto timeline = tableRows(fileText(base + ".timeline.dat"));
  if (timeline.empty()) {
    // No window at all: no block.
    EXPECT_NE(html.find("\"timeline\": [],\n"), std::string::npos);
    timeline.emplace_back();
  } else {
    ASSERT_EQ(timeline.size(), 1u);
    EXPECT_NE(html.find("\"timeline\": [\n" + timelineBlockJson(fileText(base + ".timeline.dat")) + "],\n"),
              std::string::npos);
  }
  const auto qos = qosTable(fileText(base + ".qos.txt"));
  const auto data = dataLinesOf(fileText(base + ".dat"));
  // Every number on the canvases in the page's one form, whatever the browser's language.
  for (const std::string& text : drawn.texts) EXPECT_FALSE(inAnotherNumberForm(text)) << text;

  // The QoS table: the fine figures of each direction the QoS file has, as it writes them.
  const auto fine = tableCells(drawn.dom, "qos-fine");
  const std::vector<std::string> directions =
      combined ? std::vector<std::string>{"All"} : std::vector<std::string>{"Read", "Write", "All"};
  ASSERT_EQ(fine.size(), directions.size() + 1);
  for (std::size_t i = 0; i < directions.size(); ++i) {
    SCOPED_TRACE(directions[i]);
    ASSERT_EQ(fine[i + 1].size(), 11u);
    EXPECT_EQ(fine[i + 1][0], directions[i]);
    EXPECT_EQ(fine[i + 1][1], qosFigure(qos, directions[i], "count"));
    const char* const columns[] = {"p50_fine",    "p90_fine",     "p99_fine", "p99.9_fine",
                                   "p99.99_fine", "p99.999_fine", "max_exact"};
    for (std::size_t c = 0; c < 7; ++c) EXPECT_EQ(fine[i + 1][4 + c], qosFigure(qos, directions[i], columns[c]));
  }
  const auto binEdges = tableCells(drawn.dom, "qos-bins");
  ASSERT_EQ(binEdges.size(), directions.size() + 1);
  for (std::size_t i = 0; i < directions.size(); ++i) {
    EXPECT_EQ(binEdges[i + 1][3], qosFigure(qos, directions[i], "min"));
    EXPECT_EQ(binEdges[i + 1][7], qosFigure(qos, directions[i], "p99.9"));
    EXPECT_EQ(binEdges[i + 1][10], qosFigure(qos, directions[i], "max"));
  }
  // Its CSV as the QoS file's figures (each to the decimals the file writes).
  const auto csv = drawn.downloads.find(fileNameOf(base) + ".qos.csv");
  ASSERT_NE(csv, drawn.downloads.end());
  const auto csvLines = lines(csv->second);
  ASSERT_EQ(csvLines.size(), directions.size() + 1);
  const auto csvHead = fieldsOf(csvLines[0], ',');
  for (std::size_t i = 0; i < directions.size(); ++i) {
    const auto row = fieldsOf(csvLines[i + 1], ',');
    ASSERT_EQ(row.size(), csvHead.size());
    EXPECT_EQ(row[0], directions[i]);
    for (std::size_t c = 1; c < row.size(); ++c) {
      std::string column = csvHead[c];
      if (column.size() > 3 && column.compare(column.size() - 3, 3, "_ms") == 0) column.resize(column.size() - 3);
      const std::string written = qosFigure(qos, directions[i], column);
      if (written.empty()) continue;  // the JSON summary's alone (the plot legend's mean)
      SCOPED_TRACE(column);
      if (written == "-") {
        EXPECT_EQ(row[c], "");
      } else {
        const std::size_t dot = written.find('.');
        const double half = dot == std::string::npos ? 0.5 : 0.5 * std::pow(10.0, -double(written.size() - dot - 1));
        EXPECT_LE(std::fabs(std::stod(row[c]) - std::stod(written)), half * 1.000001);
      }
    }
  }

  // The percentile spectrum: a point for each fine percentile the QoS file has, drawn where it lies.
  const DrawnChart* spectrum = chartNamed(drawn, "spectrum");
  if (qosFigure(qos, "All", "count") == "0") {
    EXPECT_EQ(spectrum, nullptr);
  } else {
    ASSERT_NE(spectrum, nullptr);
    std::size_t series = 0;
    for (const std::string& direction : directions) {
      if (qosFigure(qos, direction, "count") == "0") continue;
      SCOPED_TRACE(direction);
      double figures = 0;
      for (const char* column : {"p50_fine", "p90_fine", "p99_fine", "p99.9_fine", "p99.99_fine", "p99.999_fine"}) {
        figures += qosFigure(qos, direction, column) == "-" ? 0 : 1;
      }
      ASSERT_LT(series, spectrum->points.size());
      EXPECT_EQ(spectrum->points[series], figures);
      EXPECT_EQ(spectrum->placed[series], figures);
      ++series;
    }
  }

  // The histogram of fio-layout buckets: every command in it, every bar drawn where it lies (a
  // count of 1 too), out to the longest command.
  const DrawnChart* histogram = chartNamed(drawn, "histogram");
  const DrawnChart* groups = chartNamed(drawn, "histogram-groups");
  if (data.empty()) {
    EXPECT_EQ(histogram, nullptr);
    EXPECT_EQ(groups, nullptr);
  } else {
    // Every command of each side in them, as the QoS JSON summary counts it (its table has "All"
    // alone with Combine Stats).
    const std::string json = fileText(base + ".qos.json");
    const auto countOf = [&](const std::string& side) {
      const std::string key = "\"" + side + "\": {\"count\": ";
      return std::stod(json.substr(json.find(key) + key.size()));
    };
    const auto commands = bucketCommands(html);
    EXPECT_EQ(commands.first, countOf("read"));
    EXPECT_EQ(commands.second, countOf("write"));
    ASSERT_NE(histogram, nullptr);
    double longest = 0;
    for (std::size_t i = 0; i < histogram->points.size(); ++i) {
      EXPECT_EQ(histogram->placed[i], histogram->points[i]) << "series " << i;
      // A series whose every bar another of the same counts covers shows none of its colour.
      if (histogram->points[i] > 0 && histogram->extent[i].size() == 2) {
        longest = std::max(longest, histogram->extent[i][1]);
      }
    }
    const double maxExact = std::stod(qosFigure(qos, "All", "max_exact"));
    // Its bucket's upper edge is at most 1/64 above it; a pixel's width on the log axis at most 1 %.
    EXPECT_GE(longest, maxExact * 0.99);
    EXPECT_LE(longest, maxExact * (1 + 1 / 64.0) * 1.01);
    // The data file's groups, the first one with commands drawn where its times are.
    ASSERT_NE(groups, nullptr);
    for (const double points : groups->points) EXPECT_LE(points, static_cast<double>(data.size()));
    const std::string groupBins = html.substr(html.find("\"group_bins\": ") + 14);
    const std::string resolution = html.substr(html.find("\"resolution_us\": ") + 17);
    const double groupMs = std::stod(groupBins) * std::stod(resolution) / 1000;
    // A line's commands: its columns after the time (one with Combine Stats, reads and writes else).
    const auto commandsOf = [](const std::vector<double>& line) {
      double commands = 0;
      for (std::size_t i = 1; i < line.size(); ++i) commands += line[i];
      return commands;
    };
    std::size_t first = 0;
    while (first < data.size() && commandsOf(data[first]) == 0) ++first;
    if (first < data.size() && data[first][0] < 2000) {
      const double lower = data[first][0];
      const double upper = lower + groupMs;
      double drawnFrom = 1e300;
      for (std::size_t i = 0; i < groups->extent.size(); ++i) {
        if (!groups->extent[i].empty()) drawnFrom = std::min(drawnFrom, groups->extent[i][0]);
      }
      const bool logX = html.find("\"logscale_x\": true") != std::string::npos;
      // On a log axis a group from 0 starts at the axis's start, below its upper edge.
      const double from = lower > 0 || !logX ? lower : groups->scales[0];
      if (lower == 0 && logX) {
        EXPECT_LT(from, upper);
      }
      const double pixel = logX ? from * 0.01 : (groups->scales[1] - groups->scales[0]) / 500;
      EXPECT_GE(drawnFrom, from - pixel) << "the first group is [" << lower << ", " << upper << ") ms";
      EXPECT_LE(drawnFrom, from + pixel) << "the first group is [" << lower << ", " << upper << ") ms";
    }
  }

  // The exceedance curves whatever "Create GNUPlot" says: a curve for each block of the exceedance
  // file where there is one, each point that shapes it but the last (none took that long) drawn: of
  // a run of equal counts, the first and the last; the fraction axis from the decade below the
  // smallest fraction to 1.
  const DrawnChart* exceedance = chartNamed(drawn, "exceedance");
  if (data.empty()) {
    EXPECT_EQ(exceedance, nullptr);
  } else {
    ASSERT_NE(exceedance, nullptr);
    EXPECT_FALSE(exceedance->points.empty());
    if (fs::exists(base + ".exceedance.dat")) {
      const auto curves = tableRows(fileText(base + ".exceedance.dat"));
      ASSERT_EQ(exceedance->points.size(), curves.size());
      double smallest = 1;
      for (std::size_t i = 0; i < curves.size(); ++i) {
        const auto commandsAt = [&](std::size_t row) {
          const std::string& text = curves[i][row];
          return text.substr(text.rfind(',') + 1);
        };
        double shaping = 0;
        for (std::size_t row = 0; row < curves[i].size(); ++row) {
          const bool inARun = row > 0 && row + 1 < curves[i].size() && commandsAt(row - 1) == commandsAt(row) &&
                              commandsAt(row + 1) == commandsAt(row);
          if (!inARun) ++shaping;
          const std::string& text = curves[i][row];
          const double fraction = std::stod(text.substr(text.find(',') + 1));
          if (fraction > 0) smallest = std::min(smallest, fraction);
        }
        EXPECT_EQ(exceedance->points[i], shaping - 1);
      }
      ASSERT_EQ(exceedance->scales.size(), 4u);
      EXPECT_LE(exceedance->scales[2], smallest);
      EXPECT_GT(exceedance->scales[2], std::min(smallest, 0.1) / 10.0001);
      EXPECT_EQ(exceedance->scales[3], 1);
    }
  }
  const DrawnChart* iops = chartNamed(drawn, "timeline-iops");
  const DrawnChart* percentiles = chartNamed(drawn, "timeline-percentiles");
  if (timeline[0].empty()) return;
  ASSERT_NE(iops, nullptr);
  ASSERT_NE(percentiles, nullptr);
  for (const double points : iops->points) EXPECT_EQ(points, static_cast<double>(timeline[0].size()));
  // The time axis from the first window's start to the last one's end.
  const auto firstRow = rowNumbers(timeline[0].front());
  const auto lastRow = rowNumbers(timeline[0].back());
  for (const DrawnChart* chart : {iops, percentiles}) {
    ASSERT_EQ(chart->scales.size(), 4u);
    EXPECT_DOUBLE_EQ(chart->scales[0], firstRow[0]);
    EXPECT_DOUBLE_EQ(chart->scales[1], lastRow[0] + lastRow[1]);
  }
  // A window with commands but too few for its p99.9: the page says why the line has no point there.
  bool p999Missing = false;
  for (const std::string& row : timeline[0]) {
    const auto fields = rowNumbers(row);
    for (std::size_t lane = 0; 2 + 5 * lane + 3 < fields.size(); ++lane) {
      if (fields[2 + 5 * lane] > 0 && std::isnan(fields[2 + 5 * lane + 3])) p999Missing = true;
    }
  }
  EXPECT_EQ(contains(drawn.dom, "p99.9 1000 commands a window"), p999Missing);
  // The timeline's CSV, the timeline file's rows.
  const auto timelineCsv = drawn.downloads.find(fileNameOf(base) + ".timeline.csv");
  ASSERT_NE(timelineCsv, drawn.downloads.end());
  const auto csvRows = lines(timelineCsv->second);
  ASSERT_EQ(csvRows.size(), timeline[0].size() + 1);
  for (std::size_t r = 0; r < timeline[0].size(); ++r) {
    const auto fields = fieldsOf(csvRows[r + 1], ',');
    const auto expected = rowNumbers(timeline[0][r]);
    ASSERT_EQ(fields.size(), expected.size());
    for (std::size_t c = 0; c < fields.size(); ++c) {
      if (std::isnan(expected[c])) {
        EXPECT_EQ(fields[c], "");
      } else {
        EXPECT_EQ(std::stod(fields[c]), expected[c]);
      }
    }
  }
  for (const DrawnChart& chart : drawn.charts) {
    SCOPED_TRACE(chart.name);
    ASSERT_EQ(chart.points.size(), chart.pixels.size());
    // Series of the same figures cover one another: the chart shows the colour of one at least.
    double drawnPoints = 0;
    double drawnPixels = 0;
    for (std::size_t i = 0; i < chart.points.size(); ++i) {
      drawnPoints += chart.points[i];
      if (chart.points[i] > 0) drawnPixels += chart.pixels[i];
    }
    if (drawnPoints > 0) {
      EXPECT_GT(drawnPixels, 0);
    }
    if (chart.name != "timeline-percentiles") {
      EXPECT_GT(drawnPoints, 0);
    }
  }
}

TEST_P(ReportPageInABrowser, EveryChartIsDrawnFromTheReportsFigures) {
  if (chromium().empty()) {
    GTEST_SKIP() << "no chromium on this machine (scripts/install-deps installs it): the report pages are not "
                    "opened in a browser";
  }
  const PageCase& c = GetParam();
  const fs::path folder = dir / c.folder;
  fs::create_directories(folder);
  std::vector<std::string> arguments;
  if (c.trace.empty()) {
    arguments = {"--synthetic"};
  } else {
    arguments = {"--replay", write("trace.csv", c.trace)};
  }
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  arguments.insert(arguments.end(),
                   {"--drives", std::to_string(c.drives), "--set", "Datafile Path=" + (folder / "h.dat").string()});
  const Ran ran = run(arguments);
  ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  const bool combined = std::find(c.arguments.begin(), c.arguments.end(), "Combine Stats=true") != c.arguments.end();
  const Browser browser(dir);
  // Of many drives, the first four pages: the rest are made alike.
  for (unsigned drive = 1; drive <= std::min(c.drives, 4u); ++drive) {
    SCOPED_TRACE("drive " + std::to_string(drive));
    const std::string base = (folder / (drive == 1 ? "h" : "h-drive" + std::to_string(drive))).string();
    const std::string page = base + ".report.html";
    EXPECT_TRUE(contains(ran.out, "report page: " + shown(page) + "\n")) << ran.out;
    const Drawn drawn = browser.open(page, std::string(c.name) + "-drive" + std::to_string(drive), c.language);
    if (c.language != nullptr) {
      EXPECT_EQ(drawn.language, c.language);
    }
    expectADrivePageOf(drawn, base, page, combined);
    expectTheSteadyPartOf(drawn, base, c.settling);
  }
  if (c.drives > 1) {
    const std::string page = (folder / "h.drives.html").string();
    EXPECT_TRUE(contains(ran.out, "drives page: " + shown(page) + "\n")) << ran.out;
    const Drawn drawn = browser.open(page, std::string(c.name) + "-drives", c.language);
    ASSERT_TRUE(drawn.signalled);
    EXPECT_EQ(drawn.errors, "");
    for (const std::string& text : drawn.texts) EXPECT_FALSE(inAnotherNumberForm(text)) << text;
    std::string table = fileText(folder / "h.drives.json");
    while (!table.empty() && table.back() == '\n') table.pop_back();
    // The table's figures as the file has them (its path's '<', '>' and '&' as \u escapes).
    const std::string html = fileText(page);
    EXPECT_NE(html.find("\"table\": {\"drives\": ["), std::string::npos);
    // Each drive's p50 and p99.9 the same kind of figure as on its own page, the fine ones of its
    // QoS file, and its spectrum's points those figures.
    const auto cells = tableCells(drawn.dom, "drives-table");
    ASSERT_EQ(cells.size(), c.drives + 1);
    const DrawnChart* spectrum = chartNamed(drawn, "drives-spectrum");
    ASSERT_NE(spectrum, nullptr);
    ASSERT_EQ(spectrum->points.size(), c.drives);
    for (unsigned drive = 1; drive <= c.drives; ++drive) {
      SCOPED_TRACE("drive " + std::to_string(drive));
      const auto qos =
          qosTable(fileText(folder / (drive == 1 ? "h.qos.txt" : "h-drive" + std::to_string(drive) + ".qos.txt")));
      ASSERT_EQ(cells[drive].size(), 13u);
      EXPECT_EQ(cells[drive][0], "drive " + std::to_string(drive));
      EXPECT_EQ(cells[drive][5], qosFigure(qos, "All", "p50_fine"));
      EXPECT_EQ(cells[drive][7], qosFigure(qos, "All", "p99.9_fine"));
      EXPECT_EQ(cells[drive][9], qosFigure(qos, "All", "max_exact"));
      EXPECT_EQ(cells[drive][11], qosFigure(qos, "All", "p99.9"));
      double figures = 0;
      for (const char* column : {"p50_fine", "p90_fine", "p99_fine", "p99.9_fine", "p99.99_fine", "p99.999_fine"}) {
        figures += qosFigure(qos, "All", column) == "-" ? 0 : 1;
      }
      EXPECT_EQ(spectrum->points[drive - 1], figures);
      EXPECT_EQ(spectrum->placed[drive - 1], c.drives > 10 && spectrum->pixels[drive - 1] == 0 ? 0 : figures);
    }
    expectTheDrivesSteadyStateOf(drawn, folder, c.drives);
    // The slowest drive marked.
    const std::size_t slowest = table.find("\"slowest_p99.9\": {\"drives\": [");
    if (slowest != std::string::npos) {
      const std::size_t from = slowest + std::strlen("\"slowest_p99.9\": {\"drives\": [");
      const std::string first = table.substr(from, table.find_first_of(",]", from) - from);
      EXPECT_TRUE(contains(drawn.dom, "drive " + first + " (slowest)")) << first;
    }
    const DrawnChart* exceedance = chartNamed(drawn, "drives-exceedance");
    ASSERT_NE(exceedance, nullptr);
    EXPECT_EQ(exceedance->points.size(), c.drives);
    for (std::size_t i = 0; i < exceedance->points.size(); ++i) {
      EXPECT_GT(exceedance->points[i], 0);
      EXPECT_GT(exceedance->pixels[i], 0);
    }
    // A line a drive, or with more drives than the page has colours a row a drive, a cell for each
    // of its p99.9 figures.
    if (c.drives <= 10) {
      const DrawnChart* overTime = chartNamed(drawn, "drives-p99.9");
      ASSERT_NE(overTime, nullptr);
      EXPECT_EQ(overTime->points.size(), c.drives);
    } else {
      EXPECT_EQ(chartNamed(drawn, "drives-p99.9"), nullptr);
      const DrawnChart* overTime = chartNamed(drawn, "drives-p99.9-heatmap");
      ASSERT_NE(overTime, nullptr);
      double figures = 0;
      for (std::size_t at = html.find("\"p99_9_ms\": ["); at != std::string::npos;
           at = html.find("\"p99_9_ms\": [", at + 1)) {
        std::istringstream values(html.substr(at + 13, html.find(']', at) - at - 13));
        for (std::string value; std::getline(values, value, ',');) figures += value == "null" ? 0 : 1;
      }
      EXPECT_GE(figures, static_cast<double>(c.drives));
      ASSERT_EQ(overTime->points.size(), 1u);
      EXPECT_EQ(overTime->points[0], figures);
      EXPECT_GT(overTime->pixels[0], 0);
    }
  }
}

// The pages link one another by the files' real names: a name that is not UTF-8 too, whose page
// would otherwise be asked for under U+FFFD's bytes, which name no file.
class PagesInABrowser : public SimRun {};

TEST_F(PagesInABrowser, TheLinksReachTheFilesOfNamesThatAreNotUtf8) {
  if (chromium().empty()) {
    GTEST_SKIP() << "no chromium on this machine (scripts/install-deps installs it): the report pages are not "
                    "opened in a browser";
  }
  const fs::path folder = dir / "links";
  fs::create_directories(folder);
  const Ran ran = run({"--synthetic", "--ops", "500", "--set", "Create GNUPlot=false", "--drives", "2", "--set",
                       "Datafile Path=" + (folder / "n\xFF.dat").string()});
  ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  struct Case {
    const char* page;
    const char* shot;
    std::vector<std::string> links;  // as the page's anchors hold them
  };
  const Case cases[] = {
      {"n\xFF.drives.html", "links-drives", {"href=\"n%FF.report.html\"", "href=\"n%FF-drive2.report.html\""}},
      {"n\xFF.report.html", "links-drive1", {"href=\"n%FF.drives.html\""}},
      {"n\xFF-drive2.report.html", "links-drive2", {"href=\"n%FF.drives.html\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    const fs::path page = folder / c.page;
    ASSERT_TRUE(fs::exists(page));
    const Drawn drawn = Browser(dir).open(page.string(), c.shot);
    ASSERT_TRUE(drawn.signalled) << "the page never said it was drawn";
    EXPECT_EQ(drawn.errors, "");
    const std::string dom = fileText(dir / (std::string(c.shot) + ".dom"));
    for (const std::string& link : c.links) EXPECT_NE(dom.find(link), std::string::npos) << link << "\n" << dom;
    EXPECT_EQ(dom.find("%EF%BF%BD"), std::string::npos) << dom;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportPageInABrowser, ::testing::ValuesIn(kPageCases),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// One drive's report of a short synthetic run, for the tests of the page as a whole.
class ReportPageAsAWhole : public SimRun {
 protected:
  void SetUp() override {
    SimRun::SetUp();
    if (chromium().empty()) GTEST_SKIP() << "no chromium on this machine: the report pages are not opened";
    const Ran ran = run({"--synthetic", "--ops", "20000", "--drives", "2", "--set", "Datafile Path=" + path("h.dat")});
    ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
    html = fileText(path("h.report.html"));
  }
  // A copy of the page with `from` replaced by `to`.
  std::string copyWith(const std::string& name, const std::string& from, const std::string& to) {
    std::string text = html;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return write(name, text);
  }
  std::string html;
};

TEST_F(ReportPageAsAWhole, AllowsItsOwnScriptByItsHashAndNoOther) {
  // The policy names the script by its hash and allows no inline script beside it.
  const std::size_t policy = html.find("script-src ");
  ASSERT_NE(policy, std::string::npos);
  const std::string scriptSources = html.substr(policy, html.find(';', policy) - policy);
  EXPECT_EQ(scriptSources.find("'unsafe-inline'"), std::string::npos) << scriptSources;
  EXPECT_EQ(scriptSources.compare(0, 19, "script-src 'sha256-"), 0) << scriptSources;
  // A script that got in some other way (here, before the page's own) does not run; the page's own
  // still draws.
  const std::string page = copyWith("injected.html", "<script type=\"application/json\"",
                                    "<script>document.documentElement.setAttribute('data-injected', 'ran');</script>\n"
                                    "<script type=\"application/json\"");
  const Drawn drawn = Browser(dir).open(page, "PageWithAnInjectedScript");
  EXPECT_TRUE(drawn.signalled);
  EXPECT_FALSE(contains(drawn.dom, "data-injected=\"ran\"")) << "the injected script ran";
  // The page's own script changed by one byte: it no longer runs.
  const std::size_t own = html.rfind("<script>");
  ASSERT_NE(own, std::string::npos);
  std::string changed = html;
  changed.insert(own + 8, " ");
  const std::string changedPage = write("changed.html", changed);
  const std::string dom = Browser(dir).domAt(fileUrl(changedPage) + "#check", "PageWithAChangedScript");
  EXPECT_FALSE(contains(dom, "data-drawn=\"")) << "a script of another hash ran";
}

TEST_F(ReportPageAsAWhole, WithoutItsScriptShowsTheTestAndTheQosTable) {
  // The page as a browser with JavaScript off shows it: its script element gone.
  const std::size_t own = html.rfind("<script>");
  ASSERT_NE(own, std::string::npos);
  std::string text = html;
  text.erase(own, text.find("</script>", own) + 9 - own);
  const std::string page = write("without-script.html", text);
  const std::string dom = Browser(dir).dom(page, "PageWithoutScript");
  Browser(dir).screenshot(page, "PageWithoutScript");
  EXPECT_TRUE(contains(dom, "<dd>" + path("h.dat") + "</dd>")) << dom;
  const auto cells = tableCells(dom, "qos-table");
  const auto qos = qosTable(fileText(path("h.qos.txt")));
  ASSERT_EQ(cells.size(), qos.size());
  ASSERT_EQ(cells.size(), 4u);
  // The head has an empty cell above the directions.
  EXPECT_EQ(cells[0][0], "");
  for (std::size_t r = 0; r < qos.size(); ++r) {
    SCOPED_TRACE(r);
    const std::vector<std::string> shownCells(cells[r].begin() + (r == 0 ? 1 : 0), cells[r].end());
    EXPECT_EQ(shownCells, qos[r]);
  }
  // With its script the page's own drawing stands in its place.
  const std::string drawnDom = Browser(dir).dom(path("h.report.html"), "PageWithScript");
  EXPECT_FALSE(contains(drawnDom, "id=\"without-script\""));
  EXPECT_TRUE(contains(drawnDom, "id=\"qos-fine\""));
}

TEST_F(ReportPageAsAWhole, PrintsOnA4PagesWithItsChartsWhole) {
  const std::string pdf = Browser(dir).printed(path("h.report.html"), "PrintedPage");
  ASSERT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
  std::size_t pages = 0;
  for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1)) {
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  }
  // Eight charts and three tables: more than a page, and not a page for each part.
  EXPECT_GE(pages, 2u);
  EXPECT_LE(pages, 8u);
  // A4 pages: 595 by 842 points.
  EXPECT_TRUE(contains(pdf, "/MediaBox [0 0 595") || contains(pdf, "/MediaBox [0 0 594"));
}

// Two drives that settle: the drives page has each one's steady state, as the drives table.
TEST_F(PagesInABrowser, TheDrivesPageSaysWhereEachDriveSettled) {
  if (chromium().empty()) {
    GTEST_SKIP() << "no chromium on this machine (scripts/install-deps installs it): the report pages are not "
                    "opened in a browser";
  }
  const fs::path folder = dir / "settled";
  fs::create_directories(folder);
  const Ran ran = run({"--replay", write("trace.csv", traceThatSettles()), "--pace", "--drives", "2", "--set",
                       "Datafile Path=" + (folder / "h.dat").string()});
  ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  const Drawn drawn = Browser(dir).open((folder / "h.drives.html").string(), "settled-drives");
  ASSERT_TRUE(drawn.signalled) << "the page never said it was drawn";
  EXPECT_EQ(drawn.errors, "");
  expectTheDrivesSteadyStateOf(drawn, folder, 2);
  const auto cells = tableCells(drawn.dom, "drives-steady");
  ASSERT_EQ(cells.size(), 3u);
  for (unsigned drive = 1; drive <= 2; ++drive) {
    SCOPED_TRACE("drive " + std::to_string(drive));
    ASSERT_EQ(cells[drive].size(), 6u);
    EXPECT_EQ(cells[drive][1], "yes");
    EXPECT_EQ(cells[drive][2], "1");
  }
}

// A reader's page, opened without #check: its charts drawn all the same, and none of the checks
// the tests turn on (no errors collected, no pixels counted, no signal that it is drawn).
class ReadersPage : public SimRun {};

TEST_F(ReadersPage, KeepsNoChecksOfItsOwn) {
  if (chromium().empty()) {
    GTEST_SKIP() << "no chromium on this machine (scripts/install-deps installs it): the report pages are not "
                    "opened in a browser";
  }
  const fs::path folder = dir / "reader";
  fs::create_directories(folder);
  const Ran ran = run({"--synthetic", "--ops", "3000", "--set", "Datafile Path=" + (folder / "h.dat").string()});
  ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  const std::string dom = Browser(dir).dom((folder / "h.report.html").string(), "reader");
  EXPECT_EQ(dom.find("<pre id=\"drawn-report\""), std::string::npos);
  EXPECT_EQ(dom.find("<pre id=\"drawn-texts\""), std::string::npos);
  EXPECT_EQ(dom.find("data-drawn=\""), std::string::npos);
  EXPECT_NE(dom.find("<canvas"), std::string::npos);
  EXPECT_EQ(fileText(dir / "reader.err").find("Uncaught"), std::string::npos) << fileText(dir / "reader.err");
}

// Four drives, then one into the same "Datafile Path": the first run's drives files go (their
// "drive 1" link would open the new run's page), a regular file only: a folder or a link at one of
// their names stays as it is, and so does the file a link leads to.
struct StaleDrivesCase {
  const char* name;
  const char* kept;  // the drives file made something else before the second run, or null
  bool folder;       // a folder at that name; otherwise a link to a file of its own
};
void PrintTo(const StaleDrivesCase& c, std::ostream* out) { *out << c.name; }

class StaleDrivesFiles : public SimRun, public ::testing::WithParamInterface<StaleDrivesCase> {};

TEST_P(StaleDrivesFiles, AreRemovedByAReportOfOneDrive) {
  const StaleDrivesCase& c = GetParam();
  const std::string data = path("h.dat");
  const Ran four = run({"--synthetic", "--ops", "2000", "--drives", "4", "--set", "Datafile Path=" + data});
  ASSERT_EQ(four.exitCode, sim::kSuccess) << four.err;
  const char* const names[] = {"h.drives.txt", "h.drives.json", "h.drives.html"};
  for (const char* name : names) ASSERT_TRUE(fs::is_regular_file(path(name))) << name;
  const std::string linked = write("linked.txt", "a file of its own\n");
  if (c.kept != nullptr) {
    fs::remove(path(c.kept));
    if (c.folder) {
      fs::create_directory(path(c.kept));
    } else {
      fs::create_symlink(linked, path(c.kept));
    }
  }
  const Ran one = run({"--synthetic", "--ops", "2000", "--drives", "1", "--set", "Datafile Path=" + data});
  ASSERT_EQ(one.exitCode, sim::kSuccess) << one.err;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    if (c.kept != nullptr && std::string(name) == c.kept) {
      EXPECT_EQ(fs::is_directory(fs::symlink_status(path(name))), c.folder);
      EXPECT_EQ(fs::is_symlink(fs::symlink_status(path(name))), !c.folder);
      EXPECT_FALSE(contains(one.err, "Removed a drives file of an earlier report: " + path(name) + "\n"));
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(path(name))));
      EXPECT_TRUE(contains(one.err, "Removed a drives file of an earlier report: " + path(name) + "\n")) << one.err;
    }
  }
  EXPECT_EQ(fileText(linked), "a file of its own\n");
  EXPECT_TRUE(fs::is_regular_file(path("h.report.html")));
  EXPECT_FALSE(contains(fileText(path("h.report.html")), "h.drives.html"));
  // No warning: nothing stood that could not go.
  EXPECT_FALSE(contains(one.err, "Could not remove a drives file")) << one.err;
}

const StaleDrivesCase kStaleDrivesCases[] = {
    {"AllThree", nullptr, false},
    {"AFolderAtThePagesName", "h.drives.html", true},
    {"ALinkAtTheJsonName", "h.drives.json", false},
};
INSTANTIATE_TEST_SUITE_P(Cases, StaleDrivesFiles, ::testing::ValuesIn(kStaleDrivesCases),
                         [](const ::testing::TestParamInfo<StaleDrivesCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
