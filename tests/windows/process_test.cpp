// Starting the plotter on Windows: a program under a folder with a blank, its plot path as one
// argument, and the outcome in the event log. A stand-in program records how it was started.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/standin_host.h"
#include "platform/process.h"
#include "report/plotter.h"
#include "support/scoped_env.h"

namespace {

namespace fs = std::filesystem;
using standin::LogMessage;

// A tools folder with a blank in its name, holding the stand-in at Include\wgnuplot.exe, and the
// file that the stand-in writes its command line and arguments to.
class PlotterStart : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(root);
    fs::create_directories(tools / "Include");
    fs::copy_file(FAKE_PLOTTER_PATH, program);
    fs::create_directories(root / "plot dir");
    context.eventLog = &eventLog;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // The lines the stand-in wrote, once it has run; the start does not wait for it.
  std::vector<std::string> recorded() const {
    for (int attempt = 0; attempt < 1000 && !fs::exists(record); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream file(record, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  const fs::path root = fs::temp_directory_path() / "plotter start test";
  const fs::path tools = root / "Q tools";
  const fs::path program = tools / "Include" / "wgnuplot.exe";
  const fs::path record = root / "started.txt";
  const std::string plotPath = (root / "plot dir" / "h 1.plt").string();
  ScopedEnv recordVariable{"FAKE_WGNUPLOT_RECORD", record.string()};
  standin::HostEventLog eventLog;
  trelvane::DriveContext context;
};

TEST_F(PlotterStart, StartsTheCommandLineAsGivenAndLeavesTheProgramRunning) {
  histogram::PlotterCommand command;
  command.program = program.string();
  command.commandLine = "\"" + program.string() + "\" \"" + plotPath + "\" -";
  ASSERT_TRUE(histogram::platform::startDetached(command));
  EXPECT_EQ(recorded(), (std::vector<std::string>{command.commandLine, plotPath, "-"}));
}

TEST_F(PlotterStart, MissingProgramIsReportedAsNotStarted) {
  histogram::PlotterCommand command;
  command.program = (tools / "nothing.exe").string();
  command.commandLine = "\"" + command.program + "\" x -";
  EXPECT_FALSE(histogram::platform::startDetached(command));
}

}  // namespace
