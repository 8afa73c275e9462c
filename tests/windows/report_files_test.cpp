// The end-of-test report as a Windows host gets it: both files in text mode (carriage return and
// line feed on disk), the plot file with the Windows header, and the plotter started on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fake_plotter.h"
#include "report/test_end.h"
#include "support/host_fixture.h"

namespace {

using standin::LogMessage;

std::string bytesOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class WindowsReport : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder.root / "report dir");
    // 100 ms bins: reads of 150 ms, a write of 350 ms and one of 2.5 s.
    host.set("Sampling Resolution", "100000");
    host.set("Datafile Path", dataPath);
    ASSERT_EQ(histogram::onTestStart(&host.context, host.config, host.drive), 0);
    const unsigned long long ticksPerMs = host.drive->counterFrequency / 1000;
    unsigned long long op = 101;
    for (int i = 0; i < 150; ++i) ASSERT_EQ(host.complete(op++, 150 * ticksPerMs, true), 0);
    ASSERT_EQ(host.complete(op++, 350 * ticksPerMs, false), 0);
    ASSERT_EQ(host.complete(op, 2500 * ticksPerMs, false), 0);
  }

  FakePlotterFolder folder{"windows report test"};
  ScopedEnv qaxPath{"QAX_PATH", folder.tools.string()};
  HostFixture host;
  const std::string dataPath = (folder.root / "report dir" / "run1.dat").string();
  const std::string plotPath = (folder.root / "report dir" / "run1.plt").string();
};

TEST_F(WindowsReport, WritesBothFilesWithCarriageReturnsAndStartsThePlotter) {
  testing::internal::CaptureStdout();
  histogram::onTestEnd(&host.context, host.config, host.drive, 0);
  testing::internal::GetCapturedStdout();

  EXPECT_EQ(bytesOf(dataPath),
            "             100.000        150          .\r\n"
            "             300.000          .          1\r\n"
            "            2500.000          .          1\r\n");

  const std::string plot = bytesOf(plotPath);
  const std::string header =
      "reset\r\n"
      "set terminal windows\r\n"
      "set title \"Drive Command Time Completion Histogram\"\r\n"
      "set xlabel \"Completion Time (ms)\"\r\n"
      "set ylabel \"Command Count\"\r\n"
      "set grid\r\n"
      "set style line 1 lt 1 lw 1\r\n"
      "set style line 2 lt 2 lw 1\r\n"
      "set style line 3 lt 3 lw 3\r\n"
      "set style line 4 lt 4 lw 3\r\n";
  EXPECT_EQ(plot.substr(0, header.size()), header);
  // Every line of the file, not only the header, ends in a carriage return and a line feed.
  for (std::size_t at = plot.find('\n'); at != std::string::npos; at = plot.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && plot[at - 1] == '\r') << "bare line feed at byte " << at;
  }
  EXPECT_NE(plot.find("'" + dataPath + "' using 1:3"), std::string::npos) << plot;

  const std::string program = folder.program.string();
  EXPECT_EQ(folder.recorded(),
            (std::vector<std::string>{"\"" + program + "\" \"" + plotPath + "\" -", plotPath, "-"}));
  EXPECT_EQ(host.eventLog.messages(),
            (std::vector<LogMessage>{{trelvane::LOG_INFO, "Histogram Output Logged To: " + dataPath},
                                     {trelvane::LOG_INFO, "GNUPlot control file written to: " + plotPath},
                                     {trelvane::LOG_INFO, "gnuplot Launched successfully"}}));
}

}  // namespace
