// What every page of this program carries inline, embedded when it is built
// (cmake/embed_page_assets.cmake, as the agent's report pages embed theirs): the chart library
// uPlot (pinned in package-lock.json), its style and license, and the pages' own script and style.
#pragma once

#include <cstddef>

namespace trelvane_report {

struct PageAsset {
  const char* bytes;
  std::size_t size;
};

extern const PageAsset kChartLibraryScript;
extern const PageAsset kChartLibraryStyle;
extern const PageAsset kChartLibraryLicense;
extern const PageAsset kPageScript;
extern const PageAsset kPageStyle;

}  // namespace trelvane_report
