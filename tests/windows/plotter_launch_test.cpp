// The plotter start as the report makes it on Windows: gnuplot below "QAX_PATH" (a folder with a
// blank) started on a plot path with a blank, and the one warning when there is no gnuplot.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "fake_plotter.h"
#include "host/standin_host.h"
#include "report/plotter.h"

namespace {

using standin::LogMessage;

class PlotterLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder.root / "plot dir");
    context.eventLog = &eventLog;
  }

  FakePlotterFolder folder{"plotter launch test"};
  const std::string plotPath = (folder.root / "plot dir" / "h 1.plt").string();
  standin::HostEventLog eventLog;
  trelvane::DriveContext context;
};

TEST_F(PlotterLaunch, StartsGnuplotBelowQaxPathOnThePlotFile) {
  ScopedEnv qaxPath("QAX_PATH", folder.tools.string());
  histogram::launchPlotter(&context, plotPath);
  const std::string commandLine = "\"" + folder.program.string() + "\" \"" + plotPath + "\" -";
  EXPECT_EQ(folder.recorded(), (std::vector<std::string>{commandLine, plotPath, "-"}));
  EXPECT_EQ(eventLog.messages(), (std::vector<LogMessage>{{trelvane::LOG_INFO, "gnuplot Launched successfully"}}));
}

TEST_F(PlotterLaunch, MissingPlotterGivesOneWarningWithTheWholeCommandLine) {
  const std::string emptyTools = (folder.root / "empty tools").string();
  struct Case {
    std::optional<std::string> qaxPath;
    std::string program;
  };
  const Case cases[] = {
      {emptyTools, emptyTools + "\\Include\\wgnuplot.exe"},
      {std::nullopt, "wgnuplot.exe"},  // the program search finds none either
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    ScopedEnv qaxPath("QAX_PATH", c.qaxPath);
    standin::HostEventLog log;
    trelvane::DriveContext caseContext;
    caseContext.eventLog = &log;
    histogram::launchPlotter(&caseContext, plotPath);
    const std::vector<LogMessage> messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    const LogMessage& warning = messages.front();
    EXPECT_EQ(warning.severity, trelvane::LOG_WARNING);
    // After the code, the system's words for why (Windows and Wine word them apart) and its
    // number: the file or the path not found.
    const std::string start = "Could not launch gnuplot: \"" + c.program + "\" \"" + plotPath + "\" -: 4294966261 (";
    EXPECT_EQ(warning.text.compare(0, start.size(), start), 0) << warning.text;
    EXPECT_TRUE(std::regex_search(warning.text, std::regex("[A-Za-z] \\(error [23]\\)\\)$"))) << warning.text;
  }
}

}  // namespace
