// The end-of-test report through the loaded DLL, as a Windows host gets it: both files in text mode
// (carriage return and line feed on disk), the plot file with the Windows header, the plotter
// started on it with the quoted command line, and the reports that are not made.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "capture/drive_timing.h"
#include "fake_plotter.h"
#include "host/agent_callbacks.h"
#include "host/standin_host.h"
#include "support/module_host.h"
#include "support/plot_header.h"

namespace {

namespace fs = std::filesystem;
using standin::LogMessage;
using trelvane::LOG_INFO;
using trelvane::LOG_WARNING;

class WindowsReportModule : public ::testing::Test, public ModuleHost {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(registerAll());
    fs::create_directories(folder.root / "report dir");
    // 100 ms bins: reads of 150 ms, a write of 350 ms and one of 2.5 s.
    set("Sampling Resolution", "100000");
    set("Datafile Path", dataPath);
  }

  // Test start and 252 commands through the table, then test end; the messages of the test end.
  std::vector<LogMessage> runTest(
      unsigned long long endOpCount, int testStatus, const std::function<void()>& beforeTestEnd = [] {}) {
    EXPECT_EQ(table.onTestStart(&context, config, drive), 0);
    const unsigned long long ticksPerMs = drive->counterFrequency / 1000;
    testing::internal::CaptureStdout();
    for (unsigned long long op = 1; op <= 252; ++op) {
      const bool isRead = op <= 250;
      hostDrive.variable("LastStatusByte") = 0;
      hostDrive.variable("ReadDataIsValid") = isRead ? 1 : 0;
      context.opCount = op;
      context.commandTicks = (isRead ? 150 : op == 251 ? 350 : 2500) * ticksPerMs;
      EXPECT_EQ(table.onCommandComplete(&context, config, drive), 0);
    }
    beforeTestEnd();
    const std::size_t first = eventLog.messages().size();
    context.opCount = endOpCount;
    table.onTestEnd(&context, config, drive, testStatus);
    testing::internal::GetCapturedStdout();
    return messagesFrom(first);
  }

  FakePlotterFolder folder{"windows report module test"};
  ScopedEnv qaxPath{"QAX_PATH", folder.tools.string()};
  const std::string dataPath = (folder.root / "report dir" / "run1.dat").string();
  const std::string plotPath = (folder.root / "report dir" / "run1.plt").string();
  const std::string tailBase = (folder.root / "report dir" / "run1").string();

  // The tail stage's messages after a report of runTest(), with or without an exceedance script.
  std::vector<LogMessage> tailMessages(bool exceedanceScript) const {
    std::vector<LogMessage> messages = {
        {LOG_INFO, "Read: 150 commands, p50 200.000 ms, p99 200.000 ms, p99.9 -, p99.99 -, max 200.000 ms"},
        {LOG_INFO, "Write: 2 commands, p50 400.000 ms, p99 -, p99.9 -, p99.99 -, max 2500.000 ms"},
        {LOG_INFO, "QoS summary written to: " + tailBase + ".qos.json and " + tailBase + ".qos.txt"}};
    if (exceedanceScript) {
      messages.push_back({LOG_INFO, "Exceedance GNUPlot control file written to: " + tailBase + ".exceedance.plt"});
    }
    messages.push_back({LOG_INFO, "Timeline written to: " + tailBase + ".timeline.dat"});
    if (exceedanceScript) {
      messages.push_back({LOG_INFO, "Timeline GNUPlot control file written to: " + tailBase + ".timeline.plt"});
    }
    messages.push_back({LOG_INFO, "Histogram log (fio's format) written to: " + tailBase + ".clat_hist.log"});
    messages.push_back({LOG_INFO, "Report page written to: " + tailBase + ".report.html"});
    return messages;
  }
};

// The messages of `first` followed by those of `then`.
std::vector<LogMessage> operator+(std::vector<LogMessage> first, const std::vector<LogMessage>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

TEST_F(WindowsReportModule, WritesBothFilesWithCarriageReturnsAndStartsThePlotter) {
  EXPECT_EQ(runTest(252, 0), (std::vector<LogMessage>{{LOG_INFO, "Histogram Output Logged To: " + dataPath},
                                                      {LOG_INFO, "GNUPlot control file written to: " + plotPath},
                                                      {LOG_INFO, "gnuplot Launched successfully"}}) +
                                 tailMessages(true));
  // The exceedance script follows the plot file's header rule, and quotes the path the same way.
  const std::string exceedance = fileContents(tailBase + ".exceedance.plt");
  const std::string exceedanceHeader = "reset\r\nset terminal windows\r\n";
  EXPECT_EQ(exceedance.substr(0, exceedanceHeader.size()), exceedanceHeader);
  EXPECT_NE(exceedance.find("'" + tailBase + ".exceedance.dat' index 0"), std::string::npos) << exceedance;
  EXPECT_EQ(fileContents(dataPath),
            "             100.000        150          .\r\n"
            "             300.000          .          1\r\n"
            "            2500.000          .          1\r\n");

  const std::string plot = fileContents(plotPath);
  const std::string header = withCrLf(windowsPlotHeader());
  EXPECT_EQ(plot.substr(0, header.size()), header);
  // Every line of the file, not only the header, ends in a carriage return and a line feed.
  for (std::size_t at = plot.find('\n'); at != std::string::npos; at = plot.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && plot[at - 1] == '\r') << "bare line feed at byte " << at;
  }
  EXPECT_NE(plot.find("'" + dataPath + "' using 1:3"), std::string::npos) << plot;

  const std::string program = folder.program.string();
  EXPECT_EQ(folder.recorded(), (std::vector<std::string>{"\"" + program + "\" \"" + plotPath + "\" -", plotPath, "-"}));
}

TEST_F(WindowsReportModule, WhenNoReportIsMadeOrAFileFails) {
  struct Case {
    const char* name;
    unsigned long long opCount;
    int testStatus;
    bool createGnuplot;
    std::function<void()> beforeTestEnd;
    std::vector<LogMessage> messages;
  };
  const auto directoryAt = [](const std::string& path) {
    return [path] {
      fs::remove(path);
      fs::create_directory(path);
    };
  };
  const Case cases[] = {
      {"test failed", 252, -1, true, [] {}, {}},
      {"99 operations", 99, 0, true, [] {}, {{LOG_WARNING, "OpCount must be >= 100 to create the histogram."}}},
      {"no plot file asked for", 252, 0, false, [] {},
       std::vector<LogMessage>{{LOG_INFO, "Histogram Output Logged To: " + dataPath}} + tailMessages(false)},
      {"data file cannot be opened at test end",
       252,
       0,
       true,
       directoryAt(dataPath),
       {{LOG_WARNING, "Could not open histogram data file to create output data: " + dataPath}}},
      {"plot file cannot be opened", 252, 0, true, directoryAt(plotPath),
       std::vector<LogMessage>{{LOG_INFO, "Histogram Output Logged To: " + dataPath},
                               {LOG_WARNING, "Could not open GNUPlot output file for writing: " + plotPath}} +
           tailMessages(true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dataPath);
    fs::remove_all(plotPath);
    set("Create GNUPlot", c.createGnuplot ? "true" : "false");
    EXPECT_EQ(runTest(c.opCount, c.testStatus, c.beforeTestEnd), c.messages);
    EXPECT_FALSE(folder.plotterRan());
  }
}

// A file that the report adds is written aside and put in place whole. Held open by a reader that
// does not share its deletion, the earlier report's file can be neither replaced nor removed: it
// stays whole, the warning says that it is the earlier report's, and nothing of this report's
// writing remains beside it.
TEST_F(WindowsReportModule, AnAddedFileThatCannotBeReplacedStaysTheEarlierReportsAndTheWarningSaysSo) {
  runTest(252, 0);
  const std::string qos = tailBase + ".qos.json";
  const std::string earlier = fileContents(qos);
  ASSERT_FALSE(earlier.empty());
  std::vector<LogMessage> messages;
  {
    std::ifstream reader(qos, std::ios::binary);
    ASSERT_TRUE(reader.is_open());
    messages = runTest(252, 0);
  }
  const LogMessage warning = {LOG_WARNING, "Could not write tail latency file: " + qos +
                                               "; the file of that name is an earlier report's, which could not be "
                                               "removed"};
  EXPECT_EQ(std::count(messages.begin(), messages.end(), warning), 1) << testing::PrintToString(messages);
  EXPECT_EQ(fileContents(qos), earlier);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.root / "report dir")) {
    EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
  }
}

// Windows opens "h.plt " as h.plt: the plot file beside it is h.plt.plt, never the data file.
TEST_F(WindowsReportModule, TrailingBlanksAndDotsNameTheFileWindowsOpens) {
  const std::string given = (folder.root / "report dir" / "h.plt").string();
  for (const char* spelling : {" ", "  ", ". "}) {
    SCOPED_TRACE(std::string("'") + spelling + "'");
    set("Datafile Path", given + spelling);
    const std::vector<LogMessage> messages = runTest(252, 0);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], (LogMessage{LOG_INFO, "Histogram Output Logged To: " + given}));
    EXPECT_EQ(fileContents(given).substr(0, 20), "             100.000");
    EXPECT_EQ(fileContents(given + ".plt").substr(0, 7), "reset\r\n");
  }
}

// The emulator's ports, mapped to plain files before the tests (tests/windows/map_ports.cmake):
// what was written to each, all of them together.
std::string writtenToPorts() {
  std::string written;
  std::string folder = "Z:" + std::string(EMULATOR_PORTS);
  std::replace(folder.begin(), folder.end(), '/', '\\');
  for (const char* kind : {"com", "lpt"}) {
    for (int number = 1; number <= 9; ++number) {
      const std::string port = folder + "\\" + kind + std::to_string(number);
      EXPECT_TRUE(fs::is_regular_file(port)) << port << " is no file: the ports are not mapped to files";
      written += fileContents(port);
    }
  }
  return written;
}

// A reserved device name is no file, however it is spelled: the test does not start, the message
// says why, and nothing reaches the device.
TEST_F(WindowsReportModule, ADeviceNameFailsTheTestStart) {
  const std::string dir = (folder.root / "report dir").string() + "\\";
  const std::string cases[] = {dir + "NUL", dir + "nul.dat", dir + "sub\\NUL", dir + "COM1", dir + "aux.dat",
                               dir + "Lpt2.txt", dir + "CONIN$", dir + "conout$.dat",
                               // A ":" after the name, with or without an extension or text after it.
                               dir + "COM1:", dir + "lpt1:.dat", dir + "NUL:", dir + "nul:x",
                               dir + "Com3 :", dir + "lpt9:h.dat",
                               // After a drive letter, in that drive's current folder.
                               "C:NUL", "D:com1.dat", "c:LPT4.txt"};
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    set("Datafile Path", path);
    const std::size_t first = eventLog.messages().size();
    EXPECT_EQ(table.onTestStart(&context, config, drive), trelvane::ERR_FILE_OPEN);
    EXPECT_EQ(messagesFrom(first),
              (std::vector<LogMessage>{
                  {trelvane::LOG_ERROR, "Histogram: Could not open data file for writing: " + path +
                                            ": Windows reserves that name for a device, not a file; set \"Datafile "
                                            "Path\" to another file name"}}));
  }
  EXPECT_EQ(writtenToPorts(), "");
}

// Drive 1's data file NUL.dat is a device, and so is the drives table beside it that drive 2's
// report would write: each drive's test start says so, and nothing is written.
TEST_F(WindowsReportModule, ADrivesTableOfADeviceNameFailsTheTestStartOfEveryDrive) {
  addDrive();
  const std::string dir = (folder.root / "report dir").string() + "\\";
  set("Datafile Path", dir + "NUL.dat");
  const std::string reserved =
      ": Windows reserves that name for a device, not a file; set \"Datafile Path\" to "
      "another file name";
  const std::vector<LogMessage> expected[] = {
      {{trelvane::LOG_ERROR, "Histogram: Could not open data file for writing: " + dir + "NUL.dat" + reserved}},
      {{trelvane::LOG_ERROR,
        "Histogram: Could not open drives table for writing: " + dir + "NUL.drives.txt" + reserved}},
  };
  for (std::size_t i = 0; i < drives.size(); ++i) {
    SCOPED_TRACE("drive " + std::to_string(i + 1));
    EXPECT_EQ(table.onTestStart(&drives[i].context, config, drives[i].record), trelvane::ERR_FILE_OPEN);
    EXPECT_EQ(drives[i].eventLog.messages(), expected[i]);
  }
  EXPECT_TRUE(fs::is_empty(folder.root / "report dir"));
}

// A path longer than Windows takes for a file that the report writes aside and renames: the test
// start says which and why, and no temporary is ever left.
TEST_F(WindowsReportModule, APathTooLongForTheRenameFailsTheTestStart) {
  const std::string dir = (folder.root / "report dir").string() + "\\";
  ASSERT_LT(dir.size(), 200u);
  // The data and plot files' paths of 255 characters; B.qos.json's of 260.
  const std::string base = dir + std::string(255 - 4 - dir.size(), 'h');
  set("Datafile Path", base + ".dat");
  EXPECT_EQ(table.onTestStart(&context, config, drive), trelvane::ERR_FILE_OPEN);
  const std::vector<LogMessage> messages = eventLog.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Histogram: Could not open QoS JSON file for writing: " + base +
                                  ".qos.json: it is 260 bytes long as a full path, longer than the 259 that the "
                                  "system allows for a path; set \"Datafile Path\" to a shorter path");
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.root / "report dir")) {
    EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
  }
}

}  // namespace
