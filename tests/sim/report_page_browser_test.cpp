// The report pages opened in a real browser: headless Chromium loads each page from its file (no
// network), the page says when every chart is drawn and what each drew, and the test checks that
// against the report's text files; a screenshot of each page goes to the test's output folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "sim_run_fixture.h"

namespace {

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The browser on this machine, or empty.
std::string chromium() {
  for (const char* name : {"/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/bin/google-chrome"}) {
    if (access(name, X_OK) == 0) return name;
  }
  return "";
}

// Runs `argv` with its standard output to `out` and standard error to `err`; its exit status.
int runProgram(const std::vector<std::string>& argv, const fs::path& out, const fs::path& err) {
  const pid_t child = fork();
  if (child == 0) {
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int nullFd = open("/dev/null", O_RDONLY);
    if (outFd < 0 || errFd < 0 || nullFd < 0) _exit(126);
    dup2(nullFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The file:// URL of a path, every byte but the unreserved ones and "/" percent-encoded.
std::string fileUrl(const std::string& path) {
  std::string url = "file://";
  for (const unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      url += escaped;
    }
  }
  return url;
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
// to 5 and 8 to 10) an index into the block's figures in the order first met.
std::string timelineBlockJson(const std::string& table) {
  std::vector<std::string> values;
  std::string rows;
  std::string indexed;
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
      row += (column > 0 ? "," : "") + figure;
    }
    rows += (rows.empty() ? "[" : ",[") + row + "]";
  }
  std::string valuesText;
  for (const std::string& value : values) valuesText += (valuesText.empty() ? "" : ",") + value;
  return "{\"title\": \"Command completion times over the test\", \"indexed\": [" + indexed + "], \"rows\": [" + rows +
         "], \"values\": [" + valuesText + "]}";
}

// What a page said it drew: for each chart its name, the points of each series and the pixels of
// each series' colour.
struct DrawnChart {
  std::string name;
  std::vector<long> points;
  std::vector<long> pixels;
};
struct Drawn {
  bool signalled = false;
  std::string errors;
  std::vector<DrawnChart> charts;
};

std::vector<long> numbersIn(const std::string& list) {
  std::vector<long> numbers;
  std::istringstream in(list);
  for (std::string item; std::getline(in, item, ',');) {
    if (!item.empty()) numbers.push_back(std::stol(item));
  }
  return numbers;
}

Drawn drawnOf(const std::string& dom) {
  Drawn drawn;
  drawn.signalled = dom.find("data-drawn=\"yes\"") != std::string::npos;
  const std::regex report("<pre id=\"drawn-report\"[^>]*>(.*)</pre>");
  std::smatch match;
  if (!std::regex_search(dom, match, report)) return drawn;
  const std::string json = match[1];
  const std::size_t errors = json.find("\"errors\":[");
  drawn.errors = json.substr(errors + 10, json.find("],\"charts\"") - errors - 10);
  const std::regex chart("\\{\"name\":\"([^\"]*)\",\"points\":\\[([0-9,]*)\\],\"pixels\":\\[([0-9,]*)\\]\\}");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), chart); it != std::sregex_iterator(); ++it) {
    drawn.charts.push_back({(*it)[1], numbersIn((*it)[2]), numbersIn((*it)[3])});
  }
  return drawn;
}

const DrawnChart* chartNamed(const Drawn& drawn, const std::string& name) {
  for (const DrawnChart& chart : drawn.charts) {
    if (chart.name == name) return &chart;
  }
  return nullptr;
}

struct PageCase {
  const char* name;
  std::string trace;  // CSV; empty: a synthetic run
  std::vector<std::string> arguments;
  unsigned drives;
  const char* folder;  // where the report goes, below the run's own folder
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
};

class PagesInABrowser : public SimRun {
 protected:
  // The browser's command line before what it is to do.
  std::vector<std::string> browserCommand(const std::string& shotName) const {
    const std::string browser = chromium();
    const fs::path profile = dir / ("profile-" + shotName);
    return {"timeout",
            "120",
            browser,
            "--headless=new",
            "--no-sandbox",
            "--disable-gpu",
            "--no-first-run",
            "--hide-scrollbars",
            "--user-data-dir=" + profile.string(),
            "--virtual-time-budget=10000",
            "--window-size=1200,3000"};
  }

  // Opens the page with its checks on (#check), takes its screenshot as a reader sees it, and
  // returns what it said it drew.
  Drawn open(const std::string& page, const std::string& shotName) {
    const std::vector<std::string> common = browserCommand(shotName);
    std::vector<std::string> dump = common;
    dump.insert(dump.end(), {"--dump-dom", fileUrl(page) + "#check"});
    const fs::path out = dir / (shotName + ".dom");
    const fs::path err = dir / (shotName + ".err");
    EXPECT_EQ(runProgram(dump, out, err), 0) << fileText(err);
    const std::string messages = fileText(err);
    EXPECT_EQ(messages.find("Uncaught"), std::string::npos) << messages;
    EXPECT_EQ(messages.find(":CONSOLE("), std::string::npos) << messages;
    fs::create_directories(REPORT_PAGE_SCREENSHOTS);
    std::vector<std::string> shot = common;
    shot.insert(shot.end(),
                {"--screenshot=" + (fs::path(REPORT_PAGE_SCREENSHOTS) / (shotName + ".png")).string(), fileUrl(page)});
    EXPECT_EQ(runProgram(shot, dir / (shotName + ".shot.out"), dir / (shotName + ".shot.err")), 0);
    return drawnOf(fileText(out));
  }
};

class ReportPageInABrowser : public PagesInABrowser, public ::testing::WithParamInterface<PageCase> {};

// Every chart drawn, no error, and what each drew as the text files hold it.
void expectADrivePageOf(const Drawn& drawn, const std::string& base, const std::string& page) {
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
  const auto data = tableRows(fileText(base + ".dat"));
  const std::size_t dataLines = data.empty() ? 0 : data[0].size();
  // Each chart with the points the files give it, and a series with points has pixels of its colour.
  const DrawnChart* histogram = chartNamed(drawn, "histogram");
  if (dataLines == 0) {
    EXPECT_EQ(histogram, nullptr);
  } else {
    ASSERT_NE(histogram, nullptr);
    for (const long points : histogram->points) EXPECT_LE(points, static_cast<long>(dataLines));
  }
  // The exceedance curves whatever "Create GNUPlot" says: a curve for each block of the exceedance
  // file where there is one, each point that shapes it but the last (none took that long) drawn: of
  // a run of equal counts, the first and the last.
  const DrawnChart* exceedance = chartNamed(drawn, "exceedance");
  if (dataLines == 0) {
    EXPECT_EQ(exceedance, nullptr);
  } else {
    ASSERT_NE(exceedance, nullptr);
    EXPECT_FALSE(exceedance->points.empty());
    if (fs::exists(base + ".exceedance.dat")) {
      const auto curves = tableRows(fileText(base + ".exceedance.dat"));
      ASSERT_EQ(exceedance->points.size(), curves.size());
      for (std::size_t i = 0; i < curves.size(); ++i) {
        const auto commandsAt = [&](std::size_t row) {
          const std::string& text = curves[i][row];
          return text.substr(text.rfind(',') + 1);
        };
        long shaping = 0;
        for (std::size_t row = 0; row < curves[i].size(); ++row) {
          const bool inARun = row > 0 && row + 1 < curves[i].size() && commandsAt(row - 1) == commandsAt(row) &&
                              commandsAt(row + 1) == commandsAt(row);
          if (!inARun) ++shaping;
        }
        EXPECT_EQ(exceedance->points[i], shaping - 1);
      }
    }
  }
  const DrawnChart* iops = chartNamed(drawn, "timeline-iops");
  const DrawnChart* percentiles = chartNamed(drawn, "timeline-percentiles");
  if (timeline[0].empty()) return;
  ASSERT_NE(iops, nullptr);
  ASSERT_NE(percentiles, nullptr);
  for (const long points : iops->points) EXPECT_EQ(points, static_cast<long>(timeline[0].size()));
  for (const DrawnChart& chart : drawn.charts) {
    SCOPED_TRACE(chart.name);
    ASSERT_EQ(chart.points.size(), chart.pixels.size());
    // Series of the same figures cover one another: the chart shows the colour of one at least.
    long drawnPoints = 0;
    long drawnPixels = 0;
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
  // Of many drives, the first four pages: the rest are made alike.
  for (unsigned drive = 1; drive <= std::min(c.drives, 4u); ++drive) {
    SCOPED_TRACE("drive " + std::to_string(drive));
    const std::string base = (folder / (drive == 1 ? "h" : "h-drive" + std::to_string(drive))).string();
    const std::string page = base + ".report.html";
    EXPECT_TRUE(contains(ran.out, "report page: " + shown(page) + "\n")) << ran.out;
    expectADrivePageOf(open(page, std::string(c.name) + "-drive" + std::to_string(drive)), base, page);
  }
  if (c.drives > 1) {
    const std::string page = (folder / "h.drives.html").string();
    EXPECT_TRUE(contains(ran.out, "drives page: " + shown(page) + "\n")) << ran.out;
    const Drawn drawn = open(page, std::string(c.name) + "-drives");
    ASSERT_TRUE(drawn.signalled);
    EXPECT_EQ(drawn.errors, "");
    std::string table = fileText(folder / "h.drives.json");
    while (!table.empty() && table.back() == '\n') table.pop_back();
    // The table's figures as the file has them (its path's '<', '>' and '&' as \u escapes).
    const std::string html = fileText(page);
    EXPECT_NE(html.find("\"table\": {\"drives\": ["), std::string::npos);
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
      long figures = 0;
      for (std::size_t at = html.find("\"p99_9_ms\": ["); at != std::string::npos;
           at = html.find("\"p99_9_ms\": [", at + 1)) {
        std::istringstream values(html.substr(at + 13, html.find(']', at) - at - 13));
        for (std::string value; std::getline(values, value, ',');) figures += value == "null" ? 0 : 1;
      }
      EXPECT_GE(figures, static_cast<long>(c.drives));
      ASSERT_EQ(overTime->points.size(), 1u);
      EXPECT_EQ(overTime->points[0], figures);
      EXPECT_GT(overTime->pixels[0], 0);
    }
  }
}

// The pages link one another by the files' real names: a name that is not UTF-8 too, whose page
// would otherwise be asked for under U+FFFD's bytes, which name no file.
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
    const Drawn drawn = open(page.string(), c.shot);
    ASSERT_TRUE(drawn.signalled) << "the page never said it was drawn";
    EXPECT_EQ(drawn.errors, "");
    const std::string dom = fileText(dir / (std::string(c.shot) + ".dom"));
    for (const std::string& link : c.links) EXPECT_NE(dom.find(link), std::string::npos) << link << "\n" << dom;
    EXPECT_EQ(dom.find("%EF%BF%BD"), std::string::npos) << dom;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportPageInABrowser, ::testing::ValuesIn(kPageCases),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// A reader's page, opened without #check: its charts drawn all the same, and none of the checks
// the tests turn on (no errors collected, no pixels counted, no signal that it is drawn).
class ReadersPage : public ReportPageInABrowser {};

TEST_F(ReadersPage, KeepsNoChecksOfItsOwn) {
  if (chromium().empty()) {
    GTEST_SKIP() << "no chromium on this machine (scripts/install-deps installs it): the report pages are not "
                    "opened in a browser";
  }
  const fs::path folder = dir / "reader";
  fs::create_directories(folder);
  const Ran ran = run({"--synthetic", "--ops", "3000", "--set", "Datafile Path=" + (folder / "h.dat").string()});
  ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  std::vector<std::string> dump = browserCommand("reader");
  dump.insert(dump.end(), {"--dump-dom", fileUrl((folder / "h.report.html").string())});
  const fs::path out = dir / "reader.dom";
  const fs::path err = dir / "reader.err";
  ASSERT_EQ(runProgram(dump, out, err), 0) << fileText(err);
  const std::string dom = fileText(out);
  EXPECT_EQ(dom.find("<pre id=\"drawn-report\""), std::string::npos);
  EXPECT_EQ(dom.find("data-drawn=\""), std::string::npos);
  EXPECT_NE(dom.find("<canvas"), std::string::npos);
  EXPECT_EQ(fileText(err).find("Uncaught"), std::string::npos) << fileText(err);
}

}  // namespace
