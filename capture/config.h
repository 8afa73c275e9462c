// The agent's configuration record: one per agent, owned by the host between registration and
// release, and only read by the agent once registered.
#pragma once

#include <string>

#include "capture/cache_line.h"

namespace histogram {

// Every drive's thread reads it on every command, so it takes a cache line of its own: a line
// shared with data that one drive's host writes on every command would slow every drive.
#if defined(_MSC_VER)
#pragma warning(push)
#pragma warning(disable : 4324)  // padded to its alignment, as meant
#endif
struct alignas(CACHE_LINE_BYTES) HistogramConfig {
  unsigned int samplingResolutionUs = 100;  // "Sampling Resolution": bin width in microseconds
  bool combineStats = false;                // "Combine Stats"
  unsigned int maxNumPoints = 100;          // "Max Num Points"
  std::string datafilePath;                 // "Datafile Path"; empty: the default location
  bool createGnuplot = true;                // "Create GNUPlot"
  bool discardErrors = true;                // "Discard Errors"
  bool logscaleY = true;                    // "Logscale Y"
  bool logscaleX = false;                   // "Logscale X"
};
#if defined(_MSC_VER)
#pragma warning(pop)
#endif
static_assert(alignof(HistogramConfig) == CACHE_LINE_BYTES && sizeof(HistogramConfig) % CACHE_LINE_BYTES == 0,
              "the configuration record shares no cache line");

}  // namespace histogram
