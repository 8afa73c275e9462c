#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "agent/callbacks.h"
#include "capture/config.h"
#include "host/agent_callbacks.h"
#include "host/standin_host.h"

using histogram::HistogramConfig;
using standin::HostCall;
using standin::OptionKind;

namespace {

// One option as the host should have recorded it; the default is held as text, to be compared with
// what valueText gives.
struct ExpectedOption {
  const char* name;
  OptionKind kind;
  unsigned minimum;
  unsigned maximum;
  const char* defaultValue;
  const char* description;
};

// The order matters, as entry i is compared with the host's option i. Bool and String options have
// no range and expect 0 for both bounds.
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

  // In the order of kOptions, so that each option is shown to point at its own field: two Bool
  // options with swapped targets could otherwise pass when their defaults are equal.
  const void* fields[] = {
      &config->samplingResolutionUs, &config->maxNumPoints,  &config->combineStats, &config->datafilePath,
      &config->createGnuplot,        &config->discardErrors, &config->logscaleY,    &config->logscaleX};
  // An ASSERT, because the loop below indexes eight options and would read past a shorter list.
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
    // The text is made from the declared value, so this checks the default that registration left
    // there.
    EXPECT_EQ(standin::HostConfig::valueText(declared), kOptions[i].defaultValue);
  }
  histogram::releaseConfig(config);
}

// When the configuration itself is refused, the host's code comes back unchanged and no option is
// declared, so there is nothing for the test to release.
TEST(RegisterConfig, ReturnsTheHostCodeOfAFailedRegistrationAndKeepsNothing) {
  standin::HostConfig host;
  host.faults.fail(HostCall::RegisterConfigData, -7);
  EXPECT_EQ(histogram::registerConfig(&host), -7);
  EXPECT_EQ(host.configData(), nullptr);
  EXPECT_TRUE(host.options().empty());
}

TEST(RegisterConfig, StopsAtTheFirstFailedDeclarationAndStaysRegistered) {
  // The nth call of one kind fails; declaredBefore is how many options of all kinds precede it.
  struct Case {
    HostCall call;
    unsigned nth;
    size_t declaredBefore;
  };
  // The counts follow kOptions: the fifth AddBool is Logscale X, the eighth option, so 7 come
  // before it. The second AddBool is Create GNUPlot, after two U32, one Bool and one String, so 4
  // do.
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
    // These defaults hold even in the first case, where no option was declared, so they do not
    // depend on the declarations succeeding.
    EXPECT_EQ(config->samplingResolutionUs, 100u);
    EXPECT_TRUE(config->createGnuplot);
    // A failed declaration leaves the configuration registered, so it must still be released in
    // each case.
    histogram::releaseConfig(config);
  }
}

// Has no expectation to check: it passes if the call returns without a crash.
TEST(ReleaseConfig, IgnoresNull) { histogram::releaseConfig(nullptr); }

}  // namespace
