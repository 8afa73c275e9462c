// The configuration's callbacks: the record made and registered, its eight options declared.
#include <new>

#include "agent/callbacks.h"
#include "host/agent_callbacks.h"

namespace histogram {

namespace {

int declareOptions(trelvane::ConfigManager& manager, HistogramConfig& config) {
  int result = manager.addU32("Sampling Resolution", &config.samplingResolutionUs, 1, 100000,
                              "The number of microseconds between sampling points in the histogram");
  if (result != 0) return result;
  result = manager.addU32("Max Num Points", &config.maxNumPoints, 10, 1000000,
                          "This plugin will decrease the sampling frequency post-test until the number "
                          "of data points is less than this number");
  if (result != 0) return result;
  result = manager.addBool("Combine Stats", &config.combineStats,
                           "If set to true, statistics for read and write commands and combined");
  if (result != 0) return result;
  result = manager.addString("Datafile Path", &config.datafilePath,
                             "The path/filename of the output data file.  If other options, such as "
                             "GNUPlot are selected, then associated files will be placed in this same "
                             "directory with different extensions");
  if (result != 0) return result;
  result = manager.addBool("Create GNUPlot", &config.createGnuplot,
                           "If set to true, a GNUPlot command file will be created.  The plugin will "
                           "also try to launch GNUPlot and run the file");
  if (result != 0) return result;
  result = manager.addBool("Discard Errors", &config.discardErrors,
                           "If set to true, timing for commands that return error status will be ignored");
  if (result != 0) return result;
  result = manager.addBool("Logscale Y", &config.logscaleY,
                           "If set to true, use a log scale for the y axis (command count)");
  if (result != 0) return result;
  return manager.addBool("Logscale X", &config.logscaleX,
                         "If set to true, use a log scale for the x axis (completion time)");
}

}  // namespace

int registerConfig(trelvane::ConfigManager* manager) noexcept {
  // Over-aligned, so C++17's aligned nothrow new; releaseConfig's delete is the aligned one.
  auto* config = new (std::nothrow) HistogramConfig;
  if (config == nullptr) return trelvane::ERR_NO_MEMORY;
  int registered = trelvane::ERR_NO_MEMORY;
  try {
    registered = manager->registerConfigData(config, sizeof(HistogramConfig));
  } catch (...) {
    // A host library out of memory may throw rather than return a code.
  }
  if (registered != 0) {
    delete config;
    return registered;
  }
  // From here the host holds the record: a failed declaration leaves it registered.
  try {
    return declareOptions(*manager, *config);
  } catch (...) {
    // The option names and descriptions, or the host's copies of them, ran out of memory.
    return trelvane::ERR_NO_MEMORY;
  }
}

void releaseConfig(HistogramConfig* config) noexcept { delete config; }

}  // namespace histogram
