// The agent's view of the Windows process it runs in: the default data file location from the
// real environment, and the performance counter's rate.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "agent/callbacks.h"
#include "capture/config.h"
#include "report/model/report_paths.h"
#include "support/agent_host.h"
#include "support/scoped_env.h"

namespace {

std::optional<std::string> win32Variable(const char* name) {
  char value[32768];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  if (length == 0 || length >= sizeof value) return std::nullopt;
  return std::string(value, length);
}

TEST(WindowsEnvironment, DefaultDataFileFollowsTempThenTmpThenDriveC) {
  struct Case {
    std::optional<std::string> temp, tmp;
    std::string expected;
  };
  const Case cases[] = {
      {"C:\\Temp", "D:\\x", "C:\\Temp\\trelvane_histogram.dat"},
      {std::nullopt, "D:\\x", "D:\\x\\trelvane_histogram.dat"},
      {std::nullopt, std::nullopt, "C:\\trelvane_histogram.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ScopedEnv temp("TEMP", c.temp), tmp("TMP", c.tmp);
    // The change must reach the process environment, not only the C run-time's copy.
    EXPECT_EQ(win32Variable("TEMP"), c.temp);
    EXPECT_EQ(histogram::dataFilePath(histogram::HistogramConfig{}), c.expected);
  }
}

// As the process was started: the system's own TEMP, which the test start can write to.
TEST(WindowsEnvironment, TestStartCreatesTheDefaultDataFileInTheSystemsTemp) {
  const std::optional<std::string> temp = win32Variable("TEMP");
  ASSERT_TRUE(temp.has_value());
  const std::string expected = *temp + "\\trelvane_histogram.dat";
  InProcessHost host;
  ASSERT_NO_FATAL_FAILURE(host.registerAll());
  EXPECT_EQ(histogram::dataFilePath(*host.config), expected);
  EXPECT_EQ(histogram::onTestStart(&host.context, host.config, host.drive), 0);
  EXPECT_EQ(
      host.eventLog.messages(),
      (std::vector<standin::LogMessage>{{trelvane::LOG_INFO, "Histogram report of drive 1 goes to: " + expected}}));
  EXPECT_NE(GetFileAttributesA(expected.c_str()), INVALID_FILE_ATTRIBUTES);
  std::remove(expected.c_str());
}

TEST(WindowsCounter, DriveRecordHoldsTheFrequencyWindowsReports) {
  LARGE_INTEGER frequency;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  InProcessHost host;
  ASSERT_NO_FATAL_FAILURE(host.registerAll());
  EXPECT_EQ(host.drive->counterFrequency, static_cast<std::uint64_t>(frequency.QuadPart));
}

}  // namespace
