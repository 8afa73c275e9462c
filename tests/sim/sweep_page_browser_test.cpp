// The sweep page opened in headless Chromium from its file, as the report pages are: the page
// says when its chart is drawn and what each series drew, no script error or console message
// comes, nothing is fetched, and each level links to its own report page.
#include <gtest/gtest.h>

#include <regex>

#include "sim/outcome/summary.h"
#include "sim_run_fixture.h"
#include "support/headless_browser.h"

namespace {

using browser_test::chromium;
using browser_test::fileUrl;
using browser_test::textOf;

std::vector<long> numbersIn(const std::string& list) {
  std::vector<long> numbers;
  std::istringstream in(list);
  for (std::string item; std::getline(in, item, ',');) {
    if (!item.empty()) numbers.push_back(std::stol(item));
  }
  return numbers;
}

struct SweepCase {
  const char* name;
  const char* folder;        // where the reports go, below the run's own folder
  const char* base = "h";    // the data file's name without ".dat"
  const char* linked = "h";  // that name as the page's links start
};
void PrintTo(const SweepCase& c, std::ostream* out) { *out << c.name; }

const SweepCase kSweepCases[] = {
    {"PlainFolder", "sweep"},
    {"AFolderOfEveryKindOfCharacter", "</script><!--]]> \"q\" 'a'&amp; \xe2\x80\xa8 <b>x</b>"},
    // Each byte of the name but the unreserved ones percent-encoded, "%" too, so that the link
    // reaches the file of that name.
    {"AFileNameOfEveryKindOfCharacter", "named", "q\"<b>&amp;%41 \xc3\xa9'(x)",
     "q%22%3Cb%3E%26amp%3B%2541%20%C3%A9'(x)"},
};

class SweepPageInABrowser : public SimRun, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(SweepPageInABrowser, DrawsEachLevelAndLinksItsReportPage) {
  if (chromium().empty()) {
    GTEST_SKIP() << "no chromium on this machine (scripts/install-deps installs it): the sweep page is not opened "
                    "in a browser";
  }
  const SweepCase& c = GetParam();
  const fs::path folder = dir / c.folder;
  fs::create_directories(folder);
  const char* const rates[] = {"2000", "5000", "10000", "15000", "19000"};
  const Ran ran = run({"--synthetic", "--capacity-iops", "20000", "--long-percent", "0", "--ops", "2000",
                       "--sweep-iops", "2000,5000,10000,15000,19000", "--set", "Sampling Resolution=1", "--set",
                       "Datafile Path=" + (folder / (std::string(c.base) + ".dat")).string()});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  const std::string page = (folder / (std::string(c.base) + ".sweep.html")).string();
  const std::string html = textOf(page);
  // Nothing to fetch: a policy that allows none, and no source or link outside the folder.
  EXPECT_NE(html.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "),
            std::string::npos);
  EXPECT_EQ(html.find(" src="), std::string::npos);
  EXPECT_EQ(html.find("href=\"http"), std::string::npos);
  // The folder's and the name's text never stand in the page unescaped.
  EXPECT_EQ(html.find("<b>x</b>"), std::string::npos);
  EXPECT_EQ(html.find("<b>&amp;"), std::string::npos);

  const browser_test::HeadlessBrowser browser(dir, dir, {"1200,1600", false});
  const std::string dom = browser.quietDom(fileUrl(page), "sweep");
  ASSERT_NE(dom.find("data-drawn=\"yes\""), std::string::npos) << "the page never said it was drawn";
  std::smatch match;
  ASSERT_TRUE(
      std::regex_search(dom, match,
                        std::regex("\\{\"errors\":\\[\\],\"charts\":\\[\\{\"name\":\"sweep\",\"points\":\\[([0-9,]*)"
                                   "\\],\"pixels\":\\[([0-9,]*)\\]\\}\\]\\}")))
      << dom.substr(dom.find("drawn-report") == std::string::npos ? 0 : dom.find("drawn-report"), 400);
  // p50, p99 and p99.9 of every level drawn; 2000 commands have no p99.99.
  EXPECT_EQ(numbersIn(match[1]), (std::vector<long>{5, 5, 5, 0}));
  const std::vector<long> pixels = numbersIn(match[2]);
  ASSERT_EQ(pixels.size(), 4u);
  for (int k = 0; k < 3; ++k) EXPECT_GT(pixels[k], 0) << k;
  // Each level's row links its report page beside the sweep page; the knee's row is marked.
  for (const char* rate : rates) {
    SCOPED_TRACE(rate);
    const std::string suffix = std::string("-sweep") + rate + "iops.report.html";
    const std::string link = c.linked + suffix;
    EXPECT_NE(dom.find("<a href=\"" + link + "\">" + link + "</a>"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder / (c.base + suffix)));
    // The chart's point links the same page, its "'" escaped for the script element.
    std::string inScript;
    for (const char ch : link) inScript += ch == '\'' ? std::string("\\u0027") : std::string(1, ch);
    EXPECT_NE(html.find("\"" + inScript + "\""), std::string::npos) << inScript;
  }
  EXPECT_NE(dom.find("<tr class=\"knee\"><td>10000/s</td>"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, SweepPageInABrowser, ::testing::ValuesIn(kSweepCases),
                         [](const ::testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

}  // namespace
