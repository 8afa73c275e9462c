#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "agent/callbacks.h"
#include "capture/config.h"
#include "host/agent_callbacks.h"
#include "host/standin_host.h"
#include "report/model/report_paths.h"
#include "support/scoped_env.h"

using histogram::HistogramConfig;
using histogram::PlatformStyle;
using standin::HostCall;
using standin::OptionKind;

namespace {

struct ExpectedOption {
  const char* name;
  OptionKind kind;
  unsigned minimum;
  unsigned maximum;
  const char* defaultValue;
  const char* description;
};

const ExpectedOption kOptions[] = {
    {"Sampling Resolution", OptionKind::U32, 1, 100000, "100",
     "The number of microseconds between sampling points in the histogram"},
    {"Max Num Points", OptionKind::U32, 10, 1000000, "100",
     "This plugin will decrease the sampling frequency post-test until the number of data points is "
     "less than this number"},
    {"Combine Stats", OptionKind::Bool, 0, 0, "false",
     "If set to true, statistics for read and write commands and combined"},
    {"Datafile Path", OptionKind::String, 0, 0, "",
     "The path/filename of the output data file.  If other options, such as GNUPlot are selected, then "
     "associated files will be placed in this same directory with different extensions"},
    {"Create GNUPlot", OptionKind::Bool, 0, 0, "true",
     "If set to true, a GNUPlot command file will be created.  The plugin will also try to launch "
     "GNUPlot and run the file"},
    {"Discard Errors", OptionKind::Bool, 0, 0, "true",
     "If set to true, timing for commands that return error status will be ignored"},
    {"Logscale Y", OptionKind::Bool, 0, 0, "true", "If set to true, use a log scale for the y axis (command count)"},
    {"Logscale X", OptionKind::Bool, 0, 0, "false", "If set to true, use a log scale for the x axis (completion time)"},
};

TEST(RegisterConfig, DeclaresTheEightOptionsInOrderWithTheirDefaults) {
  standin::HostConfig host;
  ASSERT_EQ(histogram::registerConfig(&host), 0);
  auto* config = static_cast<HistogramConfig*>(host.configData());
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(host.configSize(), sizeof(HistogramConfig));
  // Read by every drive on every command: a cache line of its own.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(config) % histogram::CACHE_LINE_BYTES, 0u);
  EXPECT_EQ(sizeof(HistogramConfig) % histogram::CACHE_LINE_BYTES, 0u);

  const void* fields[] = {
      &config->samplingResolutionUs, &config->maxNumPoints,  &config->combineStats, &config->datafilePath,
      &config->createGnuplot,        &config->discardErrors, &config->logscaleY,    &config->logscaleX};
  ASSERT_EQ(host.options().size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(kOptions[i].name);
    const standin::OptionDeclaration& declared = host.options()[i];
    EXPECT_EQ(declared.name, kOptions[i].name);
    EXPECT_EQ(declared.kind, kOptions[i].kind);
    EXPECT_EQ(declared.value, fields[i]);
    EXPECT_EQ(declared.minimum, kOptions[i].minimum);
    EXPECT_EQ(declared.maximum, kOptions[i].maximum);
    EXPECT_EQ(declared.description, kOptions[i].description);
    EXPECT_EQ(standin::HostConfig::valueText(declared), kOptions[i].defaultValue);
  }
  histogram::releaseConfig(config);
}

TEST(RegisterConfig, ReturnsTheHostCodeOfAFailedRegistrationAndKeepsNothing) {
  standin::HostConfig host;
  host.faults.fail(HostCall::RegisterConfigData, -7);
  EXPECT_EQ(histogram::registerConfig(&host), -7);
  EXPECT_EQ(host.configData(), nullptr);
  EXPECT_TRUE(host.options().empty());
}

TEST(RegisterConfig, StopsAtTheFirstFailedDeclarationAndStaysRegistered) {
  struct Case {
    HostCall call;
    unsigned nth;
    size_t declaredBefore;
  };
  const Case cases[] = {
      {HostCall::AddU32, 1, 0},    {HostCall::AddU32, 2, 1},  {HostCall::AddBool, 1, 2},
      {HostCall::AddString, 1, 3}, {HostCall::AddBool, 2, 4}, {HostCall::AddBool, 5, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declaredBefore);
    standin::HostConfig host;
    host.faults.fail(c.call, 4242, c.nth);
    EXPECT_EQ(histogram::registerConfig(&host), 4242);
    EXPECT_EQ(host.options().size(), c.declaredBefore);
    auto* config = static_cast<HistogramConfig*>(host.configData());
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->samplingResolutionUs, 100u);
    EXPECT_TRUE(config->createGnuplot);
    histogram::releaseConfig(config);
  }
}

TEST(ReleaseConfig, IgnoresNull) { histogram::releaseConfig(nullptr); }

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
