// The data file's path from the configuration and the environment.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "capture/config.h"
#include "report/model/report_paths.h"
#include "support/scoped_env.h"

using histogram::HistogramConfig;
using histogram::PlatformStyle;

namespace {

TEST(DataFilePath, FollowsTheOptionThenTempThenTmpThenTheLastResort) {
  struct Case {
    const char* datafilePath;
    std::optional<std::string> temp;
    std::optional<std::string> tmp;
    PlatformStyle style;
    const char* expected;
  };
  const std::vector<Case> cases = {
    {"", "C:\\Temp", "D:\\x", PlatformStyle::Windows, "C:\\Temp\\trelvane_histogram.dat"},
    {"", std::nullopt, "D:\\x", PlatformStyle::Windows, "D:\\x\\trelvane_histogram.dat"},
    {"", std::nullopt, std::nullopt, PlatformStyle::Windows, "C:\\trelvane_histogram.dat"},
    {"", "/var/tmp", "/x", PlatformStyle::Posix, "/var/tmp/trelvane_histogram.dat"},
    {"", std::nullopt, "/x", PlatformStyle::Posix, "/x/trelvane_histogram.dat"},
    {"", std::nullopt, std::nullopt, PlatformStyle::Posix, "/tmp/trelvane_histogram.dat"},
    // A path chosen by the user is used as it stands: no extension added or tested.
    {"E:\\runs\\drive7", "C:\\Temp", std::nullopt, PlatformStyle::Windows, "E:\\runs\\drive7"},
    {"/data/run.txt", "/var/tmp", std::nullopt, PlatformStyle::Posix, "/data/run.txt"},
#if !defined(_WIN32)
    // A variable set to the empty text is used; the next one is not tried.
    {"", "", "D:\\x", PlatformStyle::Windows, "\\trelvane_histogram.dat"},
    {"", "", "/x", PlatformStyle::Posix, "/trelvane_histogram.dat"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ScopedEnv temp("TEMP", c.temp);
    ScopedEnv tmp("TMP", c.tmp);
    HistogramConfig config;
    config.datafilePath = c.datafilePath;
    EXPECT_EQ(histogram::dataFilePath(config, c.style), c.expected);
  }
}

}  // namespace
