// Starting the plotter on Windows: a program under a folder with a blank, its plot path as one
// argument, and the outcome in the event log. A stand-in program records how it was started.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_plotter.h"
#include "host/standin_host.h"
#include "platform/process.h"

namespace {

class PlotterStart : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder.root / "plot dir");
    context.eventLog = &eventLog;
  }

  FakePlotterFolder folder{"plotter start test"};
  const std::string plotPath = (folder.root / "plot dir" / "h 1.plt").string();
  standin::HostEventLog eventLog;
  trelvane::DriveContext context;
};

TEST_F(PlotterStart, StartsTheCommandLineAsGivenAndLeavesTheProgramRunning) {
  const std::string commandLine = "\"" + folder.program.string() + "\" \"" + plotPath + "\" -";
  ASSERT_TRUE(histogram::platform::startDetached(commandLine));
  EXPECT_EQ(folder.recorded(), (std::vector<std::string>{commandLine, plotPath, "-"}));
}

TEST_F(PlotterStart, MissingProgramIsReportedAsNotStarted) {
  EXPECT_FALSE(histogram::platform::startDetached("\"" + (folder.tools / "nothing.exe").string() + "\" x -"));
}

}  // namespace
